/* terminfo's calls as the older curses headers declare them: the names
 * passed as char *, tparm with nine numbers, and tiparm only in 6.0. */
#ifndef VCRAFT_OLDER_TERM_H
#define VCRAFT_OLDER_TERM_H

#include <ncursesw/curses.h>

typedef struct term TERMINAL;

#ifdef __cplusplus
extern "C" {
#endif

extern TERMINAL* cur_term;

/* As term.h names capabilities: macros the includer must keep clear of. */
extern short* vcraft_older_numbers;
extern char* vcraft_older_flags;
#define columns vcraft_older_numbers[0]
#define lines vcraft_older_numbers[2]
#define cursor_visible vcraft_older_flags[16]

int setupterm(NCURSES_CONST char*, int, int*);
int del_curterm(TERMINAL*);
char* tigetstr(NCURSES_CONST char*);
int tigetflag(NCURSES_CONST char*);
int tigetnum(NCURSES_CONST char*);
char* tparm(NCURSES_CONST char*, long, long, long, long, long, long, long, long, long);
#ifdef VCRAFT_OLDER_CURSES_HAS_TIPARM
/* 6.0's (macOS 14 and later): tiparm, which takes its string as const. */
char* tiparm(const char*, ...);
#endif

#ifdef __cplusplus
}
#endif

#endif
