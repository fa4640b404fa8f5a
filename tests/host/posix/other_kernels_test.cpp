// Answers that other systems' kernels give where Linux's differ, put in
// through the file layer's seams: a file-system check that a descriptor
// refuses (FreeBSD's O_PATH), a link met by O_NOFOLLOW as EMLINK (FreeBSD).

#include <gtest/gtest.h>
#include <fcntl.h>

#include <cerrno>
#include <string>

#include "host/posix/path_walk.h"
#include "support/posix_test_machine.h"

namespace host::posix {
namespace {

using testing_support::FaultyFileSystem;
using testing_support::TempFolder;

constexpr const char* kOld = "7,1,15,1,14,1\r\n";
constexpr const char* kNew = "1,2,3,4,5,6\r\n";

TEST(OtherKernels, AFileSystemCheckThatCannotBeMadeIsNeverAPass) {
  const struct {
    const char* what;
    bool only_looking;  // the check refused on O_PATH descriptors alone
    bool pseudo;        // and the file system is one of the kernel's own
    pc::FileError error;
  } cases[] = {
      {"refused on every descriptor", false, false, pc::FileError::Other},
      {"refused on those that only look: asked on another", true, false, pc::FileError::None},
      {"a kernel's own, told on another descriptor", true, true, pc::FileError::NotRegular},
  };
  for (const auto& c : cases) {
    for (bool existing : {true, false}) {
      TempFolder folder;
      if (existing) folder.Write("VCRAFT.CFG", kOld);
      FaultyFileSystem files(folder.Path());
      files.fail_statfs = EBADF;
      files.fail_statfs_only_looking = c.only_looking;
      files.pseudo_file_system = c.pseudo;
      const pc::FileStatus status = files.Replace("VCRAFT.CFG", kNew);
      const std::string where = std::string(c.what) + (existing ? ", over an old file" : ", a new file");
      EXPECT_EQ(status.error, c.error) << where;
      if (c.error == pc::FileError::Other) {
        EXPECT_NE(status.reason.find("could not be checked"), std::string::npos) << where << ": " << status.reason;
      }
      if (c.error == pc::FileError::None) {
        EXPECT_EQ(folder.Read("VCRAFT.CFG"), kNew) << where;
      } else if (existing) {
        EXPECT_EQ(folder.Read("VCRAFT.CFG"), kOld) << where;
      }
      EXPECT_EQ(folder.Entries().size(), existing || c.error == pc::FileError::None ? 1u : 0u) << where;
    }
  }
}

TEST(OtherKernels, ALinkMetWithoutFollowingItIsNotARegularFileWhicheverErrorSaysSo) {
  const struct {
    int error;
    bool met_a_link;
    pc::FileError save;
  } cases[] = {
      {ELOOP, true, pc::FileError::NotRegular},   // Linux, macOS, OpenBSD
      {EMLINK, true, pc::FileError::NotRegular},  // FreeBSD
      {EACCES, false, pc::FileError::Denied},
      {ENOENT, false, pc::FileError::NotFound},
  };
  for (const auto& c : cases) {
    // The walk takes a folder that became a link on the way for a change,
    // and walks again, on these errors only.
    EXPECT_EQ(MetALink(c.error), c.met_a_link) << c.error;
    TempFolder folder;
    folder.Write("VCRAFT.CFG", kOld);
    FaultyFileSystem files(folder.Path());
    files.fail_reopen = c.error;  // a link put there after the file was looked at
    EXPECT_EQ(files.Replace("VCRAFT.CFG", kNew).error, c.save) << c.error;
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), kOld) << c.error;
    EXPECT_EQ(folder.Entries().size(), 1u) << c.error;
  }
}

}  // namespace
}  // namespace host::posix
