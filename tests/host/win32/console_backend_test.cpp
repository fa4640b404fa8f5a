// The console host at its seam, on a console in memory: what Wine does not
// do as Windows does (the screen-buffer switch back, resize events,
// virtual-terminal output) is tried here.

#include "host/win32/console_backend.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fake_console.h"
#include "host/win32/end_requests.h"

namespace {

using host::win32::ConsoleBackend;
using pc::Event;
using pc::Key;
using testing_support::FakeConsole;
using Code = Key::Code;

constexpr DWORD kVtMode = ENABLE_VIRTUAL_TERMINAL_PROCESSING;

// A screen image with every cell a blank in 0x07, but for what a test writes.
struct Image {
  std::array<std::uint8_t, pc::kScreenBytes> cells{};
  pc::ScreenImage image;
  Image() {
    for (std::size_t i = 0; i < cells.size(); i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 0x07;
    }
    image.cells = cells.data();
  }
  Image& Put(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    const auto at = static_cast<std::size_t>(((row - 1) * 80 + (column - 1)) * 2);
    cells[at] = character;
    cells[at + 1] = attribute;
    return *this;
  }
  Image& Text(int row, int column, const std::string& text, std::uint8_t attribute) {
    for (char c : text) Put(row, column++, static_cast<std::uint8_t>(c), attribute);
    return *this;
  }
};

std::vector<Event> Polled(ConsoleBackend& backend) {
  std::vector<Event> events;
  backend.Poll(events);
  return events;
}

// The events once the backend has read all that the console holds (it looks
// at most once a millisecond).
std::vector<Event> PolledAll(ConsoleBackend& backend, FakeConsole& console) {
  std::vector<Event> events;
  do {
    backend.Poll(events);
  } while (console.Unread() != 0);
  backend.Poll(events);
  return events;
}

std::wstring Glyphs(FakeConsole::Buffer& buffer, int row, int first, int last) {
  std::wstring glyphs;
  for (int column = first; column <= last; ++column) glyphs += buffer.At(column - 1, row - 1).glyph;
  return glyphs;
}

std::vector<Key> KeysOf(const std::vector<Event>& events) {
  std::vector<Key> keys;
  for (const Event& event : events) {
    if (event.kind == Event::Kind::Key) keys.push_back(event.key);
  }
  return keys;
}

INPUT_RECORD Mouse(int column, int row, DWORD buttons, DWORD flags = 0) {
  INPUT_RECORD record{};
  record.EventType = MOUSE_EVENT;
  record.Event.MouseEvent.dwMousePosition = COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)};
  record.Event.MouseEvent.dwButtonState = buttons;
  record.Event.MouseEvent.dwEventFlags = flags;
  return record;
}

constexpr DWORD kLeft = FROM_LEFT_1ST_BUTTON_PRESSED;
constexpr DWORD kRight = RIGHTMOST_BUTTON_PRESSED;

struct ConsoleBackendTest : ::testing::Test {
  host::win32::EndRequests ends;
};

TEST_F(ConsoleBackendTest, DrawsInItsOwnBufferAndHandsTheUsersBackAsItWas) {
  FakeConsole console(100, 30);
  const DWORD user_mode = console.InputMode();
  const auto user_cells = console.User().cells;
  const COORD user_cursor = console.User().cursor;
  {
    ConsoleBackend backend(console, ends);
    EXPECT_NE(console.Active(), FakeConsole::kUser);
    // Key and mouse events, Ctrl-C still a request to end, quick edit off.
    EXPECT_EQ(console.InputMode(), static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT |
                                                      ENABLE_EXTENDED_FLAGS | ENABLE_MOUSE_INPUT |
                                                      ENABLE_INSERT_MODE));
    // As large as the user's window, so that nothing scrolls.
    EXPECT_EQ(console.Own().size.X, 100);
    EXPECT_EQ(console.Own().size.Y, 30);
    EXPECT_FALSE(console.Own().cursor_info.bVisible);
    backend.Present(Image().Text(1, 1, "Hello", 0x1E).image);
    EXPECT_EQ(console.Row(0).substr(0, 5), "Hello");
  }
  EXPECT_EQ(console.Active(), FakeConsole::kUser);
  EXPECT_EQ(console.InputMode(), user_mode);
  EXPECT_TRUE(console.Own().closed);
  EXPECT_EQ(console.User().writes, 0);
  EXPECT_EQ(console.User().cursor.X, user_cursor.X);
  EXPECT_EQ(console.User().cursor.Y, user_cursor.Y);
  EXPECT_TRUE(console.User().cells.size() == user_cells.size() &&
              std::equal(user_cells.begin(), user_cells.end(), console.User().cells.begin(),
                         [](const FakeConsole::Cell& a, const FakeConsole::Cell& b) {
                           return a.glyph == b.glyph && a.attribute == b.attribute;
                         }));
}

