// The program from start to end on the headless machine.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <new>

#include "host/posix/rename_save.h"
#include "shell/locations.h"
#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace shell {
namespace {

using pc::Key;
using testing_support::ProgramRun;
using Code = Key::Code;

constexpr const char* kTitle =
    "\xDB\xB2\xB1\xB1\xB0\xB0"
    " Vitacrafter Personal Data "
    "\xB0\xB0\xB1\xB1\xB2\xDB";
constexpr const char* kStatus = "Tarvo Summer 1988   f1 Change Colors   f3  Quit No Save    f10 Quit And Save";

TEST(Program, PreviewOfTheSampleScheme) {
  ProgramRun run;
  run.Run();
  ASSERT_FALSE(run.Ended());
  testing_support::ExpectGoldenScreen(run, "preview_7_1_15_1_14_1");
  // The same facts, cell by cell.
  EXPECT_EQ(run.Text(3, 22, 60), kTitle);
  EXPECT_TRUE(run.AllAttr(3, 22, 60, 0x17));
  struct Field {
    int row;
    const char* label;
    const char* value;
  };
  const Field fields[] = {
      {6, "Name          : ", "John Doe            "},     {8, "Street        : ", "14 Pine Street                     "},
      {10, "City           : ", "Anywhere            "},   {12, "State         : ", "New York    "},
      {14, "Zip Code      : ", "00001"},                   {16, "Home Tel.     : ", "353-555-4598"},
      {18, "Work Tel      : ", "555-555-0199"},
  };
  for (const Field& f : fields) {
    const int label_end = 4 + static_cast<int>(std::strlen(f.label));
    const int value_end = 23 + static_cast<int>(std::strlen(f.value));
    EXPECT_EQ(run.Text(f.row, 5, label_end), f.label);
    EXPECT_TRUE(run.AllAttr(f.row, 5, label_end, 0x1E)) << f.row;
    EXPECT_EQ(run.Text(f.row, 24, value_end), f.value);
    EXPECT_TRUE(run.AllAttr(f.row, 24, value_end, 0x1F)) << f.row;
  }
  EXPECT_EQ(run.Text(22, 3, 78), kStatus);
  EXPECT_TRUE(run.AllAttr(22, 3, 78, 0x0F));
  EXPECT_TRUE(run.AllAttr(1, 1, 80, 0x1F));  // the start-up clear in the value colours
  EXPECT_EQ(run.machine.CursorRow(), 23);
  EXPECT_EQ(run.machine.CursorColumn(), 1);
  EXPECT_EQ(run.program.Console().Attribute(), 0x1E);  // the label pair ends the pass
}

TEST(Program, SchemesShowInTheirColours) {
  struct Case {
    const char* file;
    int title, value, label, screen;
  };
  const Case cases[] = {
      {"0,15,15,0,15,0", 0x70, 0x0F, 0x0F, 0x0F},  // a background of 15 shows as 7
      {"0,0,0,0,0,0", 0x00, 0x00, 0x00, 0x00},
      {"7,1,7.5,1,14,1", 0x17, 0x18, 0x1E, 0x18},
      {"7,1,6.5,1,14,1", 0x17, 0x16, 0x1E, 0x16},
      {"20,1,31,2,16,3", 0x94, 0xAF, 0xB0, 0xAF},   // 16-31 blink
  };
  for (const Case& c : cases) {
    ProgramRun run(std::string(c.file));
    run.Run();
    ASSERT_FALSE(run.Ended()) << c.file;
    EXPECT_TRUE(run.AllAttr(3, 22, 60, static_cast<std::uint8_t>(c.title))) << c.file;
    EXPECT_TRUE(run.AllAttr(8, 24, 58, static_cast<std::uint8_t>(c.value))) << c.file;
    EXPECT_TRUE(run.AllAttr(10, 5, 21, static_cast<std::uint8_t>(c.label))) << c.file;
    EXPECT_TRUE(run.AllAttr(24, 1, 80, static_cast<std::uint8_t>(c.screen))) << c.file;
    EXPECT_TRUE(run.AllAttr(22, 3, 78, 0x0F)) << c.file;
  }
}

TEST(Program, MissingFileReportsError53OnTheClearedScreen) {
  ProgramRun run(std::nullopt);
  run.Run();
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.outcome->status, 53);
  EXPECT_EQ(run.outcome->report, "Error 53  at pgm-ctr: 4010 ");
  EXPECT_NE(run.outcome->sentence.find("VCRAFT.CFG was not found in the folder"), std::string::npos);
  testing_support::ExpectGoldenScreen(run, "error_53");
  EXPECT_EQ(run.backend.Shown()[160], 'E');  // and the display shows it
}

