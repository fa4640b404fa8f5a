// What a failing expectation shows for the program's small types.

#include "support/printers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pc::Event;
using pc::FileError;
using pc::FileStatus;
using pc::FileStep;
using pc::Key;
using pc::OldContents;
using testing::PrintToString;

TEST(Printers, KeysAndEventsByName) {
  struct Case {
    Event event;
    std::string shown;
  };
  const Case cases[] = {
      {Event::OfKey(Key::Of(Key::Code::F1)), "key F1"},
      {Event::OfKey(Key::Of(Key::Code::F10)), "key F10"},
      {Event::OfKey(Key::Of(Key::Code::Backspace)), "key Backspace"},
      {Event::OfKey(Key::Character('a')), "key 'a'"},
      {Event::OfKey(Key::Character(0x82)), "key Char 0x82"},
      {Event::OfKey(Key{Key::Code::Enter, 7}), "key Enter 0x7"},  // a code where none belongs
      {Event::OfKey(Key::PickedValue(14)), "key Value 14"},
      {Event::ClickAt(22, 62), "click on row 22, column 62"},
      {Event::EndBy(pc::EndReason::Terminate), "end: terminate"},
      {Event::Resized(), "resize"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintToString(c.event), c.shown);
  EXPECT_EQ(PrintToString(std::vector<Key>{Key::Character('7'), Key::Of(Key::Code::Enter)}), "{ '7', Enter }");
}

TEST(Printers, FileStatusesAndRectangles) {
  EXPECT_EQ(PrintToString(FileStatus{}), "{ok}");
  EXPECT_EQ(PrintToString(FileStatus{FileError::NotFound, FileStep::Open, "No such file or directory"}),
            "{NotFound at Open (No such file or directory)}");
  FileStatus unsynced;
  unsynced.warning = "Input/output error";
  EXPECT_EQ(PrintToString(unsynced), "{ok, warning (Input/output error)}");
  FileStatus foreign{FileError::ForeignLink, FileStep::Open};
  foreign.old = OldContents::Lost;
  foreign.link = "/srv/cv/VCRAFT.CFG";
  foreign.link_owner = "guest";
  EXPECT_EQ(PrintToString(foreign), "{ForeignLink at Open, old contents Lost, link /srv/cv/VCRAFT.CFG of guest}");
  EXPECT_EQ(PrintToString(FileStep::Rename), "Rename");
  EXPECT_EQ(PrintToString(FileError::TooLarge), "TooLarge");
  EXPECT_EQ(PrintToString(windows::Rect{4, 10, 10, 40}), "{top 4, left 10, height 10, width 40}");
}

}  // namespace
