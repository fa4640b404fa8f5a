#pragma once
// The tests' machine on Windows: the same fresh headless PC as on Unix, with
// its scratch folder on the Windows file system and a file layer whose steps
// can be made to fail. tests/support/test_machine.h names it in the Windows
// build.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/win32/wide_text.h"
#include "host/win32/windows_file_system.h"
#include "support/fault_policy.h"
#include "support/printers.h"
#include "support/scripted_machine.h"

namespace testing_support {

inline std::wstring WidePath(const TempFolder& folder) { return host::win32::ToWide(folder.Path()); }

// Makes chosen steps of the file layer fail with a Win32 error code.
class FaultyFileSystem : public host::win32::WindowsFileSystem, public FaultPolicy<DWORD> {
 public:
  using WindowsFileSystem::WindowsFileSystem;
  explicit FaultyFileSystem(const std::string& folder) : WindowsFileSystem(host::win32::ToWide(folder)) {}
  // How long a read or a save waits for another's lock here.
  void SetLockWait(std::chrono::milliseconds wait) { lock_wait_ = wait; }
  DWORD fail_create = 0, fail_write = 0, fail_flush = 0, fail_truncate = 0, fail_swap = 0, fail_move = 0;
  int swaps = 0, moves = 0;        // how often each way of putting the new file in place ran

 protected:
  DWORD CreateTemporary(const std::wstring& path, HANDLE& file) override;
  DWORD WriteAll(HANDLE file, std::string_view data, std::uint64_t offset, std::size_t& written) override;
  DWORD Flush(HANDLE file) override;
  DWORD Truncate(HANDLE file, std::uint64_t length) override;
  DWORD Swap(const std::wstring& target, const std::wstring& temporary, const std::wstring& backup) override;
  DWORD Move(const std::wstring& from, const std::wstring& to) override;
};

using TestMachine = MachineWithFolder<FaultyFileSystem>;

using ProgramRun = BasicProgramRun<TestMachine>;

}  // namespace testing_support