TEST(Program, StartUpErrorsStopAtTheStepThatSelectsTheBadPair) {
  struct Case {
    const char* file;
    int code;
    int location;
    bool screen_cleared_in_value_colours;
  };
  const Case cases[] = {
      {"7,1,15,1", 62, 4020, false},
      {"7,1,32,1,14,1", 5, 60, false},         // value pair, start-up step 6
      {"7,1,15,16,14,1", 5, 60, false},
      {"7,1,15,1e6,14,1", 6, 60, false},
      {"40,1,15,1,14,1", 5, 1011, true},       // title pair, item 1
      {"7,1,15,1,14,-1", 5, 1030, true},       // label pair, item 3
      {"7,99999,15,1,14,1", 6, 1011, true},
  };
  for (const Case& c : cases) {
    ProgramRun run(std::string(c.file));
    run.Run();
    ASSERT_TRUE(run.Ended()) << c.file;
    EXPECT_EQ(run.outcome->status, c.code) << c.file;
    EXPECT_EQ(run.outcome->report,
              "Error " + std::to_string(c.code) + "  at pgm-ctr: " + std::to_string(c.location) + " ")
        << c.file;
    EXPECT_EQ(run.Attr(25, 80), c.screen_cleared_in_value_colours ? 0x1F : 0x07) << c.file;
    EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), c.file);
  }
}

TEST(Program, F3EndsWithoutWritingOnABlankBrightWhiteScreen) {
  ProgramRun run;
  run.backend.KeyWhenWaiting(Key::Of(Code::F3));
  run.Run();
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.outcome->status, 0);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(run.Text(row), std::string(80, ' '));
    EXPECT_TRUE(run.AllAttr(row, 1, 80, 0x0F));
  }
  EXPECT_EQ(run.machine.CursorRow(), 1);
  EXPECT_EQ(run.machine.CursorColumn(), 1);
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
}

TEST(Program, F10RewritesTheFileInTheOneLineForm) {
  struct Case {
    std::string file;
    std::string written;
  };
  const Case cases[] = {
      {"7,1,15,1,14,1\r\n", "7,1,15,1,14,1\r\n"},
      {"7\n1\n15\n1\n14\n1", "7,1,15,1,14,1\r\n"},
      {"1,2,3,4,5,6\r\n7,1,15,1,14,1\r\n", "7,1,15,1,14,1\r\n"},
      {"", "0,0,0,0,0,0\r\n"},
      {"7.6,1,15,1,14,1", "7.6,1,15,1,14,1\r\n"},
      {"-0,1, 15,1,14 ,1", "0,1,15,1,14,1\r\n"},
  };
  for (const Case& c : cases) {
    ProgramRun run(c.file);
    run.backend.KeyWhenWaiting(Key::Of(Code::F10));
    run.Run();
    ASSERT_TRUE(run.Ended()) << c.file;
    EXPECT_EQ(run.outcome->status, 0);
    EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), c.written) << c.file;
    EXPECT_EQ(run.folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
    // Cleared in the pair selected last: the label pair at the end of a pass.
    EXPECT_EQ(run.Text(1), std::string(80, ' '));
    EXPECT_EQ(run.machine.CursorRow(), 1);
  }
}

TEST(Program, TheFileIsFoundWhateverTheCaseOfItsNameAndRewrittenInPlace) {
  ProgramRun run(std::nullopt);
  run.folder.Write("vcraft.cfg", "1, 2 ,3,4,5,6");
  run.backend.KeyWhenWaiting(Key::Of(Code::F10));
  run.Run();
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.outcome->status, 0);
  EXPECT_EQ(run.folder.Entries(), std::vector<std::string>{"vcraft.cfg"});
  EXPECT_EQ(run.folder.Read("vcraft.cfg"), "1,2,3,4,5,6\r\n");
}

