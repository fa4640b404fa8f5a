// The Windows file layer on a real file system (Wine's, in CI), through the
// program where the error numbers matter.

#include "host/win32/windows_file_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/win32/file_lock.h"
#include "host/win32/support/win32_test_machine.h"
#include "support/fake_clock.h"
#include "host/win32/wide_text.h"
#include "support/found_entry.h"

namespace {

using host::win32::ToWide;
using pc::FileError;
using pc::FileStep;
using pc::Key;
using testing_support::FaultyFileSystem;
using testing_support::ProgramRun;
using Code = Key::Code;

constexpr const char* kOld = "7,1,15,1,14,1\r\n";
constexpr const char* kNew = "1,2,3,4,5,6\r\n";

DWORD Attributes(const testing_support::TempFolder& folder, const std::string& name) {
  return GetFileAttributesW(ToWide(folder.Path() + "\\" + name).c_str());
}

bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Runs the program until it ends by F10.
void SaveByF10(ProgramRun& run) {
  run.backend.KeyWhenWaiting(Key::Of(Code::F10));
  run.Run();
  ASSERT_TRUE(run.Ended());
}

TEST(WindowsFileSystem, NamesAreFoundWhateverTheirCase) {
  testing_support::TempFolder folder;
  folder.Write("vcraft.Cfg", kOld);
  FaultyFileSystem files(WidePath(folder));
  EXPECT_EQ(testing_support::FoundEntry(files, "VCRAFT.CFG"), "vcraft.Cfg");
  EXPECT_EQ(testing_support::FoundEntry(files, "vcraft.cfg"), "vcraft.Cfg");
  EXPECT_EQ(testing_support::FoundEntry(files, "OTHER.CFG"), std::nullopt);
  // Patterns, streams and paths name no file.
  for (const char* name : {"*.CFG", "VCRAFT.CF?", "vcraft.Cfg:stream", "..\\vcraft.Cfg", "", "."}) {
    EXPECT_EQ(testing_support::FoundEntry(files, name), std::nullopt) << name;
  }
}

TEST(WindowsFileSystem, OnlyARegularFileIsReadAndDevicesAreNeverOpened) {
  testing_support::TempFolder folder;
  CreateDirectoryW(ToWide(folder.Path() + "\\FOLDER.CFG").c_str(), nullptr);
  FaultyFileSystem files(WidePath(folder));
  for (const char* name : {"CON", "nul", "COM1", "Lpt3", "CON.cfg", "aux.txt", "NUL ", "conin$", "FOLDER.CFG"}) {
    std::unique_ptr<pc::InputFile> file;
    const pc::FileStatus status = files.Open(name, file);
    EXPECT_EQ(status.error, FileError::NotRegular) << name;
    EXPECT_EQ(file, nullptr) << name;
    EXPECT_EQ(files.Replace(name, kNew).error, FileError::NotRegular) << name;
  }
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"FOLDER.CFG"});
  EXPECT_TRUE(host::win32::IsDeviceName(L"COM\u00B9"));
  EXPECT_FALSE(host::win32::IsDeviceName(L"CONFIG.SYS"));
  EXPECT_FALSE(host::win32::IsDeviceName(L"COM10"));
  EXPECT_FALSE(host::win32::IsDeviceName(L"VCRAFT.CFG"));
}

