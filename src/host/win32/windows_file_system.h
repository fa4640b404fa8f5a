#pragma once
// The folder of the configuration file on a Windows file system. Paths are
// used in their long form (\\?\), so a folder of any depth works; names are
// matched without regard to case, as Windows itself matches them.

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/win32/file_handle.h"
#include "host/win32/file_lock.h"
#include "host/win32/win32_errors.h"
#include "pc/file_system.h"

namespace host::win32 {

class WindowsFileSystem : public pc::FileSystem {
 public:
  // Opens the folder `path` and holds it open, so that it stays where it is
  // while the program runs; pc::FolderUnusable, saying why, when that fails.
  explicit WindowsFileSystem(const std::wstring& path);
  ~WindowsFileSystem() override;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

  std::string Folder() const override { return shown_; }
  pc::FileStatus Find(std::string_view name, std::optional<std::string>& found) override;
  pc::FileStatus Open(const std::string& name, std::unique_ptr<pc::InputFile>& file) override;
  pc::FileStatus Replace(const std::string& name, std::string_view contents) override;
  std::string OutOfMemoryReason() const override { return ReasonOf(ERROR_NOT_ENOUGH_MEMORY); }

  // As on Unix: the old contents of a file rewritten in place are kept in
  // memory, so a larger file is not rewritten in place.
  static constexpr std::size_t kInPlaceLimit = 16 * 1024 * 1024;
  // How long a read or a save waits for another program's lock on the
  // file, or its handle that shares nothing.
  static constexpr std::chrono::milliseconds kLockWait{5000};

 protected:
  std::chrono::milliseconds lock_wait_ = kLockWait;

  // The steps that change the disk, one call each, so that tests can make
  // any of them fail. Each returns 0 or a Win32 error code.
  virtual DWORD CreateTemporary(const std::wstring& path, HANDLE& file);
  virtual DWORD WriteAll(HANDLE file, std::string_view data, std::uint64_t offset, std::size_t& written);
  virtual DWORD Flush(HANDLE file);
  virtual DWORD Truncate(HANDLE file, std::uint64_t length);
  // ReplaceFileW: `temporary` becomes `target`, which keeps its security,
  // attributes and streams; the old file is at `backup` meanwhile.
  virtual DWORD Swap(const std::wstring& target, const std::wstring& temporary, const std::wstring& backup);
  virtual DWORD Move(const std::wstring& from, const std::wstring& to);
  virtual std::wstring TemporaryName(const std::wstring& name);

 private:
  // The file a name ends up at once links are followed.
  struct Target {
    std::wstring path;    // long form
    std::wstring folder;  // the folder that holds it
    std::wstring name;
    bool exists = false;
    BY_HANDLE_FILE_INFORMATION info{};
    // The old file, held with the save's lock: a rewrite in place writes
    // through it, as the lock keeps every other handle out.
    Handle locked;
    bool writable = false;  // `locked` may write
  };
  // The steps of the save policy (host/save/save_policy.h): a new file that takes
  // the old one's place by ReplaceFileW, and the old file rewritten in place.
  class RenameSave;
  class InPlaceRewrite;
  pc::FileStatus Resolve(const std::wstring& name, Target& target) const;
  // Opens the old file and takes the save's lock, and makes sure it is still
  // the file of that name: 0, a Win32 error code, ERROR_LOCK_VIOLATION when
  // another program held it until the deadline, ERROR_RETRY when another
  // file took the name meanwhile.
  DWORD LockTarget(Target& target, Deadline deadline) const;

  // The folder in long form: \\?\C:\... or \\?\UNC\server\share\...
  std::wstring root_;
  std::string shown_;
  HANDLE folder_ = INVALID_HANDLE_VALUE;
};

// A name of one entry, with nothing that Windows would read as a pattern, a
// stream or another folder.
bool IsPlainName(std::wstring_view name);

// A name that Windows takes for a device in every folder: CON, PRN, AUX, NUL,
// COM1-9, LPT1-9 and CONIN$, CONOUT$, with or without an extension.
bool IsDeviceName(std::wstring_view name);

}  // namespace host::win32
