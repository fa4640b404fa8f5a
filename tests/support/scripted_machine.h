#pragma once
// The part of the tests' machine that is the same on every host: the
// scripted backend, the PC on it, and its screen read back cell by cell; and
// a host's test machine, the scratch folder and the host's file layer in it
// added (support/test_machine.h), with the program on top.

#include <cstdint>
#include <optional>
#include <string>

#include "pc/machine.h"
#include "shell/program.h"
#include "support/headless_backend.h"
#include "support/temp_folder.h"

namespace testing_support {

struct ScriptedMachine {
  HeadlessBackend backend;
  pc::Machine machine{backend};

  ScriptedMachine() { machine.Observe(&backend); }

  std::uint8_t Char(int row, int column) { return Cell(row, column, 0); }
  std::uint8_t Attr(int row, int column) { return Cell(row, column, 1); }
  // The characters of columns first..last of a row, as raw bytes.
  std::string Text(int row, int first = 1, int last = 80);
  // Every attribute of columns first..last of a row equals `attribute`.
  bool AllAttr(int row, int first, int last, std::uint8_t attribute);

 private:
  std::uint8_t Cell(int row, int column, int byte);
};

// The scripted PC with a scratch folder and `Files`, a host's file layer, in
// it.
template <class Files>
struct MachineWithFolder : ScriptedMachine {
  TempFolder folder;
  Files files{folder.Path()};
};

// The program on a test machine `Base`, which has a `folder` and the `files`
// in it; Run() returns when the program ends or when it waits for a key that
// the script does not have.
template <class Base>
struct BasicProgramRun : Base {
  shell::Program program{this->machine, this->files};
  std::optional<shell::Outcome> outcome;

  explicit BasicProgramRun(const std::optional<std::string>& config = std::string("7,1,15,1,14,1\r\n")) {
    if (config) this->folder.Write("VCRAFT.CFG", *config);
  }
  void Run() {
    try {
      outcome = program.Run();
    } catch (const ScriptExhausted&) {
    }
  }
  bool Ended() const { return outcome.has_value(); }
};

}  // namespace testing_support