TEST_F(ConsoleBackendTest, AStartThatFailsHalfWayHandsTheConsoleBack) {
  const struct {
    const char* what;
    bool FakeConsole::*fault;
  } cases[] = {
      {"no buffer", &FakeConsole::fail_create},
      {"the buffer cannot be shown", &FakeConsole::fail_activate},
      {"the input mode cannot be set", &FakeConsole::fail_input_mode},
  };
  for (const auto& c : cases) {
    FakeConsole console;
    const DWORD user_mode = console.InputMode();
    console.*c.fault = true;
    EXPECT_THROW(ConsoleBackend backend(console, ends), std::runtime_error) << c.what;
    EXPECT_EQ(console.Active(), FakeConsole::kUser) << c.what;
    EXPECT_EQ(console.InputMode(), user_mode) << c.what;
    if (console.BuffersCreated() > 0) {
      EXPECT_TRUE(console.Own().closed) << c.what;
    }
  }
}

TEST_F(ConsoleBackendTest, ByAttributeCellsAreThePcsWithBlinkDroppedAndGlyphsInUnicode) {
  for (const bool palette_asked : {false, true}) {
    for (const auto sequences : {FakeConsole::Sequences::Refused, FakeConsole::Sequences::AsText}) {
      if (palette_asked && sequences == FakeConsole::Sequences::AsText) continue;
      FakeConsole console(80, 25, palette_asked ? FakeConsole::Sequences::Obeyed : sequences);
      ConsoleBackend backend(console, ends, {.terminal_palette = palette_asked});
      EXPECT_FALSE(backend.VirtualTerminal());
      EXPECT_EQ(console.Own().mode & kVtMode, 0u);
      Image image;
      image.Put(1, 1, 0xB0, 0x1E).Put(1, 2, 0xDB, 0x9E).Put(1, 3, 0x01, 0x4F).Put(25, 80, 0xC9, 0x70);
      backend.Present(image.image);
      FakeConsole::Buffer& own = console.Own();
      EXPECT_EQ(own.At(0, 0).glyph, L'\u2591');
      EXPECT_EQ(own.At(0, 0).attribute, 0x1E);
      EXPECT_EQ(own.At(1, 0).glyph, L'\u2588');
      EXPECT_EQ(own.At(1, 0).attribute, 0x1E) << "a blinking foreground shows without blink";
      EXPECT_EQ(own.At(2, 0).glyph, L'\u263A');
      EXPECT_EQ(own.At(2, 0).attribute, 0x4F);
      EXPECT_EQ(own.At(79, 24).glyph, L'\u2554');
      // What the probe for sequences may have written is covered by the first frame.
      EXPECT_EQ(Glyphs(own, 1, 4, 80), std::wstring(77, L' '));
    }
  }
}

TEST_F(ConsoleBackendTest, WithSequencesCellsAreThePcsExactColours) {
  FakeConsole console;
  ConsoleBackend backend(console, ends);
  ASSERT_TRUE(backend.VirtualTerminal());
  Image image;
  image.Text(3, 22, "Vita", 0x17).Put(6, 24, 'J', 0x1F).Put(6, 5, 'N', 0x1E).Put(22, 3, 'f', 0x0F);
  image.Put(10, 10, 'B', 0x9E).Put(11, 11, 0xB1, 0x06);
  backend.Present(image.image);
  FakeConsole::Buffer& own = console.Own();
  const struct {
    int row, column;
    wchar_t glyph;
    std::int64_t foreground, background;
  } cells[] = {
      {3, 22, L'V', 0xAAAAAA, 0x0000AA}, {3, 25, L'a', 0xAAAAAA, 0x0000AA}, {6, 24, L'J', 0xFFFFFF, 0x0000AA},
      {6, 5, L'N', 0xFFFF55, 0x0000AA},  {22, 3, L'f', 0xFFFFFF, 0x000000}, {10, 10, L'B', 0xFFFF55, 0x0000AA},
      {11, 11, L'\u2592', 0xAA5500, 0x000000},
  };
  for (const auto& c : cells) {
    const FakeConsole::Cell& cell = own.At(c.column - 1, c.row - 1);
    EXPECT_EQ(cell.glyph, c.glyph) << c.row << "," << c.column;
    EXPECT_EQ(cell.foreground_rgb, c.foreground) << c.row << "," << c.column;
    EXPECT_EQ(cell.background_rgb, c.background) << c.row << "," << c.column;
  }
  // Wrapping is off: the last cell does not scroll the screen.
  EXPECT_EQ(own.mode & ENABLE_WRAP_AT_EOL_OUTPUT, 0u);
}

