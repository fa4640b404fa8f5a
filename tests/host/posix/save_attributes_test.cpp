// What a save keeps besides the bytes: extended attributes and the access
// list, kept by rewriting in place where they cannot be copied.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/posix/posix_file_system.h"
#include "host/posix/rename_save.h"
#include "support/posix_files.h"
#include "support/posix_test_machine.h"

namespace host::posix {
namespace {

using testing_support::AsNobody;
using testing_support::FaultyFileSystem;
using testing_support::kNobody;
using testing_support::StatOf;
using testing_support::TempFolder;

// The file's access list as getfacl shows it, or empty when it cannot be read.
std::string AccessList(const std::string& path) {
  std::string text;
  if (FILE* out = ::popen(("getfacl -cn '" + path + "' 2>/dev/null").c_str(), "r")) {
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
    ::pclose(out);
  }
  return text;
}

std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(n));
}

// Skips the test where the temporary folder's file system or tools cannot.
#define SKIP_WITHOUT_ATTRIBUTES(folder)                                                                   \
  do {                                                                                                    \
    (folder).Write("probe", "");                                                                          \
    const std::string probe = (folder).Path() + "/probe";                                                 \
    if (::setxattr(probe.c_str(), "user.probe", "1", 1, 0) != 0) GTEST_SKIP() << "no user.* attributes here"; \
    if (std::system(("setfacl -m u:1000:r '" + probe + "' 2>/dev/null").c_str()) != 0) {                    \
      GTEST_SKIP() << "no access lists here, or no setfacl (package acl)";                                \
    }                                                                                                     \
    ::unlink(probe.c_str());                                                                              \
  } while (0)

TEST(SaveAttributes, ASaveKeepsExtendedAttributesAndTheAccessListAsTheyWere) {
  struct Case {
    const char* what;
    const char* file_acl;    // setfacl -m on the file, or null
    const char* folder_acl;  // setfacl -d -m on the folder, or null
  };
  const Case cases[] = {
      // The mask shows as the group bits: chmod with them must not widen group::r--.
      {"a named user and a mask wider than the group", "u:1000:rw,g::r,m::rw", nullptr},
      {"a named group, the folder with a default list too", "g:65534:rw,m::rw", "u:1000:rwx"},
      // A new file would take the folder's default list, which the old one had not.
      {"no list, but the folder has a default one", nullptr, "u:1000:rwx"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    SKIP_WITHOUT_ATTRIBUTES(folder);
    folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    const std::string path = folder.Path() + "/VCRAFT.CFG";
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    if (c.file_acl) {
      ASSERT_EQ(std::system(("setfacl -m " + std::string(c.file_acl) + " '" + path + "'").c_str()), 0);
    }
    if (c.folder_acl) {
      ASSERT_EQ(std::system(("setfacl -d -m " + std::string(c.folder_acl) + " '" + folder.Path() + "'").c_str()), 0);
    }
    ASSERT_EQ(::setxattr(path.c_str(), "user.vcraft", "kept", 4, 0), 0);
    const std::string acl = AccessList(path);
    const mode_t mode = StatOf(path).st_mode;
    const ino_t inode = StatOf(path).st_ino;
    PosixFileSystem files(folder.Path());
    ASSERT_TRUE(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n")) << c.what;
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n");
    // With no attribute API the file keeps them by being rewritten in place.
    if (kReplacesWithNewFile) {
      EXPECT_NE(StatOf(path).st_ino, inode) << c.what << ": the copying way was not taken";
    } else {
      EXPECT_EQ(StatOf(path).st_ino, inode) << c.what << ": not rewritten in place";
    }
    EXPECT_EQ(AccessList(path), acl) << c.what;
    EXPECT_EQ(StatOf(path).st_mode, mode) << c.what;
    EXPECT_EQ(Attribute(path, "user.vcraft"), "kept") << c.what;
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
  }
}

TEST(SaveAttributes, WhereAnAttributeCannotBeCopiedTheFileIsRewrittenInPlace) {
  TempFolder folder;
  SKIP_WITHOUT_ATTRIBUTES(folder);
  folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  const std::string path = folder.Path() + "/VCRAFT.CFG";
  ASSERT_EQ(::setxattr(path.c_str(), "user.vcraft", "kept", 4, 0), 0);
  const ino_t inode = StatOf(path).st_ino;
  FaultyFileSystem files(folder.Path());
  files.fail_attribute = ENOTSUP;  // a file system that takes fewer attributes than the old file has
  ASSERT_TRUE(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n"));
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n");
  EXPECT_EQ(StatOf(path).st_ino, inode);
  EXPECT_EQ(Attribute(path, "user.vcraft"), "kept");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});

  // For real: a security.* attribute that only an administrator may set.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set a security.* attribute and act as another user";
  if (::setxattr(path.c_str(), "security.vcraft", "label", 5, 0) != 0) GTEST_SKIP() << "no security.* attributes here";
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown(folder.Path().c_str(), kNobody, kNobody), 0);
  EXPECT_TRUE(AsNobody([&] {
    PosixFileSystem mine(folder.Path());
    return static_cast<bool>(mine.Replace("VCRAFT.CFG", "7,1,15,1,14,1\r\n"));
  }));
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
  EXPECT_EQ(StatOf(path).st_ino, inode);
  EXPECT_EQ(Attribute(path, "security.vcraft"), "label");
  EXPECT_EQ(Attribute(path, "user.vcraft"), "kept");
}

}  // namespace
}  // namespace host::posix
