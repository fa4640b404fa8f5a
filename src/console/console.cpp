#include "console/console.h"

#include <algorithm>
#include <new>
#include <utility>

#include "console/numbers.h"
#include "console/printable.h"

namespace console {

namespace {

constexpr int kRows = pc::kScreenRows;
constexpr int kColumns = pc::kScreenColumns;

std::uint16_t CellOffset(int row, int column) {
  return static_cast<std::uint16_t>(((row - 1) * kColumns + (column - 1)) * 2);
}

int ErrorNumberFor(pc::FileError error) {
  using pc::FileError;
  switch (error) {
    case FileError::NotFound:
      return kFileNotFound;
    case FileError::Denied:
    case FileError::ReadOnly:
    case FileError::Locked:
    case FileError::ForeignLink:
      return kPermissionDenied;
    case FileError::Full:
    case FileError::TooLarge:
      return kDiskFull;
    case FileError::Device:
      return kDeviceIoError;
    case FileError::OutOfMemory:
      return kOutOfMemory;
    case FileError::None:
    case FileError::NotRegular:
    case FileError::Other:
      break;
  }
  return kPathFileAccessError;
}

}  // namespace

void Console::Start() {
  row_ = 1;
  column_ = 1;
  attribute_ = 7;
  cursor_visible_ = false;
  traps_ = {};
  // The keyboard buffer is the keyboard's: keys typed while the program was
  // starting wait there for the first line input.
  location_ = 0;
  SyncCursor();
}

void Console::Fail(int code, std::string sentence) const {
  throw RuntimeError{code, location_, std::move(sentence)};
}

void Console::SetColors(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    Fail(kIllegalFunctionCall, "the colour pair " + std::to_string(foreground) + " on " +
                                   std::to_string(background) +
                                   " cannot be shown: foregrounds go from 0 to 31 and backgrounds from 0 to 15");
  }
  attribute_ = static_cast<std::uint8_t>(16 * (background % 8) + (foreground % 16) + (foreground >= 16 ? 128 : 0));
}

void Console::SetColors(float foreground, float background) {
  const auto fg = RoundToInteger(foreground);
  const auto bg = RoundToInteger(background);
  if (!fg || !bg) {
    Fail(kOverflow, "the colour value " + FormatNumber(fg ? background : foreground) +
                        " is too large to be used as a colour number");
  }
  SetColors(static_cast<int>(*fg), static_cast<int>(*bg));
}

void Console::Locate(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    Fail(kIllegalFunctionCall, "the cursor position " + std::to_string(row) + ", " + std::to_string(column) +
                                   " lies outside the 25 x 80 screen");
  }
  row_ = row;
  column_ = column;
  SyncCursor();
}

void Console::PutCell(int row, int column, std::uint8_t ch) {
  pc::VideoSegment& screen = machine_.ActiveSegment();
  const std::uint16_t offset = CellOffset(row, column);
  screen.Write(offset, ch);
  screen.Write(static_cast<std::uint16_t>(offset + 1), attribute_);
}

void Console::Cls() {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) PutCell(row, column, ' ');
  }
  row_ = 1;
  column_ = 1;
  SyncCursor();
}

void Console::ScrollUp() {
  pc::VideoSegment& screen = machine_.ActiveSegment();
  for (int offset = 0; offset < (kRows - 1) * kColumns * 2; ++offset) {
    screen.Write(static_cast<std::uint16_t>(offset), screen.Read(static_cast<std::uint16_t>(offset + kColumns * 2)));
  }
  for (int column = 1; column <= kColumns; ++column) PutCell(kRows, column, ' ');
  ++scrolls_;
}

void Console::Print(std::string_view text) {
  for (char c : text) {
    if (column_ > kColumns) {
      column_ = 1;
      if (row_ == kRows) {
        ScrollUp();
      } else {
        ++row_;
      }
    }
    PutCell(row_, column_, static_cast<std::uint8_t>(c));
    ++column_;
  }
  SyncCursor();
}

void Console::EndLine() {
  column_ = 1;
  if (row_ == kRows) {
    ScrollUp();
  } else {
    ++row_;
  }
  SyncCursor();
}

void Console::SyncCursor() {
  machine_.SetCursor(row_, column_ > kColumns ? kColumns : column_, cursor_visible_);
}

std::size_t Console::TrapIndex(TrapKey key) {
  switch (key) {
    case TrapKey::F1:
      return 0;
    case TrapKey::F3:
      return 1;
    case TrapKey::F10:
      break;
  }
  return 2;
}

std::optional<TrapKey> Console::TrapFor(pc::Key key) const {
  using Code = pc::Key::Code;
  std::optional<TrapKey> trap;
  if (key.code == Code::F1) trap = TrapKey::F1;
  if (key.code == Code::F3) trap = TrapKey::F3;
  if (key.code == Code::F10) trap = TrapKey::F10;
  if (trap && !traps_[TrapIndex(*trap)].enabled) return std::nullopt;
  return trap;
}

void Console::BindKey(TrapKey key, std::function<void()> handler) {
  traps_[TrapIndex(key)].handler = std::move(handler);
}

