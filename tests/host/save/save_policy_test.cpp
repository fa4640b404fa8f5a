// The save policy with steps of the test's own: which way a save takes, the
// order of the steps, and what a failure at each step leaves behind.

#include "host/save/save_policy.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <stdexcept>
#include <string>

namespace host::save {
namespace {

using pc::FileError;
using pc::FileStatus;
using pc::FileStep;
using pc::OldContents;

using Kind = StepOutcome::Kind;

// Every step of both ways, each answering as told (Done by default) and
// writing its name into the trace.
class FakeSteps : public NewFileSteps, public InPlaceSteps {
 public:
  std::string trace;
  std::map<std::string, std::deque<Kind>> answers;
  std::size_t written_before_failing = 1;  // bytes that reach the file before an in-place write fails
  bool write_throws = false;
  bool put_back_fails = false;
  std::string warning;

  void Answer(const std::string& step, Kind kind) { answers[step].push_back(kind); }

  StepOutcome Make() override { return Step("make"); }
  StepOutcome Write(std::string_view) override { return Step("write"); }
  StepOutcome GiveOldKeeping() override { return Step("keep"); }
  StepOutcome Flush() override { return Step(in_place_ ? "flush-in-place" : "flush"); }
  StepOutcome Close() override { return Step("close"); }
  StepOutcome TakeName() override { return Step("name"); }
  std::string SyncName() override {
    Step("sync");
    return warning;
  }
  void Drop() override { Step("drop"); }

  StepOutcome KeepOldBytes() override {
    in_place_ = true;
    return Step("old");
  }
  StepOutcome Write(std::string_view contents, std::size_t& written) override {
    StepOutcome outcome = Step("rewrite");
    written = outcome.IsDone() ? contents.size() : written_before_failing;
    if (write_throws) throw std::runtime_error("out of memory");
    return outcome;
  }
  StepOutcome Cut(std::size_t) override { return Step("cut"); }
  void KeepMode() override { Step("mode"); }
  bool PutOldBytesBack() override {
    Step("put-back");
    return !put_back_fails;
  }

