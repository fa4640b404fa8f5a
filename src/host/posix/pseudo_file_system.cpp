#include "host/posix/pseudo_file_system.h"

#include "host/posix/posix_features.h"

#if VCRAFT_HAVE_STATFS_F_TYPE
#include <linux/magic.h>
#include <sys/statfs.h>
#elif VCRAFT_HAVE_STATFS_F_FSTYPENAME
#include <sys/param.h>
#include <sys/mount.h>
#elif VCRAFT_HAVE_STATVFS_F_FSTYPENAME
#include <sys/statvfs.h>
#endif

#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace host::posix {

namespace {

// The BSDs' and macOS's file systems of the kernel's own, by the name
// statfs gives them.
[[maybe_unused]] bool IsPseudoName(const char* name) {
  for (const char* pseudo : {"procfs", "linprocfs", "linsysfs", "devfs", "fdescfs", "kernfs", "ptyfs", "mqueuefs"}) {
    if (std::strcmp(name, pseudo) == 0) return true;
  }
  return false;
}

}  // namespace

int CheckPseudoFileSystem(int fd, bool& pseudo) {
  pseudo = false;
#if VCRAFT_HAVE_STATFS_F_TYPE
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return errno;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case USBDEVICE_SUPER_MAGIC:
    case 0x62656570:  // configfs
    case 0x65735543:  // fusectl
      pseudo = true;
      break;
    default:
      break;
  }
  return 0;
#elif VCRAFT_HAVE_STATFS_F_FSTYPENAME
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return errno;
  pseudo = IsPseudoName(fs.f_fstypename);
  return 0;
#elif VCRAFT_HAVE_STATVFS_F_FSTYPENAME
  struct statvfs fs {};
  if (::fstatvfs(fd, &fs) != 0) return errno;
  pseudo = IsPseudoName(fs.f_fstypename);
  return 0;
#else
  // No way to tell: nothing is refused for it.
  (void)fd;
  return 0;
#endif
}

}  // namespace host::posix
