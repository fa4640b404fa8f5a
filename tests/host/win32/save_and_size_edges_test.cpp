// Edges of the Windows host: a failed rewrite in place of a file shorter than
// the new record, a dangling link in the file's place, and a console that
// shrinks below or grows back to 80 x 25 without telling.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "fake_console.h"
#include "host/win32/console_backend.h"
#include "host/win32/end_requests.h"
#include "host/win32/support/win32_test_machine.h"
#include "host/win32/wide_text.h"

namespace {

using host::win32::ToWide;
using testing_support::FaultyFileSystem;

TEST(WindowsSaveEdges, AFailedRewriteInPlaceOfAShorterFilePutsBackExactlyTheOldBytes) {
  // The new record is longer than the old file: once it is written, the old
  // bytes alone must come back, with no tail of the record after them.
  const std::string old = "1,1,1,1,1,1";
  const std::string record = "31,15,31,15,31,15\r\n";
  struct Case {
    const char* what;
    DWORD FaultyFileSystem::*fault;
  };
  for (const Case& c : {Case{"the flush fails", &FaultyFileSystem::fail_flush},
                        Case{"the end cannot be cut", &FaultyFileSystem::fail_truncate}}) {
    for (bool hard_link : {false, true}) {
      testing_support::TempFolder folder;
      folder.Write("VCRAFT.CFG", old);
      if (hard_link) {
        ASSERT_TRUE(CreateHardLinkW(ToWide(folder.Path() + "\\other.cfg").c_str(),
                                    ToWide(folder.Path() + "\\VCRAFT.CFG").c_str(), nullptr));
      }
      FaultyFileSystem files(folder.Path());
      if (!hard_link) files.fail_create = ERROR_ACCESS_DENIED;  // a folder we may not write to: in place
      files.*c.fault = ERROR_CRC;
      const pc::FileStatus status = files.Replace("VCRAFT.CFG", record);
      EXPECT_EQ(status.error, pc::FileError::Device) << c.what;
      EXPECT_EQ(status.old, pc::OldContents::Unchanged) << c.what;
      EXPECT_EQ(folder.Read("VCRAFT.CFG"), old) << c.what << (hard_link ? ", a second name" : "");
      EXPECT_EQ(files.swaps, 0) << c.what;
    }
  }
}

TEST(WindowsSaveEdges, ADanglingLinkInTheFilesPlaceIsRefusedNotReplaced) {
  testing_support::TempFolder folder;
  const std::wstring link = ToWide(folder.Path() + "\\VCRAFT.CFG");
  if (CreateSymbolicLinkW(link.c_str(), L"gone.cfg", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0) {
    GTEST_SKIP() << "no symbolic links here (Windows error " << GetLastError() << ")";
  }
  // Wine's CreateSymbolicLinkW reports success and makes nothing: there the
  // end-to-end test, with a link made on the Unix side, covers this.
  if (folder.Entries().empty()) GTEST_SKIP() << "symbolic links are not made here";
  FaultyFileSystem files(folder.Path());
  const pc::FileStatus status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
  EXPECT_EQ(status.error, pc::FileError::NotFound);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
  const DWORD attributes = GetFileAttributesW(link.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "the link was replaced by a file";
}

TEST(WindowsConsoleEdges, AConsoleThatGrowsBackWithoutAnEventTakesTheNoticeAway) {
  host::win32::EndRequests ends;
  testing_support::FakeConsole console;
  host::win32::ConsoleBackend backend(console, ends);
  std::array<std::uint8_t, pc::kScreenBytes> cells{};
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = 0x07;
  }
  const std::string title = "Vitacrafter";
  for (std::size_t i = 0; i < title.size(); ++i) cells[2 * ((3 - 1) * 80 + 21 + i)] = static_cast<std::uint8_t>(title[i]);
  pc::ScreenImage image;
  image.cells = cells.data();
  backend.Present(image);

  console.Resize(70, 20, false);
  backend.Present(image);
  ASSERT_TRUE(backend.TooSmall());
  console.QueueKey('1', L'1');
  std::vector<pc::Event> held;
  for (int i = 0; i < 3; ++i) backend.Poll(held);
  EXPECT_TRUE(held.empty());

  console.Resize(80, 25, false);
  backend.Present(image);  // the next frame sees the size
  EXPECT_FALSE(backend.TooSmall());
  EXPECT_EQ(console.Row(2).substr(21, 11), title);
  EXPECT_EQ(console.Row(0), std::string(80, ' ')) << "the notice stands";
  std::vector<pc::Event> events;
  do {
    backend.Poll(events);
  } while (console.Unread() != 0);
  backend.Poll(events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, pc::Key::Character('1'));
}

TEST(WindowsConsoleEdges, AConsoleThatShrinksWithoutAnEventShowsTheNoticeAtTheNextFrame) {
  // One column or one row too few is enough, from a console larger than the screen too.
  const struct {
    int columns, rows, shrunk_columns, shrunk_rows;
  } cases[] = {{80, 25, 79, 25}, {80, 25, 80, 24}, {100, 30, 100, 24}, {100, 30, 79, 30}, {80, 25, 40, 10}};
  std::array<std::uint8_t, pc::kScreenBytes> cells{};
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = '#';
    cells[i + 1] = 0x17;
  }
  pc::ScreenImage image;
  image.cells = cells.data();
  for (const auto& c : cases) {
    const std::string size = std::to_string(c.shrunk_columns) + " x " + std::to_string(c.shrunk_rows);
    host::win32::EndRequests ends;
    testing_support::FakeConsole console(c.columns, c.rows);
    host::win32::ConsoleBackend backend(console, ends);
    backend.Present(image);
    ASSERT_FALSE(backend.TooSmall());
    console.Resize(c.shrunk_columns, c.shrunk_rows, false);
    backend.Present(image);
    EXPECT_TRUE(backend.TooSmall()) << size;
    EXPECT_EQ(console.Row(0).substr(0, 14), "vcraft-colors ") << size;
    for (int row = 0; row < console.Own().size.Y; ++row) {
      EXPECT_EQ(console.Row(row).find('#'), std::string::npos) << size << ": the screen shows through on row " << row;
    }
    EXPECT_FALSE(console.Own().cursor_info.bVisible) << size;
  }
}

}  // namespace
