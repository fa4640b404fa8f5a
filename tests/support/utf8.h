#pragma once

#include "text/utf8.h"

namespace testing_support {

using text::AppendUtf8;

}  // namespace testing_support
