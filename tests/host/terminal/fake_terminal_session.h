#pragma once
// The terminal taken and handed back, as far as a test looks: whether it was
// opened and closed, and the modes last protected.

#include <string>

#include "host/terminal/terminal_session.h"

namespace testing_support {

class FakeTerminalSession : public host::terminal::TerminalSession {
 public:
  bool opened = false, closed = false;
  std::string protected_hand_back, protected_after, protected_off, protected_on;

  void Open() override { opened = true; }
  bool Opened() const override { return opened; }
  void HoldSignals(bool) override {}
  void ReleaseSignals() override {}
  void ProtectModes(std::string_view hand_back, std::string_view after, std::string_view off,
                    std::string_view on) override {
    protected_hand_back = hand_back;
    protected_after = after;
    protected_off = off;
    protected_on = on;
  }
  void RemoveHandlers() override {}
  void Close() override { closed = true; }
};

}  // namespace testing_support
