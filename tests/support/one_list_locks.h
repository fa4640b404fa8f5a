#pragma once
// The lock calls of a kernel that keeps flocks and fcntl record locks in
// one list per file (macOS, the BSDs), modelled over Linux's two lists: the
// two kinds refuse each other whenever their owners differ, which they
// always do (an open file for a flock, the process or another open file for
// a record lock), even on one descriptor. Other programs' real locks of
// either kind refuse both calls, as there.

#include "host/posix/file_lock.h"

namespace testing_support {

extern const host::posix::LockCalls kOneListLocks;

}  // namespace testing_support