TEST(WindowsFileSystem, TheErrorNumbersAreThoseOfUnix) {
  const struct {
    const char* what;
    std::function<void(ProgramRun&)> make;
    bool save;
    int code;
    const char* says;
  } cases[] = {
      {"missing", [](ProgramRun&) {}, false, 53, "was not found"},
      {"a folder", [](ProgramRun& r) { CreateDirectoryW(ToWide(r.folder.Path() + "\\VCRAFT.CFG").c_str(), nullptr); },
       false, 75, "is not a regular file"},
      {"read-only", [](ProgramRun& r) {
         r.folder.Write("VCRAFT.CFG", kOld);
         SetFileAttributesW(ToWide(r.folder.Path() + "\\VCRAFT.CFG").c_str(), FILE_ATTRIBUTE_READONLY);
       }, true, 70, "is read-only, so it was not saved"},
      {"disk full", [](ProgramRun& r) {
         r.folder.Write("VCRAFT.CFG", kOld);
         r.files.fail_write = ERROR_DISK_FULL;
       }, true, 61, "(write: No space left on device); the old file is unchanged"},
      {"device error", [](ProgramRun& r) {
         r.folder.Write("VCRAFT.CFG", kOld);
         r.files.fail_flush = ERROR_CRC;
       }, true, 57, "(flush: Input/output error); the old file is unchanged"},
      {"no room for the new file", [](ProgramRun& r) {
         r.folder.Write("VCRAFT.CFG", kOld);
         r.files.fail_create = ERROR_HANDLE_DISK_FULL;
       }, true, 61, "(create: No space left on device); the old file is unchanged"},
      // A failure with no counterpart on Unix is said in Windows's words,
      // with its code.
      {"not supported", [](ProgramRun& r) {
         r.folder.Write("VCRAFT.CFG", kOld);
         r.files.fail_write = ERROR_NOT_SUPPORTED;
       }, true, 75, "(Windows error 50)); the old file is unchanged"},
  };
  for (const auto& c : cases) {
    ProgramRun run(std::nullopt);
    c.make(run);
    SaveByF10(run);
    EXPECT_EQ(run.outcome->status, c.code) << c.what << ": " << run.outcome->sentence;
    EXPECT_NE(run.outcome->sentence.find(c.says), std::string::npos) << run.outcome->sentence;
    if (c.save) {
      EXPECT_EQ(run.outcome->report, "Error " + std::to_string(c.code) + "  at pgm-ctr: 4140 ") << c.what;
      EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), kOld) << c.what;
      EXPECT_EQ(run.folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"}) << c.what;
    }
  }
}

TEST(WindowsFileSystem, AReadOnlyFileIsRefusedAndStaysReadOnly) {
  ProgramRun run;
  SetFileAttributesW(ToWide(run.folder.Path() + "\\VCRAFT.CFG").c_str(), FILE_ATTRIBUTE_READONLY);
  SaveByF10(run);
  EXPECT_EQ(run.outcome->status, 70);
  EXPECT_NE(Attributes(run.folder, "VCRAFT.CFG") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), kOld);
}

TEST(WindowsFileSystem, TheNewFileTakesTheOldOnesPlaceByReplaceFile) {
  ProgramRun run(std::string("7 , 1,15,1,14,1"));
  SaveByF10(run);
  EXPECT_EQ(run.outcome->status, 0) << run.outcome->sentence;
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), kOld);
  EXPECT_EQ(run.folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
  EXPECT_EQ(run.files.swaps, 1);
  EXPECT_EQ(run.files.moves, 0);
}

TEST(WindowsFileSystem, WhereTheFileCannotBeSwappedItIsRewrittenInPlaceOrMoved) {
  const struct {
    const char* what;
    DWORD create, swap, move;
    int status;
    int moves;
  } cases[] = {
      {"a folder we may not write to", ERROR_ACCESS_DENIED, 0, 0, 0, 0},
      {"a file open without delete sharing", 0, ERROR_UNABLE_TO_REMOVE_REPLACED, 0, 0, 0},
      {"a sharing violation", 0, ERROR_SHARING_VIOLATION, 0, 0, 0},
      {"a replacement that could not be renamed", 0, ERROR_UNABLE_TO_MOVE_REPLACEMENT, 0, 0, 0},
      {"a file system without ReplaceFileW", 0, ERROR_INVALID_FUNCTION, 0, 0, 1},
      {"... where the move fails too", 0, ERROR_NOT_SUPPORTED, ERROR_WRITE_FAULT, 57, 1},
      {"... where the move is refused", 0, ERROR_INVALID_PARAMETER, ERROR_ACCESS_DENIED, 0, 1},
  };
  for (const auto& c : cases) {
    ProgramRun run(std::string("1, 1,1,1,1,1"));
    run.files.fail_create = c.create;
    run.files.fail_swap = c.swap;
    run.files.fail_move = c.move;
    SaveByF10(run);
    EXPECT_EQ(run.outcome->status, c.status) << c.what << ": " << run.outcome->sentence;
    EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), c.status == 0 ? "1,1,1,1,1,1\r\n" : "1, 1,1,1,1,1") << c.what;
    EXPECT_EQ(run.folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"}) << c.what;
    EXPECT_EQ(run.files.moves, c.moves) << c.what;
  }
}

