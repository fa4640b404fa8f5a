// Whose links a save follows and which files it may write: links of the
// user or root only, a read-only file left alone unless root saves it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/posix/posix_file_system.h"
#include "support/posix_files.h"
#include "support/posix_test_machine.h"

namespace host::posix {
namespace {

using testing_support::AsNobody;
using testing_support::kNobody;
using testing_support::kOtherUser;
using testing_support::kNewRecord;
using testing_support::kOldRecord;
using testing_support::OldFile;
using testing_support::ReadAll;
using testing_support::StatOf;
using testing_support::TempFolder;

// Gives a link to another user, as root may: the owner of a link is what
// decides whether a save may follow it.
void OwnLink(const std::string& path, uid_t owner) { ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path; }

// Each row lays out its links in a new folder, then the same record is read and saved through
// VCRAFT.CFG. The rows differ in which link belongs to another user, and a refusal has to name
// that very link, even when the save started from a different one. The last row gives no link
// away, so its links stay root's, the user the test runs as, and the save goes through.
TEST(SaveRights, ASaveFollowsOnlyLinksOfTheUserOrRootOnEveryHop) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links to other users";
  struct Case {
    const char* what;
    std::function<void(const std::string& top)> make;  // VCRAFT.CFG leads to real.cfg
    const char* refused;                               // the link named, or null when saved
  };
  const Case cases[] = {
      {"the file's own link",
       [](const std::string& top) {
         ASSERT_EQ(::symlink("real.cfg", (top + "/VCRAFT.CFG").c_str()), 0);
         OwnLink(top + "/VCRAFT.CFG", kOtherUser);
       },
       "VCRAFT.CFG"},
      {"a later hop of a chain",
       [](const std::string& top) {
         ASSERT_EQ(::symlink("hop", (top + "/VCRAFT.CFG").c_str()), 0);
         // The target sub/../real.cfg resolves only while sub exists, because the system walks
         // into sub before stepping back out. Making the link before the folder works, as symlink
         // does not look at its target.
         ASSERT_EQ(::symlink(("sub/../real.cfg"), (top + "/hop").c_str()), 0);
         ASSERT_EQ(::mkdir((top + "/sub").c_str(), 0755), 0);
         OwnLink(top + "/hop", kNobody);
       },
       "hop"},
      {"a folder on the way",
       [](const std::string& top) {
         ASSERT_EQ(::mkdir((top + "/real").c_str(), 0755), 0);
         // Moves the record one folder down, so the path runs from VCRAFT.CFG through dir to
         // real/real.cfg. VCRAFT.CFG stays root's here; the foreign link is a folder in the middle
         // of its target.
         ASSERT_EQ(::rename((top + "/real.cfg").c_str(), (top + "/real/real.cfg").c_str()), 0);
         ASSERT_EQ(::symlink("real", (top + "/dir").c_str()), 0);
         OwnLink(top + "/dir", kOtherUser);
         ASSERT_EQ(::symlink("dir/real.cfg", (top + "/VCRAFT.CFG").c_str()), 0);
       },
       "dir"},
      {"an absolute link",
       [](const std::string& top) {
         ASSERT_EQ(::symlink((top + "/real.cfg").c_str(), (top + "/VCRAFT.CFG").c_str()), 0);
         OwnLink(top + "/VCRAFT.CFG", kOtherUser);
       },
       "VCRAFT.CFG"},
      {"root's own links, absolute and relative",
       [](const std::string& top) {
         ASSERT_EQ(::symlink((top + "/hop").c_str(), (top + "/VCRAFT.CFG").c_str()), 0);
         ASSERT_EQ(::symlink("real.cfg", (top + "/hop").c_str()), 0);
       },
       nullptr},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write("real.cfg", "7,1,15,1,14,1\r\n");
    c.make(folder.Path());
    // Taken once the links stand, so that comparing at the end of the round shows a name the save
    // added or removed.
    const std::vector<std::string> before = folder.Entries();
    PosixFileSystem files(folder.Path());
    EXPECT_EQ(ReadAll(files, "VCRAFT.CFG"), "7,1,15,1,14,1\r\n") << c.what;  // reading may follow any link
    const pc::FileStatus status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
    // The null check has to come first, since a std::string cannot be built from a null pointer.
    const std::string real = c.refused && std::string(c.refused) == "dir" ? "real/real.cfg" : "real.cfg";
    if (c.refused) {
      EXPECT_EQ(status.error, pc::FileError::ForeignLink) << c.what;
      EXPECT_EQ(status.link, folder.Path() + "/" + c.refused) << c.what;
      // A search with rfind from position 0 can match only at the start, so this is a prefix test:
      // the text must begin with "user " and the owner's number, and may go on after it. The hop
      // row is the one that gives its link to kNobody.
      EXPECT_EQ(status.link_owner.rfind("user " + std::to_string(c.refused == std::string("hop") ? kNobody : kOtherUser), 0), 0u)
          << c.what << ": " << status.link_owner;
      EXPECT_EQ(folder.Read(real), "7,1,15,1,14,1\r\n") << c.what;
    } else {
      EXPECT_TRUE(status) << c.what;
      EXPECT_EQ(folder.Read(real), "1,2,3,4,5,6\r\n") << c.what;
    }
    EXPECT_EQ(folder.Entries(), before) << c.what;
    ::unlink((folder.Path() + "/real/real.cfg").c_str());
    ::rmdir((folder.Path() + "/real").c_str());
  }
}

// The saver is kNobody here, so root's link is one of a different user and must still be followed,
// while kOtherUser's must not.
TEST(SaveRights, AnotherUserFollowsTheirOwnAndRootsLinksOnly) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempFolder folder;
  // The folder and the real file both go to the saving user, which leaves the owner of the link as
  // the one thing that differs between rounds.
  ASSERT_EQ(::chown(folder.Path().c_str(), kNobody, kNobody), 0);
  folder.Write("real.cfg", "7,1,15,1,14,1\r\n");
  ASSERT_EQ(::chown((folder.Path() + "/real.cfg").c_str(), kNobody, kNobody), 0);
  // Spelled uid_t{0} because the pairs in the list must all have one type; a plain 0 would make a
  // pair of int and bool.
  for (const auto& [owner, saved] : {std::pair{kNobody, true}, std::pair{uid_t{0}, true}, std::pair{kOtherUser, false}}) {
    ::unlink((folder.Path() + "/VCRAFT.CFG").c_str());
    ASSERT_EQ(::symlink("real.cfg", (folder.Path() + "/VCRAFT.CFG").c_str()), 0);
    OwnLink(folder.Path() + "/VCRAFT.CFG", owner);
    // Puts the old record back: the rounds that save leave 1,2,3,4,5,6 behind, and the refused
    // round expects to find 7,1,15,1,14,1 untouched.
    folder.Write("real.cfg", "7,1,15,1,14,1\r\n");
    EXPECT_TRUE(AsNobody([&] {
      PosixFileSystem files(folder.Path());
      const pc::FileStatus status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
      return saved ? static_cast<bool>(status) : status.error == pc::FileError::ForeignLink;
    })) << "a link of user " << owner;
    EXPECT_EQ(folder.Read("real.cfg"), saved ? "1,2,3,4,5,6\r\n" : "7,1,15,1,14,1\r\n") << owner;
  }
}