TEST_F(ConsoleBackendTest, AnEastAsianCodePageOrAsciiAskedForShowsStandInsOneColumnWide) {
  // A double corner and line, a single vertical, the three shades, the full
  // block, a letter of ambiguous width and one that is narrow everywhere.
  Image image;
  image.Put(2, 1, 0xC9, 0x1E).Put(2, 2, 0xCD, 0x1E).Put(2, 3, 0xB3, 0x1E).Put(2, 4, 0xB0, 0x1E);
  image.Put(2, 5, 0xB1, 0x1E).Put(2, 6, 0xB2, 0x1E).Put(2, 7, 0xDB, 0x1E).Put(2, 8, 0x82, 0x1E).Put(2, 9, 0x84, 0x1E);
  const std::wstring pc = L"\u2554\u2550\u2502\u2591\u2592\u2593\u2588\u00E9\u00E4";
  const std::wstring stand_ins = L"+=|.:# e\u00E4";
  struct Case {
    UINT code_page;
    bool ascii;
    std::wstring glyphs;
  };
  const Case cases[] = {
      {437, false, pc},          {65001, false, pc},        {932, false, stand_ins}, {936, false, stand_ins},
      {949, false, stand_ins},   {950, false, stand_ins},   {437, true, L"+=|.:# ea"},
  };
  for (const Case& c : cases) {
    for (const bool sequences : {false, true}) {
      FakeConsole console(80, 25, sequences ? FakeConsole::Sequences::Obeyed : FakeConsole::Sequences::Refused);
      console.output_code_page = c.code_page;
      ConsoleBackend backend(console, ends, {.ascii = c.ascii});
      ASSERT_EQ(backend.VirtualTerminal(), sequences);
      backend.Present(image.image);
      FakeConsole::Buffer& own = console.Own();
      const std::string what = std::to_string(c.code_page) + (c.ascii ? " --ascii" : "") + (sequences ? " sequences" : "");
      EXPECT_TRUE(Glyphs(own, 2, 1, 9) == c.glyphs) << what;
      EXPECT_EQ(Glyphs(own, 2, 10, 80), std::wstring(71, L' ')) << what << ": nothing spills";
      // The full block: its own glyph, or a blank in its colours swapped.
      const FakeConsole::Cell& block = own.At(6, 1);
      const bool stood_in = c.glyphs != pc;
      if (sequences) {
        EXPECT_EQ(block.foreground_rgb, stood_in ? 0x0000AA : 0xFFFF55) << what;
        EXPECT_EQ(block.background_rgb, stood_in ? 0xFFFF55 : 0x0000AA) << what;
      } else {
        EXPECT_EQ(block.attribute, stood_in ? 0xE1 : 0x1E) << what;
      }
    }
  }
}