TEST(Program, AFailedSaveShowsTheReportAndKeepsTheOldFile) {
  struct Case {
    int testing_support::FaultyFileSystem::*fault;
    int error;
    int code;
  };
  using F = testing_support::FaultyFileSystem;
  const Case cases[] = {
      {&F::fail_create, EROFS, 70},
      {&F::fail_write, ENOSPC, 61},
      {&F::fail_write, EFBIG, 61},
      {&F::fail_flush, EIO, 57},
      {&F::fail_rename, EACCES, 70},  // EPERM has the file rewritten in place instead
      {&F::fail_rename, ENOTDIR, 75},
  };
  for (const Case& c : cases) {
    // An old file rewritten in place makes and renames no new one.
    const bool by_new_file_only = c.fault == &F::fail_create || c.fault == &F::fail_rename;
    if (by_new_file_only && !host::posix::kReplacesWithNewFile) continue;
    ProgramRun run;
    run.files.*c.fault = c.error;
    if (c.error == ENOSPC && host::posix::kReplacesWithNewFile) {
      // A disk full for the record in place too: else the new file's want of
      // room has the old one rewritten in place.
      run.files.on_write = [&files = run.files, writes = 0]() mutable {
        if (++writes == 2) files.fail_write = ENOSPC;
      };
    }
    run.backend.KeyWhenWaiting(Key::Of(Code::F10));
    run.Run();
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.outcome->status, c.code) << std::strerror(c.error);
    EXPECT_EQ(run.outcome->report, "Error " + std::to_string(c.code) + "  at pgm-ctr: 4140 ");
    EXPECT_NE(run.outcome->sentence.find(std::strerror(c.error)), std::string::npos) << run.outcome->sentence;
    EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
    EXPECT_EQ(run.folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
    // The screen was not cleared: the preview is still there, under the report.
    EXPECT_EQ(run.Text(3, 22, 60), kTitle);
  }
}

TEST(Program, UnreadableConfigurationFilesAreClearErrors) {
  struct Case {
    const char* what;
    std::function<void(ProgramRun&)> make;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"a folder in its place",
       [](ProgramRun& r) { ASSERT_EQ(::mkdir((r.folder.Path() + "/VCRAFT.CFG").c_str(), 0755), 0); }, 75,
       "is not a regular file, so it was not read"},
      {"a file that may not be read",  // injected: the tests run as root, who can read anything
       [](ProgramRun& r) {
         r.folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
         r.files.fail_read = EACCES;
       },
       70, "could not be read"},
      // A disk that fails part-way: within a record, and after a whole one.
      {"a read that fails inside a record",
       [](ProgramRun& r) {
         r.folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
         r.files.fail_reading = EIO;
         r.files.fail_reading_after = 7;
       },
       57, "could not be read (Input/output error)"},
      {"a read that fails after a whole record",
       [](ProgramRun& r) {
         r.folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n1,2,3,4,5,6\r\n");
         r.files.fail_reading = EIO;
         r.files.fail_reading_after = 15;
       },
       57, "could not be read (Input/output error)"},
      {"a link to nowhere",
       [](ProgramRun& r) { ASSERT_EQ(::symlink("nowhere", (r.folder.Path() + "/VCRAFT.CFG").c_str()), 0); }, 53,
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    ProgramRun run(std::nullopt);
    c.make(run);
    run.backend.KeyWhenWaiting(Key::Of(Code::F10));  // never reached
    run.Run();
    ASSERT_TRUE(run.Ended()) << c.what;
    EXPECT_EQ(run.outcome->status, c.status) << c.what;
    EXPECT_NE(run.outcome->sentence.find(c.says), std::string::npos) << c.what << ": " << run.outcome->sentence;
    EXPECT_EQ(run.backend.Waits(), 0) << c.what;  // ended at start-up
  }
}

