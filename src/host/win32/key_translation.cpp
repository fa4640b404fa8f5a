#include "host/win32/key_translation.h"

#include <optional>

#include "host/cells/cp437.h"

namespace host::win32 {

namespace {

using pc::Key;
using Code = Key::Code;

constexpr DWORD kAlt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

std::optional<Key> FromCharacter(wchar_t c) {
  if (c == L'\r' || c == L'\n') return Key::Of(Code::Enter);
  if (c == 0x08 || c == 0x7F) return Key::Of(Code::Backspace);
  if (c == 0x1B) return Key::Of(Code::Escape);  // Ctrl-[
  if (c >= 0x20 && c < 0x7F) return Key::Character(static_cast<std::uint8_t>(c));
  // Other control characters (Tab, Ctrl with a letter) type nothing.
  if (c < 0x20) return std::nullopt;
  const auto code = host::cells::Cp437Code(static_cast<char32_t>(c));
  if (code && *code >= 0x80) return Key::Character(*code);
  return std::nullopt;
}

std::optional<Key> Translate(const KEY_EVENT_RECORD& event) {
  const wchar_t c = event.uChar.UnicodeChar;
  if (!event.bKeyDown) {
    // A character typed as Alt and digits on the keypad comes with the
    // release of Alt.
    if (event.wVirtualKeyCode == VK_MENU && c != 0) return FromCharacter(c);
    return std::nullopt;
  }
  switch (event.wVirtualKeyCode) {
    case VK_F1:
      return Key::Of(Code::F1);
    case VK_F3:
      return Key::Of(Code::F3);
    case VK_F10:
      return Key::Of(Code::F10);
    case VK_LEFT:
      return Key::Of(Code::Left);
    case VK_ESCAPE:
      return Key::Of(Code::Escape);
    case VK_MENU:
      return std::nullopt;
    default:
      break;
  }
  // Alt with a key is a command on the PC, not a character; AltGr (Alt with
  // Ctrl) types the characters of many keyboards.
  const DWORD state = event.dwControlKeyState;
  if ((state & kAlt) != 0 && (state & kCtrl) == 0) return std::nullopt;
  if (c == 0) return std::nullopt;
  return FromCharacter(c);
}

}  // namespace

void TranslateKeyEvent(const KEY_EVENT_RECORD& event, std::vector<pc::Key>& out) {
  const std::optional<Key> key = Translate(event);
  if (!key) return;
  // A held key comes as one event with its count; a lost count is one key.
  const int repeats = event.wRepeatCount > 0 ? event.wRepeatCount : 1;
  for (int i = 0; i < repeats; ++i) out.push_back(*key);
}

}  // namespace host::win32