std::size_t Count(const std::wstring& text, const std::wstring& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST_F(ConsoleBackendTest, WithSequencesTheFrameWriterSendsOnlyWhatChangesTheScreen) {
  FakeConsole console;
  ConsoleBackend backend(console, ends);
  ASSERT_TRUE(backend.VirtualTerminal());
  // The preview: light grey on black, a title on blue. The pen is set where
  // it changes and no more: the grey foreground once, the blue background
  // once, and black again once after it.
  Image image;
  image.Text(3, 22, "Vita", 0x17);
  console.Own().text.clear();
  backend.Present(image.image);
  const std::wstring preview = console.Own().text;
  EXPECT_EQ(preview.rfind(L"\x1b[0m\x1b[H\x1b[J", 0), 0u) << "cleared in the console's own colours first";
  EXPECT_EQ(Count(preview, L"\x1b[38;2;170;170;170m"), 1u);
  EXPECT_EQ(Count(preview, L"\x1b[48;2;0;0;170m"), 1u);
  EXPECT_EQ(Count(preview, L"\x1b[48;2;0;0;0m"), 2u);
  EXPECT_EQ(Glyphs(console.Own(), 3, 21, 26), L" Vita ");
  EXPECT_EQ(console.Own().At(21, 2).background_rgb, 0x0000AA);
  EXPECT_EQ(console.Own().At(25, 2).background_rgb, 0x000000);

  // A change: where it is, its colours and its glyph; the cell after it is
  // reached without a move, in the pen it left. The hidden cursor stands
  // after the change, as printing it leaves the PC's: no move to it.
  const struct {
    int column;
    char glyph;
    const wchar_t* sent;
  } changes[] = {
      {10, 'X', L"\x1b[5;10H\x1b[38;2;255;255;85m\x1b[48;2;0;0;170mX"},
      {11, 'Y', L"Y"},
  };
  for (const auto& change : changes) {
    image.Put(5, change.column, static_cast<std::uint8_t>(change.glyph), 0x1E);
    image.image.cursor_row = 5;
    image.image.cursor_column = change.column + 1;
    console.Own().text.clear();
    backend.Present(image.image);
    EXPECT_EQ(console.Own().text, change.sent) << change.glyph;
    EXPECT_EQ(console.Own().At(change.column - 1, 4).glyph, static_cast<wchar_t>(change.glyph));
  }
  // The cursor shown where the program puts it: sent with the frame, by the
  // cheapest move from where the last change left it.
  image.image.cursor_visible = true;
  image.image.cursor_row = 5;
  image.image.cursor_column = 20;
  console.Own().text.clear();
  backend.Present(image.image);
  EXPECT_EQ(console.Own().text, L"\x1b[20G");
  EXPECT_EQ(console.Own().cursor.X, 19);
}

TEST_F(ConsoleBackendTest, AMonochromeScreenShowsIntenseUnderlinedReverseAndBlank) {
  for (const auto sequences : {FakeConsole::Sequences::Refused, FakeConsole::Sequences::Obeyed}) {
    FakeConsole console(80, 25, sequences);
    ConsoleBackend backend(console, ends);
    Image image;
    image.Put(1, 1, 'n', 0x07).Put(1, 2, 'i', 0x0F).Put(1, 3, 'u', 0x01).Put(1, 4, 'r', 0x70).Put(1, 5, 'x', 0x00);
    image.image.monochrome = true;
    backend.Present(image.image);
    FakeConsole::Buffer& own = console.Own();
    EXPECT_EQ(own.At(4, 0).glyph, L' ') << "black on black is blank";
    if (sequences == FakeConsole::Sequences::Obeyed) {
      EXPECT_FALSE(own.At(0, 0).bold || own.At(0, 0).underline || own.At(0, 0).reverse);
      EXPECT_TRUE(own.At(1, 0).bold);
      EXPECT_TRUE(own.At(2, 0).underline);
      EXPECT_TRUE(own.At(3, 0).reverse);
      EXPECT_EQ(own.At(0, 0).foreground_rgb, -1) << "the terminal's own colours";
    } else {
      EXPECT_EQ(own.At(0, 0).attribute, 0x07);
      EXPECT_EQ(own.At(1, 0).attribute, 0x0F);
      EXPECT_EQ(own.At(2, 0).attribute, 0x07 | COMMON_LVB_UNDERSCORE);
      EXPECT_EQ(own.At(3, 0).attribute, 0x70);
    }
  }
}

TEST_F(ConsoleBackendTest, OnlyChangedCellsAreWrittenAndAnUnchangedScreenWritesNothing) {
  for (const auto sequences : {FakeConsole::Sequences::Refused, FakeConsole::Sequences::Obeyed}) {
    FakeConsole console(80, 25, sequences);
    ConsoleBackend backend(console, ends);
    Image image;
    backend.Present(image.image);
    const int first = console.Own().writes;
    backend.Present(image.image);
    EXPECT_EQ(console.Own().writes, first);
    image.Put(5, 10, 'X', 0x1E);
    backend.Present(image.image);
    EXPECT_EQ(console.Own().writes, first + 1);
    EXPECT_EQ(console.Own().At(9, 4).glyph, L'X');
  }
}

TEST_F(ConsoleBackendTest, TheCursorShowsWhereAndWhenTheProgramSaysEvenAfterSequences) {
  FakeConsole console;
  ConsoleBackend backend(console, ends);
  Image image;
  image.Text(12, 1, "   Enter six color values ", 0x07);
  image.image.cursor_visible = true;
  image.image.cursor_row = 12;
  image.image.cursor_column = 27;
  backend.Present(image.image);
  EXPECT_TRUE(console.Own().cursor_info.bVisible);
  EXPECT_EQ(console.Own().cursor.X, 26);
  EXPECT_EQ(console.Own().cursor.Y, 11);
  image.image.cursor_visible = false;
  backend.Present(image.image);
  EXPECT_FALSE(console.Own().cursor_info.bVisible);
}

TEST_F(ConsoleBackendTest, TheCursorStandsWhereThePcKeepsItAfterEveryFrameShownOrHidden) {
  // Screen readers follow the console's cursor, hidden too: it stood where
  // it was last shown, or where the last sequence left it.
  struct Step {
    const char* what;
    int row, column;
    bool visible;
    const char* text;  // written on the row, from column 1
  };
  const Step steps[] = {
      {"the preview", 23, 1, false, "  Tarvo Summer 1988   f1 Change Colors"},
      {"the entry", 22, 55, true, "   Enter six color values seperated by comma's (0-15) "},
      {"typing", 22, 58, true, "   Enter six color values seperated by comma's (0-15) 7,1"},
      {"after Enter", 23, 1, false, "  Tarvo Summer 1988   f1 Change Colors"},
      {"a repaint pass", 6, 24, false, "    Name          :    John Doe"},
      {"the error report", 2, 28, false, "Error 53  at pgm-ctr: 4010 "},
      {"F3's cleared screen", 1, 1, false, ""},
  };
  for (const auto sequences : {FakeConsole::Sequences::Refused, FakeConsole::Sequences::Obeyed}) {
    FakeConsole console(80, 25, sequences);
    ConsoleBackend backend(console, ends);
    for (const Step& step : steps) {
      Image image;
      image.Text(step.row == 23 ? 22 : step.row, 1, step.text, 0x0F);
      image.image.cursor_row = step.row;
      image.image.cursor_column = step.column;
      image.image.cursor_visible = step.visible;
      backend.Present(image.image);
      const auto& own = console.Own();
      EXPECT_EQ(own.cursor.Y + 1, step.row) << step.what << (backend.VirtualTerminal() ? " with sequences" : "");
      EXPECT_EQ(own.cursor.X + 1, step.column) << step.what << (backend.VirtualTerminal() ? " with sequences" : "");
      EXPECT_EQ(own.cursor_info.bVisible != FALSE, step.visible) << step.what;
    }
  }
}

TEST_F(ConsoleBackendTest, KeysComeInOrderWithTypeAheadAndOtherEventsTakenAway) {
  FakeConsole console;
  // Typed before the program started: kept.
  console.QueueKey('A', L'a');
  console.QueueKey('A', L'a', 0, false);
  console.QueueFocus();
  ConsoleBackend backend(console, ends);
  console.QueueKey(VK_F1, 0, SHIFT_PRESSED);
  console.QueueKey('7', L'7', 0, true, 3);
  console.QueueKey(VK_BACK, 8);
  console.QueueKey(VK_RETURN, L'\r');
  EXPECT_EQ(KeysOf(PolledAll(backend, console)),
            (std::vector<Key>{Key::Character('a'), Key::Of(Code::F1), Key::Character('7'), Key::Character('7'),
                              Key::Character('7'), Key::Of(Code::Backspace), Key::Of(Code::Enter)}));
  EXPECT_EQ(console.Unread(), 0u);
}

TEST_F(ConsoleBackendTest, TheMouseIsTheProgramsWithQuickEditOffOrTheConsolesWithNoMouse) {
  constexpr DWORD kKeys = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
  const struct {
    DWORD user;
    bool mouse;
    DWORD running;
  } cases[] = {
      {ENABLE_PROCESSED_INPUT | ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS | ENABLE_INSERT_MODE, true,
       kKeys | ENABLE_MOUSE_INPUT | ENABLE_INSERT_MODE},
      {ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT, true, kKeys | ENABLE_MOUSE_INPUT},
      {ENABLE_PROCESSED_INPUT | ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS | ENABLE_MOUSE_INPUT, false,
       kKeys | ENABLE_QUICK_EDIT_MODE},
      {ENABLE_PROCESSED_INPUT | ENABLE_MOUSE_INPUT | ENABLE_INSERT_MODE, false, kKeys | ENABLE_INSERT_MODE},
  };
  for (const auto& c : cases) {
    FakeConsole console;
    console.SetInputMode(c.user);
    {
      ConsoleBackend backend(console, ends, {.mouse = c.mouse});
      EXPECT_EQ(console.InputMode(), c.running) << std::hex << c.user << " mouse " << c.mouse;
    }
    EXPECT_EQ(console.InputMode(), c.user) << std::hex << c.user << " mouse " << c.mouse;
  }
}

TEST_F(ConsoleBackendTest, OnlyALeftPressOnTheScreenIsAClickInOrderWithTheKeys) {
  // A console larger than the screen, which is drawn at the buffer's top left.
  const INPUT_RECORD records[] = {
      Mouse(4, 24, kLeft),                         // a press: row 25, column 5
      Mouse(6, 24, kLeft, MOUSE_MOVED),            // dragged
      Mouse(6, 24, 0),                             // released
      Mouse(10, 2, 0, MOUSE_MOVED),                // moved
      Mouse(10, 2, kRight),                        // another button
      Mouse(10, 2, kRight | kLeft),                // the left one while it is held
      Mouse(10, 2, kLeft),                         // the right one let go while the left is held
      Mouse(10, 2, kLeft | kRight),                // and pressed again
      Mouse(10, 2, kLeft | kRight | FROM_LEFT_2ND_BUTTON_PRESSED),  // the middle one too
      Mouse(10, 2, kLeft | FROM_LEFT_2ND_BUTTON_PRESSED),           //
      Mouse(10, 2, kLeft),                         //
      Mouse(10, 2, 0),                             //
      Mouse(10, 2, kLeft, DOUBLE_CLICK),           // the second press of a double click
      Mouse(10, 2, 0),                             //
      Mouse(10, 2, 0x00780000, MOUSE_WHEELED),     // the wheel
      Mouse(80, 3, kLeft),                         // right of the screen
      Mouse(80, 3, 0),                             //
      Mouse(0, 25, kLeft),                         // below it
      Mouse(0, 25, 0),                             //
      Mouse(79, 0, kLeft | FROM_LEFT_2ND_BUTTON_PRESSED),  // the last column, the middle button too
      Mouse(79, 0, 0),
  };
  for (const bool mouse : {true, false}) {
    FakeConsole console(100, 30);
    ConsoleBackend backend(console, ends, {.mouse = mouse});
    console.QueueKey('1', L'1');
    for (const INPUT_RECORD& record : records) console.Queue(record);
    console.QueueKey('2', L'2');
    const std::vector<Event> clicks = {Event::ClickAt(25, 5), Event::ClickAt(3, 11), Event::ClickAt(3, 11),
                                       Event::ClickAt(1, 80)};
    std::vector<Event> expected = {Event::OfKey(Key::Character('1'))};
    if (mouse) expected.insert(expected.end(), clicks.begin(), clicks.end());
    expected.push_back(Event::OfKey(Key::Character('2')));
    EXPECT_EQ(PolledAll(backend, console), expected) << "mouse " << mouse;
  }
}

TEST_F(ConsoleBackendTest, AWaitTakesEventsThatAreNotKeysAndEndsWithTheNextKey) {
  FakeConsole console;
  ConsoleBackend backend(console, ends);
  console.QueueFocus();
  std::thread typist([&console] {
    while (console.Unread() != 0) Sleep(1);
    console.QueueKey(VK_F3, 0);
  });
  backend.Wait();
  typist.join();
  EXPECT_EQ(KeysOf(Polled(backend)), std::vector<Key>{Key::Of(Code::F3)});
}

TEST_F(ConsoleBackendTest, WhileTheConsoleIsTooSmallAWaitEndsWithF3ThoughOtherKeysAreHeld) {
  FakeConsole console;
  ConsoleBackend backend(console, ends);
  Image image;
  backend.Present(image.image);
  console.Resize(70, 20, true);
  PolledAll(backend, console);
  ASSERT_TRUE(backend.TooSmall());
  // Held keys wake no wait; F3, even one the wait itself takes in, does. A
  // wait that does not end is ended by a focus event after a while, and the
  // test fails rather than hangs.
  console.QueueKey('1', L'1');
  console.QueueKey(VK_F3, 0);
  std::atomic<bool> woke{false};
  std::thread guard([&] {
    for (int waited = 0; waited < 5000 && !woke; ++waited) Sleep(1);
    if (!woke) console.QueueFocus();
  });
  const auto start = std::chrono::steady_clock::now();
  backend.Wait();
  woke = true;
  guard.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(KeysOf(Polled(backend)), std::vector<Key>{Key::Of(Code::F3)});
}

TEST_F(ConsoleBackendTest, BelowEightyByTwentyFiveTheNoticeShowsAndKeysWaitUntilItIsLargeAgain) {
  for (const bool with_event : {true, false}) {
    FakeConsole console;
    ConsoleBackend backend(console, ends);
    Image image;
    image.Text(3, 22, "Vitacrafter", 0x17);
    backend.Present(image.image);
    console.Resize(70, 20, with_event);
    // Without an event (a console that sends none), the next frame sees it.
    if (with_event) {
      EXPECT_FALSE(PolledAll(backend, console).empty());
    } else {
      backend.Present(image.image);
    }
    ASSERT_TRUE(backend.TooSmall()) << with_event;
    EXPECT_EQ(console.Row(0).substr(0, 37), "vcraft-colors needs at least 80 x 25.");
    EXPECT_EQ(console.Row(1).substr(0, 55), "Make the terminal larger to go on, or press F3 to quit.");
    EXPECT_FALSE(console.Own().cursor_info.bVisible);
    console.QueueKey(VK_F1, 0);
    console.Queue(Mouse(4, 24, kLeft));
    console.Queue(Mouse(4, 24, 0));
    console.QueueKey(VK_F10, 0);
    console.QueueKey('1', L'1');
    EXPECT_TRUE(PolledAll(backend, console).empty()) << "no key may act unseen";
    // F3 acts at once, with Ctrl too, and the keys before it still wait.
    console.QueueKey(VK_F3, 0, LEFT_CTRL_PRESSED);
    EXPECT_EQ(PolledAll(backend, console), std::vector<Event>{Event::OfKey(Key::Of(Code::F3))});
    backend.Present(image.image);
    EXPECT_EQ(console.Row(0).substr(0, 13), "vcraft-colors") << "the notice stands";
    console.Resize(80, 25, true);
    std::vector<Event> after = PolledAll(backend, console);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().kind, Event::Kind::Resize);
    after.erase(after.begin());
    // The click was made on the notice, where the screen was not: dropped.
    EXPECT_EQ(after, (std::vector<Event>{Event::OfKey(Key::Of(Code::F1)), Event::OfKey(Key::Of(Code::F10)),
                                         Event::OfKey(Key::Character('1'))}));
    EXPECT_FALSE(backend.TooSmall());
    EXPECT_EQ(console.Row(2).substr(21, 11), "Vitacrafter");
    EXPECT_EQ(console.Row(0), std::string(80, ' '));
  }
}

