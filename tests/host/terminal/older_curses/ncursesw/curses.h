/* The curses API as the older headers still shipped declare it (macOS 13's
 * and older): NCURSES_CONST empty, so that the terminfo calls take char *,
 * and no tiparm before 6.0. Only what the terminal host calls is declared; the host is
 * compiled against it, never linked. Written for the tests from those
 * headers' documented signatures. */
#ifndef VCRAFT_OLDER_CURSES_H
#define VCRAFT_OLDER_CURSES_H

#include <stdio.h>
#include <wchar.h>

#define NCURSES_VERSION_MAJOR 5
#define NCURSES_VERSION_MINOR 7
#define NCURSES_CONST /* empty */

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#define OK 0
#define ERR (-1)

typedef unsigned int chtype;
typedef unsigned int attr_t;
typedef unsigned char NCURSES_BOOL;

typedef struct screen SCREEN;
typedef struct _win_st WINDOW;

typedef struct {
  attr_t attr;
  wchar_t chars[5];
} cchar_t;

#ifdef __cplusplus
extern "C" {
#endif

extern WINDOW* stdscr;
extern WINDOW* curscr;
extern int LINES;
extern int COLS;
extern int COLORS;
extern chtype acs_map[];

#define A_CHARTEXT 0x000000ffU
#define A_ALTCHARSET 0x00400000U
#define NCURSES_ACS(c) (acs_map[(unsigned char)(c)])

SCREEN* newterm(NCURSES_CONST char*, FILE*, FILE*);
int endwin(void);
int cbreak(void);
int noecho(void);
int nonl(void);
int intrflush(WINDOW*, NCURSES_BOOL);
int keypad(WINDOW*, NCURSES_BOOL);
int curs_set(int);
NCURSES_BOOL has_colors(void);
int start_color(void);
int resize_term(int, int);
int clearok(WINDOW*, NCURSES_BOOL);
int erase(void);
int mvaddstr(int, int, const char*);
int refresh(void);
int setcchar(cchar_t*, const wchar_t*, attr_t, short, void*);
int wadd_wch(WINDOW*, const cchar_t*);
int wget_wch(WINDOW*, wint_t*);

#ifdef __cplusplus
}
#endif

#endif