void Console::EnableKey(TrapKey key) { traps_[TrapIndex(key)].enabled = true; }

void Console::TakeKeys() {
  arrived_.clear();
  machine_.PollEvents(arrived_);
  for (const pc::Event& event : arrived_) {
    if (event.kind == pc::Event::Kind::End) {
      if (end_signal_ == 0) end_signal_ = event.signal;
      continue;
    }
    if (event.kind != pc::Event::Kind::Key) continue;  // a resize: the display's own affair
    const pc::Key key = event.key;
    if (auto trap = TrapFor(key)) {
      traps_[TrapIndex(*trap)].pending = true;
    } else if (buffer_.size() < kKeyboardBufferSize) {
      buffer_.push_back(key);
    }
  }
}

void Console::CheckSignal() const {
  if (saved_) return;
  if (end_signal_ != 0) throw ProgramEnd{128 + end_signal_, end_signal_};
}

void Console::CheckPoint(int location) {
  location_ = location;
  machine_.CheckPoint(location);
  machine_.ShowDueFrame();
  TakeKeys();
  CheckSignal();
  for (Trap& trap : traps_) {
    if (!trap.enabled || !trap.pending || trap.running || !trap.handler) continue;
    trap.pending = false;
    trap.running = true;
    ++handler_runs_;
    struct Running {
      Trap& trap;
      ~Running() { trap.running = false; }
    } running{trap};
    trap.handler();
    location_ = location;
    return;
  }
}

pc::Key Console::NextKey() {
  for (;;) {
    TakeKeys();
    CheckSignal();
    if (!buffer_.empty()) {
      const pc::Key key = buffer_.front();
      buffer_.pop_front();
      return key;
    }
    machine_.ShowFrame();
    machine_.WaitForEvent();
  }
}

void Console::BackOneCell() {
  if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = kColumns;
  } else {
    return;
  }
  PutCell(row_, column_, ' ');
  SyncCursor();
}

int Console::LinePosition() const {
  return (row_ - 1 + scrolls_ - line_scroll_base_) * kColumns + (column_ - 1);
}

std::vector<float> Console::InputNumbers(std::string_view prompt, int count) {
  using Code = pc::Key::Code;
  line_scroll_base_ = scrolls_;
  line_first_ = LinePosition();
  line_end_ = line_first_;
  const auto track = [this] { line_end_ = std::max(line_end_, LinePosition()); };
  Print(prompt);
  track();
  cursor_visible_ = true;
  SyncCursor();
  std::string line;
  for (bool done = false; !done;) {
    const pc::Key key = NextKey();
    switch (key.code) {
      case Code::Char:
        if (line.size() < kMaxInputLine) {
          line += static_cast<char>(key.ch);
          Print(std::string_view(&line.back(), 1));
          track();
        }
        break;
      case Code::Backspace:
      case Code::Left:
        if (!line.empty()) {
          line.pop_back();
          BackOneCell();
        }
        break;
      case Code::Escape:
        for (; !line.empty(); line.pop_back()) BackOneCell();
        break;
      case Code::Enter:
        done = true;
        break;
      default:
        break;  // function keys that are not trapped do nothing in a line
    }
  }
  cursor_visible_ = false;
  EndLine();
  return ScanTypedNumbers(line, count);
}

Console::ScreenCells Console::SaveScreen() const {
  ScreenCells cells{};
  const pc::VideoSegment& screen = machine_.ActiveSegment();
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = screen.Read(static_cast<std::uint16_t>(i));
  return cells;
}

void Console::RestoreScreen(const ScreenCells& before) {
  pc::VideoSegment& screen = machine_.ActiveSegment();
  for (std::size_t i = 0; i < before.size(); ++i) screen.Write(static_cast<std::uint16_t>(i), before[i]);
}

void Console::RestoreAroundLastLine(const ScreenCells& before) {
  pc::VideoSegment& screen = machine_.ActiveSegment();
  const int scrolled = scrolls_ - line_scroll_base_;
  // Rows that scrolling brought in at the bottom held nothing of `before`.
  for (int cell = 0; cell < (kRows - scrolled) * kColumns; ++cell) {
    const int position = cell + scrolled * kColumns;
    if (position >= line_first_ && position < line_end_) continue;
    const auto from = static_cast<std::size_t>(position) * 2;
    const auto to = static_cast<std::uint16_t>(cell * 2);
    screen.Write(to, before[from]);
    screen.Write(static_cast<std::uint16_t>(to + 1), before[from + 1]);
  }
}