TEST(Program, F10ThroughASymlinkUpdatesItsTargetAndKeepsTheLink) {
  ProgramRun run(std::nullopt);
  run.folder.Write("colours.real", "1,2,3,4,5,6");
  ASSERT_EQ(::symlink("colours.real", (run.folder.Path() + "/VCRAFT.CFG").c_str()), 0);
  run.backend.KeyWhenWaiting(Key::Of(Code::F10));
  run.Run();
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.outcome->status, 0);
  EXPECT_EQ(run.folder.Read("colours.real"), "1,2,3,4,5,6\r\n");
  struct stat st {};
  ASSERT_EQ(::lstat((run.folder.Path() + "/VCRAFT.CFG").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(run.folder.Entries(), (std::vector<std::string>{"VCRAFT.CFG", "colours.real"}));
}

TEST(Program, ARequestToEndEndsTheProgramWithoutWritingTheFile) {
  for (pc::EndReason reason : {pc::EndReason::Interrupt, pc::EndReason::Terminate, pc::EndReason::HangUp}) {
    ProgramRun run;
    run.backend.EndAtCheckPoint(40, reason);
    run.Run();
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.outcome->status, 0);
    EXPECT_EQ(run.outcome->end, reason);
    EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
  }
}

TEST(Program, ARequestToEndDuringASaveWaitsForItAndTheProgramEndsAsF10Does) {
  for (pc::EndReason reason : {pc::EndReason::Interrupt, pc::EndReason::Terminate, pc::EndReason::HangUp}) {
    for (bool fails : {false, true}) {
      ProgramRun run("1,2,3,4,5,6");
      run.files.on_write = [&] { run.backend.RequestEnd(reason); };
      if (fails) run.files.fail_flush = EIO;
      run.backend.KeyWhenWaiting(Key::Of(Code::F10));
      run.Run();
      ASSERT_TRUE(run.Ended());
      EXPECT_EQ(run.outcome->status, fails ? 57 : 0) << testing::PrintToString(reason);
      EXPECT_EQ(run.outcome->end, pc::EndReason::None);
      EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), fails ? "1,2,3,4,5,6" : "1,2,3,4,5,6\r\n");
      EXPECT_EQ(run.folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
    }
  }
  // Before the save has begun, the request ends the program and nothing is written.
  ProgramRun run("1,2,3,4,5,6");
  run.backend.KeyWhenWaiting(Key::Of(Code::F10));
  run.backend.AtLocation(location::kSaveCloseFiles, [&] { run.backend.RequestEnd(pc::EndReason::Terminate); });
  run.Run();
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.outcome->end, pc::EndReason::Terminate);
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6");
}

TEST(Program, SaveTimeErrorsSayTheFileCouldNotBeSaved) {
  // The file read at start-up is a link; before F10 its target turns into
  // something else. The device is a node in the test's own folder, so that a
  // save that went wrong cannot reach the machine's /dev.
  struct Case {
    const char* what;
    std::function<bool(const std::string& target)> change;  // false: cannot be made here
    int code;
    const char* says;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& t) { return ::unlink(t.c_str()) == 0 && ::mkfifo(t.c_str(), 0644) == 0; }, 75,
       "is not a regular file, so it was not saved"},
      {"a device",
       [](const std::string& t) {
         return ::unlink(t.c_str()) == 0 && ::mknod(t.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
       },
       75, "is not a regular file, so it was not saved"},
      {"gone", [](const std::string& t) { return ::unlink(t.c_str()) == 0; }, 53, "could not be saved"},
  };
  std::string not_made;
  for (const Case& c : cases) {
    ProgramRun run(std::nullopt);
    run.folder.Write("colours.real", "1,2,3,4,5,6");
    ASSERT_EQ(::symlink("colours.real", (run.folder.Path() + "/VCRAFT.CFG").c_str()), 0);
    const std::string target = run.folder.Path() + "/colours.real";
    bool made = true;
    struct stat before {};
    run.backend.AtLocation(location::kSaveCloseFiles, [&] {
      made = c.change(target);
      ::lstat(target.c_str(), &before);
    });
    run.backend.KeyWhenWaiting(Key::Of(Code::F10));
    run.Run();
    ASSERT_TRUE(run.Ended()) << c.what;
    if (!made) {
      not_made += std::string(" ") + c.what;
      continue;
    }
    EXPECT_EQ(run.outcome->status, c.code) << c.what;
    EXPECT_NE(run.outcome->sentence.find(c.says), std::string::npos) << run.outcome->sentence;
    EXPECT_EQ(run.outcome->sentence.find("could not be read"), std::string::npos) << run.outcome->sentence;
    struct stat after {};
    const bool there = ::lstat(target.c_str(), &after) == 0;
    EXPECT_EQ(there, c.code != 53) << c.what;  // nothing created in the place of a file that went
    if (there) {
      EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
      EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
    }
  }
  if (!not_made.empty()) GTEST_SKIP() << "cannot be made here (device nodes need root):" << not_made;
}

