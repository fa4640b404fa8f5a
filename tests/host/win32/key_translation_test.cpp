#include "host/win32/key_translation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::win32::TranslateKeyEvent;
using pc::Key;
using Code = Key::Code;

KEY_EVENT_RECORD Event(WORD virtual_key, wchar_t character, DWORD state = 0, bool down = true, WORD repeats = 1) {
  KEY_EVENT_RECORD event{};
  event.bKeyDown = down ? TRUE : FALSE;
  event.wRepeatCount = repeats;
  event.wVirtualKeyCode = virtual_key;
  event.uChar.UnicodeChar = character;
  event.dwControlKeyState = state;
  return event;
}

std::vector<Key> Keys(const KEY_EVENT_RECORD& event) {
  std::vector<Key> keys;
  TranslateKeyEvent(event, keys);
  return keys;
}

TEST(KeyTranslation, FunctionKeysInEveryModifierState) {
  constexpr DWORD kStates[] = {0,
                               SHIFT_PRESSED,
                               LEFT_CTRL_PRESSED,
                               RIGHT_CTRL_PRESSED,
                               LEFT_ALT_PRESSED,
                               RIGHT_ALT_PRESSED,
                               SHIFT_PRESSED | LEFT_CTRL_PRESSED | LEFT_ALT_PRESSED,
                               NUMLOCK_ON | CAPSLOCK_ON | ENHANCED_KEY};
  const struct {
    WORD key;
    Code code;
  } keys[] = {{VK_F1, Code::F1}, {VK_F3, Code::F3}, {VK_F10, Code::F10}};
  for (const auto& k : keys) {
    for (const DWORD state : kStates) {
      EXPECT_EQ(Keys(Event(k.key, 0, state)), std::vector<Key>{Key::Of(k.code)}) << k.key << " in state " << state;
      EXPECT_TRUE(Keys(Event(k.key, 0, state, false)).empty()) << "a release is no key";
    }
  }
}

TEST(KeyTranslation, TypingAndEditingKeys) {
  const struct {
    const char* what;
    KEY_EVENT_RECORD event;
    std::vector<Key> keys;
  } cases[] = {
      {"a letter", Event('A', L'a'), {Key::Character('a')}},
      {"a digit on the keypad", Event(VK_NUMPAD7, L'7', NUMLOCK_ON), {Key::Character('7')}},
      {"a comma", Event(VK_OEM_COMMA, L','), {Key::Character(',')}},
      {"a held key", Event('5', L'5', 0, true, 3), {Key::Character('5'), Key::Character('5'), Key::Character('5')}},
      {"an accented letter (Wine sends no key code)", Event(0, L'\u00E9'), {Key::Character(0x82)}},
      {"a block glyph", Event(0, L'\u2588'), {Key::Character(0xDB)}},
      {"a letter with AltGr", Event('Q', L'@', LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED), {Key::Character('@')}},
      {"Alt and digits on the keypad", Event(VK_MENU, L'\u00E9', 0, false), {Key::Character(0x82)}},
      {"Enter", Event(VK_RETURN, L'\r'), {Key::Of(Code::Enter)}},
      {"keypad Enter", Event(VK_RETURN, L'\r', ENHANCED_KEY), {Key::Of(Code::Enter)}},
      {"Backspace", Event(VK_BACK, 8), {Key::Of(Code::Backspace)}},
      {"Ctrl-Backspace", Event(VK_BACK, 0x7F, LEFT_CTRL_PRESSED), {Key::Of(Code::Backspace)}},
      {"Left", Event(VK_LEFT, 0, ENHANCED_KEY), {Key::Of(Code::Left)}},
      {"Left on the keypad", Event(VK_LEFT, 0), {Key::Of(Code::Left)}},
      {"Esc as Windows sends it", Event(VK_ESCAPE, 27), {Key::Of(Code::Escape)}},
      {"Esc as Wine sends it", Event(VK_ESCAPE, 0), {Key::Of(Code::Escape)}},
      {"Ctrl-[", Event(VK_OEM_4, 27, LEFT_CTRL_PRESSED), {Key::Of(Code::Escape)}},
  };
  for (const auto& c : cases) EXPECT_EQ(Keys(c.event), c.keys) << c.what;
}

TEST(KeyTranslation, KeysThatTypeNothing) {
  const struct {
    const char* what;
    KEY_EVENT_RECORD event;
  } cases[] = {
      {"a release", Event('A', L'a', 0, false)},
      {"Shift alone", Event(VK_SHIFT, 0, SHIFT_PRESSED)},
      {"Alt alone", Event(VK_MENU, 0, LEFT_ALT_PRESSED)},
      {"Alt with a letter", Event('A', L'a', LEFT_ALT_PRESSED)},
      {"Tab", Event(VK_TAB, L'\t')},
      {"Ctrl with a letter", Event('Z', 26, LEFT_CTRL_PRESSED)},
      {"F2", Event(VK_F2, 0)},
      {"Right", Event(VK_RIGHT, 0)},
      {"a character with no glyph of the PC", Event(0, L'\u20AC')},
      {"half of a surrogate pair", Event(0, static_cast<wchar_t>(0xD83D))},
  };
  for (const auto& c : cases) EXPECT_TRUE(Keys(c.event).empty()) << c.what;
}

}  // namespace
