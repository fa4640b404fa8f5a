#pragma once
// Turns the bytes a terminal sends into keys and clicks, with our own table
// of the function-key sequences of common terminals, so that F1, F3 and F10
// work in every modifier state whatever terminfo says. Unknown sequences are
// dropped whole, however long; no byte reaches the program as a control
// sequence. A bracketed paste is text: nothing inside it is a key, and it
// ends at its end mark or at the terminal's answer to a question asked once
// it had gone quiet. The terminal's answers (device attributes, the cursor's
// place, the cursor's style) are never keys nor text.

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
  // key and a sequence cut short is dropped. An open paste goes on: a pause
  // is no end of it over a bursty link.
  void Timeout(std::vector<pc::Event>& out);
  // Timeout would change something.
  bool Pending() const;
  // What waits could be the start of an answer (ESC, CSI ?, CSI row ;, a
  // DCS answer's head): while one is due, it is worth waiting for the rest.
  bool PendingMayBeAnswer() const;

  // A paste is open: its end mark has not come.
  bool PasteOpen() const;
  // The terminal was asked a question after the open paste went quiet: the
  // next answer comes after everything it sent before, so an answer with no
  // end mark before it ends the paste.
  void AskedInPaste() { paste_asked_ = true; }
  bool PasteAsked() const { return paste_asked_; }
  // Ends an open paste whose end mark will not come (no answer came within
  // the bound); what comes next is keys again.
  void EndPaste();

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
  // A cursor report is taken only while one is expected, and one cut short
  // by a quiet moment is then dropped to its end. Unasked, CSI R and
  // CSI 1 ; m R are F3 (with modifiers), and any other form ending in R is
  // dropped: nothing else acts on the program.
  void ExpectReport(bool expect) { expect_report_ = expect; }
  // The last cursor report that came since the last call.
  std::optional<CursorReport> TakeReport() {
    std::optional<CursorReport> report;
    report.swap(report_);
    return report;
  }
  // The cursor style the terminal reported (DCS 1 $ r N SP q ST): N, as it
  // came (it may be empty), since the last call.
  std::optional<std::string> TakeCursorStyle() {
    std::optional<std::string> style;
    style.swap(cursor_style_);
    return style;
  }

 private:
  enum class Mode {
    Keys,
    Discard,    // the rest of a sequence too long to be any key
    Paste,      // inside CSI 200 ~ ... CSI 201 ~
    PasteRest,  // inside a paste past kPasteLimit
    DcsRest,    // the rest of a DCS answer too long to be a cursor style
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
    // A cursor report's form that nobody asked for: nothing, in a paste too.
    bool unasked_report = false;
    std::optional<std::string> cursor_style{};  // the terminal's cursor style
  };
  Decoded DecodeOne(std::string_view s) const;
  static Decoded DecodeText(std::string_view s);
  Decoded DecodeEscape(std::string_view s) const;
  static Decoded DecodeDcs(std::string_view s);
  static Decoded DecodeSs3(std::string_view s, std::size_t start);
  Decoded DecodeCsi(std::string_view s, std::size_t start) const;
  static Decoded DecodeX10Mouse(std::string_view s, std::size_t start);
  static Decoded DecodeSgrMouse(std::string_view parameters, char final, std::size_t used);
  Decoded DecodePasted(std::string_view s);
  // The answer counted: it ends an open paste that was asked after.
  void CountAnswer();
  // A sequence cut short by a quiet moment: an answer's rest is dropped too.
  void CutShort();
  std::optional<pc::Key> FunctionKey(int number, char final) const;

  bool rxvt_;
  std::string pending_;
  int answers_ = 0;
  bool expect_report_ = false;
  std::optional<CursorReport> report_;
  std::optional<std::string> cursor_style_;
  bool paste_asked_ = false;
  Mode mode_ = Mode::Keys;
  Mode after_discard_ = Mode::Keys;  // a paste goes on after a sequence dropped inside it
  bool discarding_answer_ = false;   // the sequence dropped is an answer, which counts at its end
  bool answer_cut_ = false;          // an answer cut short by a quiet moment, and nothing since
  std::size_t paste_steps_ = 0;
  bool after_cr_ = false;  // in a paste, the LF of a CR LF is the same line end
};

}  // namespace host::terminal