TEST(Program, AFailedSaveSaysWhatBecameOfTheFileThatWasThere) {
  using testing_support::FaultyFileSystem;
  struct Case {
    const char* what;
    bool exists, hard_link;
    int FaultyFileSystem::*fault;
    bool persist;
    int code;
    const char* ends;
  };
  // A write that finds no room rewrites the old file in place instead: a file
  // size limit fails the file renamed over.
  const Case cases[] = {
      {"no file before", false, false, &FaultyFileSystem::fail_create, false, 61, "; no file was created"},
      {"the file renamed over", true, false, &FaultyFileSystem::fail_write, false, 61, "; the old file is unchanged"},
      {"rewritten in place and put back", true, true, &FaultyFileSystem::fail_write, false, 61,
       "; the old file is unchanged"},
      {"put back, but the flush failed again", true, true, &FaultyFileSystem::fail_flush, true, 57,
       "(flush: Input/output error); its old contents were put back, but may not be on disk yet"},
      {"not put back", true, true, &FaultyFileSystem::fail_write, true, 61,
       "; its old contents could not be put back either"},
      {"out of memory", true, false, nullptr, false, 7, "(Cannot allocate memory); the old file is unchanged"},
      {"out of memory in place", true, true, nullptr, false, 7, "(Cannot allocate memory); the old file is unchanged"},
      {"out of memory, no file before", false, false, nullptr, false, 7, "(Cannot allocate memory); no file was created"},
  };
  for (const Case& c : cases) {
    ProgramRun run(std::nullopt);
    if (c.exists) run.folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    if (c.hard_link) {
      ASSERT_EQ(::link((run.folder.Path() + "/VCRAFT.CFG").c_str(), (run.folder.Path() + "/other").c_str()), 0);
    }
    if (c.fault) {
      run.files.*c.fault = c.code == 57 ? EIO : c.exists && !c.hard_link ? EFBIG : ENOSPC;
    } else {
      run.files.on_write = [] { throw std::bad_alloc(); };
    }
    run.files.faults_persist = c.persist;
    const Outcome outcome = run.program.SetScheme(ColorScheme{1, 2, 3, 4, 5, 6});
    EXPECT_EQ(outcome.status, c.code) << c.what;
    const std::string& sentence = outcome.sentence;
    EXPECT_EQ(sentence.rfind(c.ends), sentence.size() - std::strlen(c.ends)) << c.what << ": " << sentence;
    EXPECT_EQ(sentence.find("could not be saved"), 11u) << sentence;
    if (c.persist) continue;
    EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), c.exists ? "7,1,15,1,14,1\r\n" : "") << c.what;
    EXPECT_EQ(run.folder.Entries().size(), c.hard_link ? 2u : c.exists ? 1u : 0u) << c.what;
  }
}

TEST(Program, RunningOutOfMemoryAnywhereIsARunTimeError) {
  ProgramRun run;
  run.backend.AtLocation(location::kRepaint, [] { throw std::bad_alloc(); });
  run.Run();
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.outcome->status, 7);
  EXPECT_EQ(run.outcome->report, "Error 7  at pgm-ctr: " + std::to_string(location::kRepaint) + " ");
  EXPECT_EQ(run.outcome->sentence, "there was not enough memory to go on");
}