TEST_F(ConsoleBackendTest, AResizeToEightyByTwentyFiveOrMoreRedrawsWhatTheConsoleRewrapped) {
  // The preview's blue reaches every row's last column, so that a console
  // which rewraps its text on a resize runs each row on into the next.
  Image image;
  for (int row = 1; row <= 25; ++row) image.Text(row, 1, std::string(80, ' '), 0x17);
  image.Text(3, 22, "Vitacrafter", 0x1E).Text(25, 1, "F1 Colors", 0x0F);
  const struct {
    int columns, rows;
  } sizes[] = {{100, 30}, {81, 25}, {120, 26}};
  for (const auto sequences : {FakeConsole::Sequences::Refused, FakeConsole::Sequences::Obeyed}) {
    for (const auto& size : sizes) {
      // What a start on a console of that size shows.
      std::vector<FakeConsole::Cell> fresh;
      {
        FakeConsole console(size.columns, size.rows, sequences);
        ConsoleBackend backend(console, ends);
        backend.Present(image.image);
        fresh = console.Own().cells;
      }
      FakeConsole console(80, 25, sequences);
      console.rewraps = true;
      ConsoleBackend backend(console, ends);
      backend.Present(image.image);
      console.Resize(size.columns, size.rows, true);
      const std::vector<Event> events = PolledAll(backend, console);
      ASSERT_FALSE(events.empty());
      EXPECT_EQ(events.front().kind, Event::Kind::Resize);
      backend.Present(image.image);
      const FakeConsole::Buffer& own = console.Own();
      ASSERT_EQ(own.cells.size(), fresh.size());
      int wrong = 0;
      for (std::size_t i = 0; i < fresh.size(); ++i) wrong += own.cells[i] == fresh[i] ? 0 : 1;
      EXPECT_EQ(wrong, 0) << "cells unlike a fresh start's, on " << size.columns << " x " << size.rows
                          << (sequences == FakeConsole::Sequences::Obeyed ? " with sequences" : " by attribute")
                          << "; row 3: " << console.Row(2);
    }
  }
}

