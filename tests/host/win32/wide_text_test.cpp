#include "host/win32/wide_text.h"

#include <gtest/gtest.h>

namespace {

using host::win32::ToUtf8;
using host::win32::ToWide;

TEST(WideText, NamesGoThereAndBackUnchanged) {
  const std::wstring names[] = {
      L"VCRAFT.CFG",
      L"C:\\Users\\J\u00FCrgen\\Lebenslauf",
      L"\u65E5\u672C",
      L"\U0001F600 smile",
      // A lone surrogate is a valid file name on Windows.
      std::wstring(L"a") + static_cast<wchar_t>(0xD800) + L"b",
      std::wstring(1, static_cast<wchar_t>(0xDC01)),
  };
  for (const std::wstring& name : names) EXPECT_EQ(ToWide(ToUtf8(name)), name);
  EXPECT_EQ(ToUtf8(L"J\u00FCrgen"), "J\xC3\xBCrgen");
  EXPECT_EQ(ToUtf8(L"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(WideText, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  EXPECT_EQ(ToWide("a\xFF" "b"), L"a\uFFFDb");
  EXPECT_EQ(ToWide("\xC3"), L"\uFFFD");             // cut short
  EXPECT_EQ(ToWide("\xC0\xAF"), L"\uFFFD\uFFFD");   // an overlong form
  EXPECT_EQ(ToWide("\xF4\x90\x80\x80"), L"\uFFFD\uFFFD\uFFFD\uFFFD");  // past U+10FFFF
}

}  // namespace