TEST(Program, SavesRefusedBeforeAnythingIsWrittenSayWhy) {
  struct Case {
    const char* what;
    bool needs_root;
    std::function<void(ProgramRun&)> make;
    const char* says;
  };
  int held = -1;  // another program's lock, while open
  const Case cases[] = {
      {"a file another program keeps locked", false,
       [&held](ProgramRun& run) {
         held = ::open((run.folder.Path() + "/VCRAFT.CFG").c_str(), O_RDWR | O_CLOEXEC);
         struct flock lock {};
         lock.l_type = F_WRLCK;
         lock.l_whence = SEEK_SET;
         ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
         run.files.LockWait(std::chrono::milliseconds(100));
       },
       "VCRAFT.CFG in the folder @ was kept locked by another program, so it was not saved"},
      {"a link of another user's", true,
       [](ProgramRun& run) {
         ::rename((run.folder.Path() + "/VCRAFT.CFG").c_str(), (run.folder.Path() + "/real.cfg").c_str());
         ASSERT_EQ(::symlink("real.cfg", (run.folder.Path() + "/VCRAFT.CFG").c_str()), 0);
         ASSERT_EQ(::lchown((run.folder.Path() + "/VCRAFT.CFG").c_str(), 1000, 1000), 0);
       },
       "the link @/VCRAFT.CFG belongs to user 1000"},
  };
  for (const Case& c : cases) {
    if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << c.what << ": needs root to give a link to another user";
    ProgramRun run("1,2,3,4,5,6\r\n");
    c.make(run);
    const Outcome outcome = run.program.SetScheme(ColorScheme{7, 1, 15, 1, 14, 1});
    EXPECT_EQ(outcome.status, 70) << c.what;
    std::string says = c.says;
    says.replace(says.find('@'), 1, run.folder.Path());
    EXPECT_EQ(outcome.sentence.find(says), 0u) << c.what << ": " << outcome.sentence;
    EXPECT_EQ(outcome.sentence.find("unchanged"), std::string::npos) << outcome.sentence;
    EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n") << c.what;
    if (held >= 0) ::close(std::exchange(held, -1));
  }
}

TEST(Program, AFileReadAtStartUpIsNotKeptLockedWhileThePreviewShows) {
  // The file stays open until F10 or the end; another copy's save must not
  // wait for that. A Ctrl-Z ends the reading before the end of the file.
  for (const char* file : {"7,1,15,1,14,1\r\n", "7,1,15,1,14,1\r\n\x1a more"}) {
    ProgramRun run(std::string{file});
    run.Run();
    ASSERT_FALSE(run.Ended());
    testing_support::FaultyFileSystem other(run.folder.Path());
    other.LockWait(std::chrono::milliseconds(100));
    EXPECT_TRUE(other.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n")) << testing::PrintToString(std::string(file));
  }
}

TEST(Program, AFolderThatWillNotSyncAfterASaveIsOnlyAWarning) {
  if (!host::posix::kReplacesWithNewFile) {
    GTEST_SKIP() << "this build has no attribute API: the old file is rewritten in place, and no folder synced";
  }
  ProgramRun run("1,2,3,4,5,6");
  run.files.fail_sync = EIO;
  run.backend.KeyWhenWaiting(Key::Of(Code::F10));
  run.Run();
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.outcome->status, 0);
  EXPECT_TRUE(run.outcome->report.empty());
  EXPECT_NE(run.outcome->warning.find("was saved, but the folder"), std::string::npos) << run.outcome->warning;
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n");
}

TEST(Program, NamesInErrorSentencesCannotDriveTheTerminal) {
  testing_support::TempFolder parent;
  const std::string odd = parent.Path() + "/cv\x1b]2;owned\x07\x9b";
  ASSERT_EQ(::mkdir(odd.c_str(), 0755), 0);
  testing_support::HeadlessBackend backend;
  host::posix::PosixFileSystem files(odd);
  pc::Machine machine(backend);
  Program program(machine, files);
  const Outcome outcome = program.Run();
  EXPECT_EQ(outcome.status, 53);
  EXPECT_NE(outcome.sentence.find("cv\\e]2;owned??"), std::string::npos) << outcome.sentence;
  EXPECT_EQ(outcome.sentence.find('\x1b'), std::string::npos);
  EXPECT_EQ(outcome.sentence.find('\x07'), std::string::npos);
  ::rmdir(odd.c_str());
}

TEST(Program, AnIdlePreviewWaitsForTheNextEventAndShowsTheScreenFirst) {
  ProgramRun run;
  run.backend.KeyWhenWaiting(Key::Character('a'));
  run.Run();
  ASSERT_FALSE(run.Ended());
  // One wait after the second pass changed nothing, one more after the key.
  EXPECT_EQ(run.backend.Waits(), 2);
  const auto& shown = run.backend.Shown();
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), run.machine.ActiveSegment().Data()));
  EXPECT_EQ(run.program.Console().BufferedKeys(), 1u);  // kept for the next colour entry
}

}  // namespace
}  // namespace shell
