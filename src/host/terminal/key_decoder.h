#pragma once
// Turns the bytes a terminal sends into keys and clicks, with our own table
// of the function-key sequences of common terminals, so that F1, F3 and F10
// work in every modifier state whatever terminfo says. Unknown sequences are
// dropped whole, however long; no byte reaches the program as a control
// sequence. A bracketed paste is text: nothing inside it is a key. The
// terminal's answers to a device-attributes request and to a request for the
// cursor's place are never keys nor text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/backend.h"
#include "pc/key.h"

namespace host::terminal {

// Where the terminal's cursor stands, as it answers CSI 6 n: CSI row ; column R, 1-based.
struct CursorReport {
  int row = 0, column = 0;
  friend bool operator==(const CursorReport&, const CursorReport&) = default;
};

class KeyDecoder {
 public:
  // `rxvt`: the terminal is rxvt or urxvt, whose CSI 23 ~ is Shift-F1 rather
  // than F11.
  explicit KeyDecoder(bool rxvt = false) : rxvt_(rxvt) {}

  // Decodes what it can into key and click events; an incomplete sequence
  // waits for more bytes.
  void Feed(std::string_view bytes, std::vector<pc::Event>& out);
  // Ends what waits after the terminal has been quiet: a lone Esc is the Esc
  // key, a sequence cut short is dropped, and an open paste ends (the rest of
  // one that went past what the keyboard buffer holds is dropped).
  void Timeout(std::vector<pc::Event>& out);
  // Timeout would change something.
  bool Pending() const;

  // As many steps of one paste as the keyboard buffer holds keys are text;
  // the rest of it is dropped up to its end mark.
  static constexpr std::size_t kPasteLimit = pc::kKeyboardBufferKeys;
  // How many answers to a device-attributes request (CSI ? ... c) came since
  // the last call. They are taken out of the keys, never typed.
  int TakeAnswers() {
    const int answers = answers_;
    answers_ = 0;
    return answers;
  }
  // A cursor report in row 1 has the form of F3 with modifiers (CSI 1 ; 2 R
  // is Shift-F3): it is taken for a report only while one is expected, and
  // one cut short by a quiet moment is then dropped to its end. A report in
  // any other row is one at every moment.
  void ExpectReport(bool expect) { expect_report_ = expect; }
  // The last cursor report that came since the last call.
  std::optional<CursorReport> TakeReport() {
    std::optional<CursorReport> report;
    report.swap(report_);
    return report;
  }

 private:
  enum class Mode {
    Keys,
    Discard,    // the rest of a sequence too long to be any key
    Paste,      // inside CSI 200 ~ ... CSI 201 ~
    PasteRest,  // inside a paste past kPasteLimit
  };
  // What one decoding step took from the front of the bytes: `used` bytes
  // (0: not enough bytes yet), the event they stand for, if any, and the mode
  // they lead to, if they change it.
  struct Decoded {
    std::size_t used = 0;
    std::optional<pc::Event> event;
    std::optional<Mode> then;
    // The terminal's answer to a device-attributes request; with `then`
    // Discard, its rest is to be dropped.
    bool answer = false;
    std::optional<CursorReport> report{};  // the terminal's cursor report
  };
  Decoded DecodeOne(std::string_view s) const;
  static Decoded DecodeText(std::string_view s);
  Decoded DecodeEscape(std::string_view s) const;
  static Decoded DecodeSs3(std::string_view s, std::size_t start);
  Decoded DecodeCsi(std::string_view s, std::size_t start) const;
  static Decoded DecodeX10Mouse(std::string_view s, std::size_t start);
  static Decoded DecodeSgrMouse(std::string_view parameters, char final, std::size_t used);
  Decoded DecodePasted(std::string_view s);
  std::optional<pc::Key> FunctionKey(int number, char final) const;

  bool rxvt_;
  std::string pending_;
  int answers_ = 0;
  bool expect_report_ = false;
  std::optional<CursorReport> report_;
  Mode mode_ = Mode::Keys;
  Mode after_discard_ = Mode::Keys;  // a paste goes on after a sequence dropped inside it
  bool discarding_answer_ = false;   // the sequence dropped is an answer, which counts at its end
  bool answer_cut_ = false;          // an answer cut short by a quiet moment, and nothing since
  std::size_t paste_steps_ = 0;
  bool after_cr_ = false;  // in a paste, the LF of a CR LF is the same line end
};

}  // namespace host::terminal