 private:
  StepOutcome Step(const std::string& name) {
    trace += trace.empty() ? name : " " + name;
    std::deque<Kind>& queue = answers[name];
    if (queue.empty()) return StepOutcome::Done();
    const Kind kind = queue.front();
    queue.pop_front();
    // A failure names the step it failed at.
    return {kind, kind == Kind::Failed || kind == Kind::Again ? FileStatus{FileError::Device, FileStep::None, name}
                                                              : FileStatus{}};
  }
  bool in_place_ = false;
};

FileStatus Save(FakeSteps& steps, OldFile old) { return SaveFile(steps, steps, old, "1,2,3,4,5,6\r\n"); }

constexpr OldFile kOneName{true, 1};
constexpr OldFile kNone{false, 0};
const std::string kRename = "make write keep flush close name sync";
const std::string kInPlace = "old rewrite cut mode flush-in-place";

TEST(SavePolicy, ANewFileTakesTheNameUnlessTheFileHasSeveralNames) {
  struct Case {
    const char* what;
    OldFile old;
    std::string trace;
  };
  const Case cases[] = {
      {"a file of one name: renamed over, its keeping given first", kOneName, kRename},
      {"no file yet: nothing to keep", kNone, "make write flush close name sync"},
      {"a file of two names: rewritten in place under both", {true, 2}, kInPlace},
  };
  for (const Case& c : cases) {
    FakeSteps steps;
    steps.warning = "folder not synced";
    const FileStatus status = Save(steps, c.old);
    EXPECT_TRUE(status) << c.what;
    EXPECT_EQ(steps.trace, c.trace) << c.what;
    // The folder's sync failing leaves the save standing, with a warning.
    EXPECT_EQ(status.warning, c.old.links > 1 ? "" : "folder not synced") << c.what;
  }
}

TEST(SavePolicy, AStepThatCannotKeepTheFileWhatItWasHasItRewrittenInPlace) {
  // The new file goes before the old one is touched.
  const std::pair<const char*, std::string> cases[] = {
      {"make", "make drop " + kInPlace},
      {"keep", "make write keep drop " + kInPlace},
      {"name", "make write keep flush close name drop " + kInPlace},
  };
  for (const auto& [step, trace] : cases) {
    FakeSteps steps;
    steps.Answer(step, Kind::InPlace);
    EXPECT_TRUE(Save(steps, kOneName)) << step;
    EXPECT_EQ(steps.trace, trace) << step;
  }
}

TEST(SavePolicy, ANewFileThatFailsIsTakenAwayAndTheOldFileStaysUntouched) {
  const std::pair<const char*, std::string> cases[] = {
      {"make", "make drop"},
      {"write", "make write drop"},
      {"keep", "make write keep drop"},
      {"flush", "make write keep flush drop"},
      {"close", "make write keep flush close drop"},
      {"name", "make write keep flush close name drop"},
  };
  for (OldFile old : {kOneName, kNone}) {
    for (const auto& [step, trace] : cases) {
      if (!old.exists && std::string(step) == "keep") continue;  // not asked without an old file
      FakeSteps steps;
      steps.Answer(step, Kind::Failed);
      const FileStatus status = Save(steps, old);
      EXPECT_EQ(status.error, FileError::Device) << step;
      EXPECT_EQ(status.reason, step);
      std::string expected = trace;
      if (const auto keep = expected.find(" keep"); !old.exists && keep != std::string::npos) expected.erase(keep, 5);
      EXPECT_EQ(steps.trace, expected) << step;
      EXPECT_EQ(status.old, old.exists ? OldContents::Unchanged : OldContents::None) << step;
    }
  }
}

TEST(SavePolicy, ANewFileThatCannotBeNamedIsMadeAgainOnceAnotherWay) {
  FakeSteps steps;
  steps.Answer("close", Kind::Again);
  EXPECT_TRUE(Save(steps, kOneName));
  EXPECT_EQ(steps.trace, "make write keep flush close drop " + kRename);

  FakeSteps twice;
  twice.Answer("close", Kind::Again);
  twice.Answer("close", Kind::Again);
  const FileStatus status = Save(twice, kNone);
  EXPECT_EQ(status.reason, "close");
  EXPECT_EQ(status.old, OldContents::None);
  EXPECT_EQ(twice.trace, "make write flush close drop make write flush close drop");
}

TEST(SavePolicy, AFailedRewriteInPlacePutsTheOldBytesBackOnceAnyReachedTheFile) {
  struct Case {
    const char* step;
    std::size_t written;  // by a failed write
    bool put_back_fails;
    std::string trace;
    OldContents old;
  };
  const std::string put_back = " put-back mode flush-in-place";
  const Case cases[] = {
      {"old", 0, false, "old", OldContents::Unchanged},
      {"rewrite", 0, false, "old rewrite", OldContents::Unchanged},
      {"rewrite", 7, false, "old rewrite" + put_back, OldContents::Unchanged},
      {"cut", 0, false, "old rewrite cut" + put_back, OldContents::Unchanged},
      {"flush-in-place", 0, false, "old rewrite cut mode flush-in-place" + put_back, OldContents::Unchanged},
      {"rewrite", 7, true, "old rewrite put-back", OldContents::Lost},
      {"cut", 0, true, "old rewrite cut put-back", OldContents::Lost},
  };
  for (const Case& c : cases) {
    FakeSteps steps;
    steps.Answer(c.step, Kind::Failed);
    steps.written_before_failing = c.written;
    steps.put_back_fails = c.put_back_fails;
    const FileStatus status = Save(steps, {true, 2});
    EXPECT_EQ(status.reason, c.step) << c.step << " " << c.written;
    EXPECT_EQ(steps.trace, c.trace) << c.step << " " << c.written;
    EXPECT_EQ(status.old, c.old) << c.step << " " << c.written;
  }
  // Put back, but the flush after it fails: not yet sure on disk.
  FakeSteps steps;
  steps.Answer("flush-in-place", Kind::Failed);
  steps.Answer("flush-in-place", Kind::Failed);
  const FileStatus status = Save(steps, {true, 2});
  EXPECT_EQ(status.reason, "flush-in-place");
  EXPECT_EQ(status.old, OldContents::Unflushed);
}

TEST(SavePolicy, WhatIsThrownMidwayPutsTheOldBytesBackAndTakesTheNewFileAway) {
  FakeSteps steps;
  steps.Answer("make", Kind::InPlace);
  steps.Answer("rewrite", Kind::Failed);
  steps.write_throws = true;
  EXPECT_THROW(Save(steps, kOneName), std::runtime_error);
  EXPECT_EQ(steps.trace, "make drop old rewrite put-back mode flush-in-place");

  struct Throwing : FakeSteps {
    StepOutcome Flush() override { throw std::runtime_error("out of memory"); }
  } throwing;
  EXPECT_THROW(Save(throwing, kOneName), std::runtime_error);
  EXPECT_EQ(throwing.trace, "make write keep drop");
}

}  // namespace
}  // namespace host::save
