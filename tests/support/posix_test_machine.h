#pragma once
// A fresh headless PC for each test: scripted keys, a fake clock, a scratch
// folder for the configuration file, and the program on top.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/posix/posix_file_system.h"
#include "support/fault_policy.h"
#include "support/printers.h"
#include "support/scripted_machine.h"

namespace testing_support {

// A character device node in `folder`, so that no test aims a write at the
// machine's /dev; false where nodes cannot be made (not root, or no
// CAP_MKNOD in a container).
bool MakeDevice(const TempFolder& folder, const std::string& name, unsigned major, unsigned minor);

// The names in `folder`, sorted, "." and ".." left out; for a folder that is
// no TempFolder's (one seen inside a private mount).
std::vector<std::string> EntriesOf(const std::string& folder);

// Makes chosen steps of the file layer fail with an errno value.
class FaultyFileSystem : public host::posix::PosixFileSystem, public FaultPolicy<int> {
 public:
  using PosixFileSystem::PosixFileSystem;
  int fail_link = 0;  // naming an unnamed file
  int fail_read = 0, fail_create = 0, fail_write = 0, fail_flush = 0, fail_chown = 0, fail_rename = 0,
      fail_truncate = 0, fail_sync = 0;
  int fail_attribute = 0;          // setting an extended attribute on the new file
  // The lookup of an entry by name fails with this errno: of `fail_lookup_of`
  // only, or of every name where that is empty.
  int fail_lookup = 0;
  std::string fail_lookup_of;
  bool pseudo_file_system = false;  // as if every file were one of the kernel's own (proc, sysfs)
  // The file-system check failing with this errno: on every descriptor, or
  // (as FreeBSD's may) only on those that only look (O_PATH).
  int fail_statfs = 0;
  int fail_reopen = 0;  // opening the old file for writing
  bool fail_statfs_only_looking = false;
  bool no_unnamed_files = false;   // as on a file system without O_TMPFILE
  std::vector<std::string> temporary_names;  // handed out first, in order
  // A read of the file that fails with this errno once `fail_reading_after`
  // bytes have come: a disk that fails part-way through the file.
  int fail_reading = 0;
  std::size_t fail_reading_after = 0;

  pc::FileStatus Open(const std::string& name, std::unique_ptr<pc::InputFile>& file) override;

  void LockWait(std::chrono::milliseconds wait) { lock_wait_ = wait; }
  void UseLocks(const host::posix::LockCalls& calls) { lock_calls_ = &calls; }
  void UseLockClock(host::save::RetryClock& clock) { lock_clock_ = &clock; }
  void InMemoryBackup(std::size_t size) { in_memory_backup_ = size; }

 protected:
  int OpenForReading(int dir, const std::string& name, int& fd) override;
  int ReopenForWriting(int path, int dir, const std::string& name, const struct stat& st, int& fd) override;
  int LookUp(int dir, const std::string& name, struct stat& st, bool follow) override;
  int CreateTemporary(int dir, const std::string& name, mode_t mode, int& fd, std::string& temporary) override;
  int CreateUnderName(int dir, const std::string& name, mode_t mode, int& fd, bool& unnamed) override;
  std::string TemporaryName(const std::string& name) override;
  int LinkTemporary(int fd, int dir, const std::string& name, std::string& temporary) override;
  int WriteAll(int fd, std::string_view data, off_t offset, std::size_t& written) override;
  int Flush(int fd) override;
  int ChangeOwner(int fd, uid_t owner, gid_t group) override;
  int SetAttribute(int fd, const std::string& name, const std::string* value) override;
  int CheckFileSystem(int fd, bool& pseudo) override;
  int RenameOver(int dir, const std::string& from, const std::string& to) override;
  int Truncate(int fd, off_t length) override;
  int SyncFolder(int dir) override;
};

using TestMachine = MachineWithFolder<FaultyFileSystem>;

using ProgramRun = BasicProgramRun<TestMachine>;

}  // namespace testing_support