void Console::FailFile(const pc::FileStatus& status, const std::string& name, bool saving) const {
  using pc::FileError;
  using pc::FileStep;
  const int code = ErrorNumberFor(status.error);
  const std::string file = Printable(name);
  const std::string folder = Printable(files_.Folder());
  const std::string refused = saving ? "was not saved" : "was not read";
  switch (status.error) {
    case FileError::NotRegular:
      Fail(code, file + " in the folder " + folder + " is not a regular file, so it " + refused);
    case FileError::Locked:
      Fail(code, file + " in the folder " + folder + " was kept locked by another program, so it " + refused);
    case FileError::ForeignLink:
      Fail(code, "the link " + Printable(status.link) + " belongs to " + Printable(status.link_owner) +
                     ", not to you or root, so " + file + " was not saved through it");
    case FileError::ReadOnly:
      Fail(code, file + " in the folder " + folder + " is read-only, so it was not saved");
    default:
      break;
  }
  const std::string& reason = status.reason;
  if (!saving) Fail(code, file + " in the folder " + folder + " could not be read (" + reason + ")");
  std::string step;
  switch (status.step) {
    case FileStep::Open: step = "open: "; break;
    case FileStep::Read: step = "keeping the old contents: "; break;
    case FileStep::Create: step = "create: "; break;
    case FileStep::Write: step = "write: "; break;
    case FileStep::Flush: step = "flush: "; break;
    case FileStep::Owner: step = "owner and permissions: "; break;
    case FileStep::Rename: step = "rename: "; break;
    default: break;
  }
  std::string outcome;
  switch (status.old) {
    case pc::OldContents::Unchanged: outcome = "; the old file is unchanged"; break;
    case pc::OldContents::None: outcome = "; no file was created"; break;
    case pc::OldContents::Unflushed:
      outcome = "; its old contents were put back, but may not be on disk yet";
      break;
    case pc::OldContents::Lost: outcome = "; its old contents could not be put back either"; break;
  }
  Fail(code, file + " could not be saved in the folder " + folder + " (" + step + reason + ")" + outcome);
}

void Console::OpenInput(std::string_view name) {
  const auto found = files_.Find(name);
  if (!found) {
    Fail(kFileNotFound,
         std::string(name) + " was not found in the folder " + Printable(files_.Folder()));
  }
  std::unique_ptr<pc::InputFile> file;
  if (const pc::FileStatus status = files_.Open(*found, file); !status) {
    FailFile(status, *found, false);
  }
  file_name_ = *found;
  input_file_ = std::move(file);
  // A long file is read a chunk at a time, and a request to end is taken
  // between chunks.
  read_failure_ = {};
  input_.emplace(
      [this, file = input_file_.get()](char* buffer, std::size_t size) -> std::optional<std::size_t> {
        std::size_t count = 0;
        read_failure_ = file->Read(buffer, size, count);
        if (!read_failure_) return std::nullopt;
        return count;
      },
                 [this] {
                   TakeKeys();
                   CheckSignal();
                 });
}

void Console::OpenOutput(std::string_view name) {
  // A new file takes the upper-case name, as the PC stored every name.
  std::string upper(name);
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  const auto found = files_.Find(name);
  file_name_ = found.value_or(upper);
  output_replaces_ = found.has_value();
  input_.reset();
  input_file_.reset();
  output_.emplace();
}

void Console::FailInput() const { FailFile(read_failure_, file_name_, false); }

bool Console::EndOfFile() {
  const bool end = !input_ || input_->AtEnd();
  CheckInput();
  // Nothing more is read once the end is found, though the file stays open.
  if (end && input_file_) input_file_->Finished();
  return end;
}

float Console::ReadNumber() {
  float value = 0;
  const bool read = input_ && input_->ReadNumber(value);
  CheckInput();
  if (!read) {
    Fail(kInputPastEnd, Printable(file_name_) + " ends inside a record: each record holds six numbers");
  }
  return value;
}

void Console::WriteNumber(float value) {
  if (output_) output_->WriteNumber(value);
}

void Console::WriteSeparator() {
  if (output_) output_->WriteSeparator();
}

void Console::EndRecord() {
  if (output_) output_->EndRecord();
}

void Console::CloseAll() {
  input_.reset();
  input_file_.reset();
  if (!output_) return;
  pc::FileStatus status;
  try {
    const std::string text = output_->Text();
    output_.reset();
    status = files_.Replace(file_name_, text);
  } catch (const std::bad_alloc&) {
    output_.reset();
    status = {pc::FileError::OutOfMemory, pc::FileStep::None, "Cannot allocate memory"};
    status.old = output_replaces_ ? pc::OldContents::Unchanged : pc::OldContents::None;
  }
  if (!status) FailFile(status, file_name_, true);
  saved_ = true;
  if (!status.warning.empty()) {
    warning_ = Printable(file_name_) + " was saved, but the folder " + Printable(files_.Folder()) +
               " could not be synced to disk (" + status.warning + ")";
  }
}

void Console::AbandonFiles() {
  input_.reset();
  input_file_.reset();
  output_.reset();
}

void Console::End(int status) {
  // A record still being written when the program is ended (F3 in the middle
  // of a save) is dropped, so the old file stays whole.
  AbandonFiles();
  throw ProgramEnd{status};
}

std::string Console::ShowErrorReport(const RuntimeError& error) {
  attribute_ = 7;
  EndLine();
  const std::string text =
      "Error " + std::to_string(error.code) + "  at pgm-ctr: " + std::to_string(error.location) + " ";
  Print(text);
  machine_.ShowFrame();
  return text;
}

}  // namespace console