TEST_F(ConsoleBackendTest, TheNoticeKeepsEveryWordInTheWindowAndIsDrawnAgainForEachNewSize) {
  FakeConsole console;
  ConsoleBackend backend(console, ends);
  Image image;
  backend.Present(image.image);
  struct Step {
    int columns, rows;
    std::vector<std::string> notice;
  };
  const Step steps[] = {
      {30, 12, {"vcraft-colors needs at least", "80 x 25.", "Make the terminal larger to go", "on, or press F3 to quit."}},
      {30, 2, {"Make the terminal larger to go", "on, or press F3 to quit."}},
      {79, 25, {"vcraft-colors needs at least 80 x 25.", "Make the terminal larger to go on, or press F3 to quit."}},
  };
  for (const Step& step : steps) {
    console.Resize(step.columns, step.rows, true);
    PolledAll(backend, console);
    ASSERT_TRUE(backend.TooSmall());
    const std::string what = std::to_string(step.columns) + " x " + std::to_string(step.rows);
    for (std::size_t row = 0; row < step.notice.size(); ++row) {
      const std::string shown = console.Row(static_cast<int>(row));
      EXPECT_EQ(shown.substr(0, static_cast<std::size_t>(step.columns)),
                step.notice[row] + std::string(static_cast<std::size_t>(step.columns) - step.notice[row].size(), ' '))
          << what << ", row " << row;
    }
  }
}