TEST(WindowsFileSystem, ANewFileThatFailsLeavesNothingBehind) {
  testing_support::TempFolder folder;
  FaultyFileSystem files(WidePath(folder));
  files.fail_flush = ERROR_IO_DEVICE;
  const pc::FileStatus status = files.Replace("VCRAFT.CFG", kNew);
  EXPECT_EQ(status.step, FileStep::Flush);
  EXPECT_EQ(status.error, FileError::Device);
  EXPECT_EQ(status.reason, "Input/output error");
  EXPECT_EQ(status.old, pc::OldContents::None);
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(WindowsFileSystem, AFileAnotherProgramHoldsUnsharedIsLockedAgainstReading) {
  ProgramRun run;
  run.files.SetLockWait(std::chrono::milliseconds(500));
  HANDLE other = CreateFileW(ToWide(run.folder.Path() + "\\VCRAFT.CFG").c_str(), GENERIC_READ, 0, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  run.Run();
  CloseHandle(other);
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.outcome->status, 70);
  EXPECT_NE(run.outcome->sentence.find("was kept locked by another program, so it was not read"), std::string::npos)
      << run.outcome->sentence;
}

// Another program's hold on the file: a second handle, which LockFileEx
// sets apart from the program's own as it sets another process apart.
struct OtherHolder {
  enum class Hold { Exclusive, Shared, Unshared };
  HANDLE file = INVALID_HANDLE_VALUE;

  OtherHolder(const std::string& path, Hold hold) {
    file = CreateFileW(ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                       hold == Hold::Unshared ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE || hold == Hold::Unshared) return;
    OVERLAPPED whole{};
    if (LockFileEx(file, hold == Hold::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, MAXDWORD, MAXDWORD, &whole) == 0) {
      Release();
    }
  }
  ~OtherHolder() { Release(); }
  bool Holds() const { return file != INVALID_HANDLE_VALUE; }
  void Release() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }
};

using Hold = OtherHolder::Hold;
using Clock = std::chrono::steady_clock;

TEST(WindowsFileSystemLocks, ASaveWaitsFiveSecondsForAnotherProgramsLockThenGivesError70AndKeepsTheFile) {
  ProgramRun run;
  // A shared lock lets the program read the file, and keeps its save out.
  OtherHolder other(run.folder.Path() + "\\VCRAFT.CFG", Hold::Shared);
  ASSERT_TRUE(other.Holds());
  run.backend.KeyWhenWaiting(Key::Of(Code::F10));
  const auto start = Clock::now();
  run.Run();
  const auto waited = Clock::now() - start;
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.outcome->status, 70);
  EXPECT_NE(run.outcome->sentence.find("was kept locked by another program, so it was not saved"), std::string::npos)
      << run.outcome->sentence;
  EXPECT_GE(waited, std::chrono::milliseconds(4500));
  EXPECT_LT(waited, std::chrono::seconds(30)) << "a hang";
  other.Release();
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), kOld);
  EXPECT_EQ(run.folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
}

TEST(WindowsFileSystemLocks, ASaveAndAReadWaitOutAnotherProgramsHoldOnTheSameTermsAsOnUnix) {
  using std::chrono::milliseconds;
  const struct {
    const char* what;
    Hold hold;
    bool read_waits;  // a shared lock lets a read through
  } cases[] = {
      {"an exclusive lock", Hold::Exclusive, true},
      {"a shared lock", Hold::Shared, false},
      {"a handle that shares nothing", Hold::Unshared, true},
  };
  for (const auto& c : cases) {
    for (const bool let_go : {false, true}) {
      ProgramRun run;
      run.files.SetLockWait(milliseconds(1500));
      const std::string path = run.folder.Path() + "\\VCRAFT.CFG";
      OtherHolder other(path, c.hold);
      ASSERT_TRUE(other.Holds()) << c.what;
      std::thread letting_go;
      if (let_go) letting_go = std::thread([&other] {
        Sleep(400);
        other.Release();
      });
      std::unique_ptr<pc::InputFile> input;
      auto start = Clock::now();
      const pc::FileStatus read = run.files.Open("VCRAFT.CFG", input);
      const auto read_took = Clock::now() - start;
      if (!c.read_waits) {
        EXPECT_TRUE(read) << c.what;
        EXPECT_LT(read_took, milliseconds(400)) << c.what;
      } else if (let_go) {
        EXPECT_TRUE(read) << c.what;
        EXPECT_GE(read_took, milliseconds(350)) << c.what;
      } else {
        EXPECT_EQ(read.error, FileError::Locked) << c.what;
        EXPECT_GE(read_took, milliseconds(1400)) << c.what;
      }
      if (input) {
        char bytes[64];
        std::size_t count = 0;
        EXPECT_TRUE(input->Read(bytes, sizeof bytes, count)) << c.what;
        EXPECT_EQ(std::string(bytes, count), kOld) << c.what;
        input->Finished();
        input.reset();
      }
      start = Clock::now();
      const pc::FileStatus saved = run.files.Replace("VCRAFT.CFG", kNew);
      const auto save_took = Clock::now() - start;
      if (letting_go.joinable()) letting_go.join();
      other.Release();
      if (let_go) {
        EXPECT_TRUE(saved) << c.what << ": " << saved.reason;
        EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), kNew) << c.what;
      } else {
        EXPECT_EQ(saved.error, FileError::Locked) << c.what;
        EXPECT_EQ(saved.old, pc::OldContents::Unchanged) << c.what;
        EXPECT_GE(save_took, milliseconds(1400)) << c.what;
        EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), kOld) << c.what;
      }
      EXPECT_EQ(run.folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"}) << c.what;
    }
  }
}