// Here the links lie in the path of the folder itself: mine leads to cv, and cv to real.
// VCRAFT.CFG is a regular file, so a check of the file's own name alone would miss the foreign
// link.
TEST(SaveRights, AFolderReachedThroughAnotherUsersLinkIsReadButNotSavedIn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links to other users";
  TempFolder top;
  ASSERT_EQ(::mkdir((top.Path() + "/real").c_str(), 0755), 0);
  top.Write("real/VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  ASSERT_EQ(::symlink("real", (top.Path() + "/cv").c_str()), 0);
  ASSERT_EQ(::symlink("cv", (top.Path() + "/mine").c_str()), 0);
  OwnLink(top.Path() + "/cv", kOtherUser);
  {
    PosixFileSystem files(top.Path() + "/mine/");
    EXPECT_EQ(ReadAll(files, "VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
    const pc::FileStatus status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
    EXPECT_EQ(status.error, pc::FileError::ForeignLink);
    // The link reported is the second hop, not mine, which the path names and which belongs to
    // root.
    EXPECT_EQ(status.link, top.Path() + "/cv");
    EXPECT_EQ(top.Read("real/VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
  }
  // With the same layout and cv given back to root, the save succeeds, so the owner of cv alone
  // made the difference.
  OwnLink(top.Path() + "/cv", 0);
  {
    PosixFileSystem files(top.Path() + "/mine/");
    EXPECT_TRUE(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n"));
    EXPECT_EQ(top.Read("real/VCRAFT.CFG"), "1,2,3,4,5,6\r\n");
  }
  ::unlink((top.Path() + "/real/VCRAFT.CFG").c_str());
  ::rmdir((top.Path() + "/real").c_str());
}

TEST(SaveRights, AFileTheUserMayNotWriteIsLeftAloneButRootWritesIt) {
  // The owner made it read-only and meant it; root passes the check, as on
  // any Unix tool.
  for (bool hard_link : {false, true}) {
    OldFile old(kOldRecord, hard_link);
    const TempFolder& folder = old.folder;
    const std::string& path = old.path;
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    auto refused = [&] {
      PosixFileSystem files(folder.Path());
      const pc::FileStatus status = files.Replace("VCRAFT.CFG", kNewRecord);
      return status.error == pc::FileError::ReadOnly;
    };
    if (::geteuid() == 0) {
      // Replacing a file by rename needs write permission on the folder, not on the file. With the
      // folder given to kNobody such a rename would be allowed, so the refusal must come from the
      // file's own mode.
      ASSERT_EQ(::chown(folder.Path().c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
      EXPECT_TRUE(AsNobody(refused)) << hard_link;
    } else {
      EXPECT_TRUE(refused()) << hard_link;
    }
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), kOldRecord) << hard_link;
    // An unchanged inode shows that the file was not swapped for a new one with the same text.
    EXPECT_EQ(StatOf(path).st_ino, old.inode);
    EXPECT_EQ(folder.Entries().size(), hard_link ? 2u : 1u);
    if (::geteuid() == 0) {
      PosixFileSystem files(folder.Path());
      EXPECT_TRUE(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n")) << hard_link;
      EXPECT_EQ(folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n");
      // Root's save must keep the mode and the owner, whether it rewrites the file or puts a new
      // one in its place. The mask 07777 drops the file type bits from st_mode and leaves the
      // permissions to compare.
      EXPECT_EQ(StatOf(path).st_mode & 07777, 0444u);
      EXPECT_EQ(StatOf(path).st_uid, kNobody);
    }
  }
}

}  // namespace
}  // namespace host::posix