TEST(ConsoleBackendEnds, RequestsArriveAsEventsAndEndAWait) {
  const struct {
    DWORD type;
    pc::EndReason reason;
    bool held;  // Windows ends the process once the handler returns
  } cases[] = {
      {CTRL_C_EVENT, pc::EndReason::Interrupt, false},
      {CTRL_BREAK_EVENT, pc::EndReason::Break, false},
      {CTRL_CLOSE_EVENT, pc::EndReason::TerminalClosed, true},
      {CTRL_LOGOFF_EVENT, pc::EndReason::Terminate, true},
      {CTRL_SHUTDOWN_EVENT, pc::EndReason::Terminate, true},
  };
  const auto hold = host::win32::EndRequests::hold;
  static bool held;
  host::win32::EndRequests::hold = [] { held = true; };
  for (const auto& c : cases) {
    held = false;
    host::win32::EndRequests requests;
    FakeConsole console;
    ConsoleBackend backend(console, requests);
    EXPECT_TRUE(host::win32::EndRequests::Handle(c.type));
    EXPECT_EQ(held, c.held) << "Windows ends the process once it returns";
    backend.Wait();  // returns at once
    const std::vector<Event> events = Polled(backend);
    ASSERT_EQ(events.size(), 1u) << c.type;
    EXPECT_EQ(events[0].kind, Event::Kind::End);
    EXPECT_EQ(events[0].end, c.reason);
    EXPECT_TRUE(Polled(backend).empty()) << "told once";
  }
  host::win32::EndRequests::hold = hold;
}

TEST(ConsoleBackendUnusable, NeedsAConsoleOfEightyByTwentyFive) {
  FakeConsole fits;
  EXPECT_FALSE(ConsoleBackend::Unusable(fits));
  FakeConsole narrow(79, 30);
  EXPECT_EQ(ConsoleBackend::Unusable(narrow), "this terminal is 79 x 30; vcraft-colors needs at least 80 x 25");
  FakeConsole redirected;
  redirected.CloseBuffer(FakeConsole::kUser);
  EXPECT_EQ(ConsoleBackend::Unusable(redirected),
            "standard input and output must be a terminal; start vcraft-colors in a terminal window");
}

}  // namespace
