#pragma once
// The tests' machine of the host being built, for the tests that both builds
// run: the POSIX one, or the Windows one in the Windows build.

#ifdef _WIN32
#include "host/win32/support/win32_test_machine.h"
#else
#include "support/posix_test_machine.h"
#endif