// Time that moves only by the pauses of a wait for another program.
class PausedClock : public host::win32::WaitClock {
 public:
  host::win32::Deadline Now() override { return host::win32::Deadline{} + std::chrono::nanoseconds(time_.Now()); }
  void Pause(DWORD milliseconds) override { time_.Advance(pc::Nanos{milliseconds} * 1'000'000); }

 private:
  testing_support::FakeClock time_;
};

TEST(WindowsFileSystemLocks, AFileLetGoIsTakenAtOnceHoweverLongTheWaitHasBeen) {
  using std::chrono::milliseconds;
  using host::win32::Deadline;
  constexpr milliseconds kWait(5000);
  // A try that never succeeds would spin for ever where the pauses were none.
  constexpr int kMostTries = 100'000;
  for (const int let_go : {0, 1, 2, 5, 40, 300, 1000, 4000, 4990, 5000}) {
    PausedClock clock;
    const Deadline start = clock.Now();
    const Deadline free = start + milliseconds(let_go);
    Deadline taken{};
    int tries = 0;
    const bool took = host::win32::TryUntil(start + kWait, [&] {
      taken = clock.Now();
      return taken >= free || ++tries > kMostTries;
    }, clock);
    ASSERT_TRUE(took) << let_go;
    ASSERT_LE(tries, kMostTries) << let_go << " ms: the wait spins";
    // Quick at first, so that a hold of a few milliseconds costs as much
    // again at most, and never more than a small fraction of a second.
    const auto lag = taken - free;
    EXPECT_LE(lag, std::min(milliseconds(25), std::max(milliseconds(1), milliseconds(let_go)))) << let_go << " ms";
  }
  // Never let go: tried once more at the deadline, and given up then.
  PausedClock clock;
  const Deadline deadline = clock.Now() + kWait;
  Deadline last{};
  int tries = 0;
  EXPECT_FALSE(host::win32::TryUntil(deadline, [&] {
    last = clock.Now();
    return ++tries > kMostTries;
  }, clock));
  EXPECT_GE(last, deadline);
  EXPECT_LE(clock.Now() - deadline, milliseconds(1));
}

TEST(WindowsFileSystemLocks, TwoSavesInTurnBothGoThroughAndTheLastWins) {
  // The second waits for the first's lock, then finds a new file in the
  // old one's place and locks that.
  ProgramRun run;
  FaultyFileSystem second(run.folder.Path());
  std::thread first([&run] { EXPECT_TRUE(run.files.Replace("VCRAFT.CFG", kNew)); });
  const pc::FileStatus status = second.Replace("VCRAFT.CFG", "0,15,15,0,15,0\r\n");
  first.join();
  EXPECT_TRUE(status) << status.reason;
  const std::string now = run.folder.Read("VCRAFT.CFG");
  EXPECT_TRUE(now == kNew || now == "0,15,15,0,15,0\r\n") << now;
  EXPECT_EQ(run.folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
}

TEST(WindowsFileSystem, AFailedRewriteInPlacePutsTheOldBytesBack) {
  const std::string old = "7,   1,   15,   1,   14,   1\r\n";
  ProgramRun run(old);
  run.files.fail_create = ERROR_ACCESS_DENIED;  // in place
  run.files.fail_write = ERROR_DISK_FULL;
  SaveByF10(run);
  EXPECT_EQ(run.outcome->status, 61);
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), old);
}

