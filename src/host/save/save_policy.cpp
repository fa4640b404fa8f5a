#include "host/save/save_policy.h"

namespace host::save {

namespace {

// The new file's way: Done (its status may hold a warning), Failed, or
// InPlace where a step cannot keep the old file what it was.
StepOutcome ByNewFile(NewFileSteps& steps, bool exists, std::string_view contents) {
  for (bool again = false;; again = true) {
    // Whatever ends this round but a name taken, the new file goes.
    struct Leftover {
      NewFileSteps& steps;
      bool keep = false;
      ~Leftover() {
        if (!keep) steps.Drop();
      }
    } leftover{steps};
    StepOutcome step = steps.Make();
    if (step.IsDone()) step = steps.Write(contents);
    if (step.IsDone() && exists) step = steps.GiveOldKeeping();
    if (step.IsDone()) step = steps.Flush();
    if (step.IsDone()) step = steps.Close();
    if (step.kind == StepOutcome::Kind::Again) {
      if (again) return StepOutcome::Failed(std::move(step.status));
      continue;
    }
    if (step.IsDone()) step = steps.TakeName();
    if (!step.IsDone()) return step;
    leftover.keep = true;
    step.status.warning = steps.SyncName();
    return step;
  }
}

pc::OldContents PutBack(InPlaceSteps& steps) {
  if (!steps.PutOldBytesBack()) return pc::OldContents::Lost;
  steps.KeepMode();
  return steps.Flush().IsDone() ? pc::OldContents::Unchanged : pc::OldContents::Unflushed;
}

pc::FileStatus RewriteInPlace(InPlaceSteps& steps, std::string_view contents) {
  if (StepOutcome kept = steps.KeepOldBytes(); !kept.IsDone()) return kept.status;
  std::size_t written = 0;
  StepOutcome step;
  try {
    // The whole record first, then the end cut: a reader that takes no lock
    // sees the record followed by old bytes at worst, never a short file.
    step = steps.Write(contents, written);
    if (step.IsDone()) step = steps.Cut(contents.size());
    if (step.IsDone()) {
      steps.KeepMode();
      step = steps.Flush();
    }
    if (step.IsDone()) return {};
  } catch (...) {
    if (written > 0) PutBack(steps);
    throw;
  }
  if (written == 0) return step.status;  // nothing reached the file
  step.status.old = PutBack(steps);
  return step.status;
}

}  // namespace

pc::FileStatus SaveFile(NewFileSteps& new_file, InPlaceSteps& in_place, OldFile old, std::string_view contents) {
  // A file with several names is one file: a new file would take only this
  // name away from it.
  if (!old.exists || old.links <= 1) {
    StepOutcome renamed = ByNewFile(new_file, old.exists, contents);
    if (renamed.kind != StepOutcome::Kind::InPlace) {
      pc::FileStatus status = std::move(renamed.status);
      if (!status && !old.exists && status.old == pc::OldContents::Unchanged) status.old = pc::OldContents::None;
      return status;
    }
  }
  return RewriteInPlace(in_place, contents);
}

}  // namespace host::save