TEST(WindowsFileSystem, AFileWithSeveralNamesIsRewrittenInPlaceUnderAllOfThem) {
  ProgramRun run;
  ASSERT_TRUE(CreateHardLinkW(ToWide(run.folder.Path() + "\\other.cfg").c_str(),
                              ToWide(run.folder.Path() + "\\VCRAFT.CFG").c_str(), nullptr));
  ASSERT_TRUE(run.files.Replace("VCRAFT.CFG", kNew));
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), kNew);
  EXPECT_EQ(run.folder.Read("other.cfg"), kNew);
  EXPECT_EQ(run.files.swaps, 0);
}

TEST(WindowsFileSystem, AFileOpenInAnotherProgramWithoutDeleteSharingIsSavedInPlace) {
  ProgramRun run;
  HANDLE other = CreateFileW(ToWide(run.folder.Path() + "\\VCRAFT.CFG").c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  const pc::FileStatus status = run.files.Replace("VCRAFT.CFG", kNew);
  CloseHandle(other);
  EXPECT_TRUE(status) << status.reason;
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), kNew);
  EXPECT_EQ(run.folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
}

TEST(WindowsFileSystem, TheOldFilesAttributesAreKept) {
  ProgramRun run;
  const std::wstring path = ToWide(run.folder.Path() + "\\VCRAFT.CFG");
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  if ((GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN) == 0) {
    GTEST_SKIP() << "this file system keeps no hidden attribute";
  }
  if (UnderWine()) GTEST_SKIP() << "Wine's ReplaceFileW does not carry the old file's attributes over";
  ASSERT_TRUE(run.files.Replace("VCRAFT.CFG", kNew));
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), kNew);
  EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST(WindowsFileSystem, AFolderDeeperThanMaxPathWorksAndIsNamedInMessages) {
  testing_support::TempFolder top;
  std::wstring deep = L"\\\\?\\" + WidePath(top);
  std::string shown = top.Path();
  for (int i = 0; i < 5; ++i) {
    const std::wstring part = L"J\u00FCrgen-" + std::wstring(60, static_cast<wchar_t>(L'a' + i));
    deep.append(L"\\").append(part);
    shown.append("\\").append(host::win32::ToUtf8(part));
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << GetLastError();
  }
  ASSERT_GT(shown.size(), static_cast<std::size_t>(MAX_PATH));
  {
    FaultyFileSystem files(ToWide(shown));
    EXPECT_EQ(files.Folder(), shown);
    EXPECT_EQ(testing_support::FoundEntry(files, "VCRAFT.CFG"), std::nullopt);
    ASSERT_TRUE(files.Replace("VCRAFT.CFG", kNew));
    ASSERT_TRUE(files.Replace("VCRAFT.CFG", kOld));
    std::unique_ptr<pc::InputFile> file;
    ASSERT_TRUE(files.Open(*testing_support::FoundEntry(files, "vcraft.cfg"), file));
    char buffer[64] = {};
    std::size_t count = 0;
    EXPECT_TRUE(file->Read(buffer, sizeof buffer, count));
    EXPECT_EQ(count, std::strlen(kOld));
    EXPECT_EQ(std::string(buffer), kOld);
  }
  // Emptied, so that the scratch folder can go.
  for (int i = 0; i < 6; ++i) {
    DeleteFileW((deep + L"\\VCRAFT.CFG").c_str());
    RemoveDirectoryW(deep.c_str());
    deep = deep.substr(0, deep.rfind(L'\\'));
  }
}

TEST(WindowsFileSystem, AFolderThatCannotBeUsedSaysWhy) {
  testing_support::TempFolder folder;
  folder.Write("file", "");
  const struct {
    std::string path;
    const char* why;
  } cases[] = {{folder.Path() + "\\missing", "No such file or directory"},
               {folder.Path() + "\\file", "Not a directory"}};
  for (const auto& c : cases) {
    try {
      FaultyFileSystem files(ToWide(c.path));
      ADD_FAILURE() << c.path;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), c.path + ": " + c.why);
    }
  }
}

}  // namespace
