// The whole program on an 80 x 25 pseudo-terminal: what it costs a user's
// machine and terminal. Prints medians of several runs.

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pty_terminal.h"
#include "support/test_machine.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The time a process has run on a CPU, in seconds, to the nanosecond.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = 0;
  stat >> nanoseconds;
  return nanoseconds / 1e9;
}

bool PreviewComplete(const e2e::PtyTerminal& t) {
  return t.Row(22).find("f10 Quit And Save") != std::string::npos && t.Row(18).find("555-555-0199") != std::string::npos &&
         t.Row(3).find("Vitacrafter") != std::string::npos;
}

bool ChartComplete(const e2e::PtyTerminal& t) {
  return t.Row(12).find("15 High White") != std::string::npos && t.Row(13).find("╙") != std::string::npos &&
         t.Row(4).find("Colors") != std::string::npos;
}

template <typename Done>
double WaitUntil(e2e::PtyTerminal& t, Done done, int* reads = nullptr) {
  const auto start = Clock::now();
  while (!done(t) && Clock::now() - start < 5s) {
    const auto before = t.BytesReceived();
    t.Settle(1ms, 2ms);
    if (reads != nullptr && t.BytesReceived() != before) ++*reads;
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A configuration file of `megabytes` MB of records, the last one 7,1,15,1,14,1.
void WriteLargeFile(const testing_support::TempFolder& folder, int megabytes) {
  std::ofstream out(folder.Path() + "/VCRAFT.CFG", std::ios::binary);
  std::string block;
  while (block.size() < (1 << 20)) block += "1,2,3,4,5,6\r\n";
  for (int i = 0; i < megabytes; ++i) out << block;
  out << "7,1,15,1,14,1\r\n";
}

// Reading a large file at start-up: MB/s to the complete preview, peak
// memory, and how soon SIGTERM ends a read that would take long.
void LargeFile(int runs) {
  constexpr int kMegabytes = 256;
  testing_support::TempFolder folder;
  WriteLargeFile(folder, kMegabytes);
  std::vector<double> rate, peak, term_ms;
  for (int run = 0; run < runs; ++run) {
    e2e::PtyTerminal t;
    const auto start = Clock::now();
    t.Start(VCRAFT_BINARY, folder.Path());
    while (!PreviewComplete(t) && Clock::now() - start < 60s) t.Settle(1ms, 5ms);
    rate.push_back(kMegabytes * 1.048576 / std::chrono::duration<double>(Clock::now() - start).count());
    peak.push_back(static_cast<double>(t.PeakKilobytes()));
    t.Send("\x1bOR");
    t.Wait();

    e2e::PtyTerminal reading;
    reading.Start(VCRAFT_BINARY, folder.Path());
    std::this_thread::sleep_for(200ms);
    const auto signalled = Clock::now();
    reading.Signal(SIGTERM);
    reading.Wait(10s);
    term_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - signalled).count());
  }
  std::printf("reading a %d MB file            %8.0f MB/s (peak %0.f KiB)\n", kMegabytes, Median(rate), Median(peak));
  std::printf("SIGTERM to exit during the read %8.2f ms\n", Median(term_ms));
}

// Every cell with its colours, and the cursor: two screens compared whole.
std::vector<std::string> Cells(const e2e::PtyTerminal& t) {
  std::vector<std::string> cells;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const e2e::Cell c = t.At(row, column);
      cells.push_back(std::to_string(c.glyph) + "/" + std::to_string(c.foreground) + "/" +
                      std::to_string(c.background) + (c.bold ? "b" : "") + (c.blink ? "k" : "") +
                      (c.underline ? "u" : "") + (c.reverse ? "r" : ""));
    }
  }
  cells.push_back("cursor " + std::to_string(t.CursorRow()) + "," + std::to_string(t.CursorColumn()));
  return cells;
}

// Reads until `done` holds and the output has been quiet for 300 ms; the
// seconds until `done` held, and until the last byte came.
template <typename Done>
std::pair<double, double> Drain(e2e::PtyTerminal& t, const Clock::time_point start, Done done) {
  double done_at = -1, last_byte = 0;
  auto quiet_since = Clock::now();
  while (Clock::now() - start < 60s) {
    const auto before = t.BytesReceived();
    t.Settle(1ms, 2ms);
    const auto now = Clock::now();
    if (t.BytesReceived() != before) {
      last_byte = std::chrono::duration<double>(now - start).count();
      quiet_since = now;
    }
    if (done_at < 0 && done(t)) done_at = std::chrono::duration<double>(now - start).count();
    if (done_at >= 0 && now - quiet_since > 300ms) break;
  }
  return {done_at, last_byte};
}

// The same session over lines that drain at `rates` bytes a second (0: as
// fast as the output comes): the first screen and F1 in time and bytes, the
// screens they end at against the full-speed ones, and a key typed during
// F1's backlog against the backlog itself.
void SlowLinks(int runs) {
  const int rates[] = {0, 3840, 960};
  std::vector<std::string> fast_preview, fast_chart;
  std::printf("over a slow line (medians of %d runs)   first screen          F1 to the complete chart   "
              "a key typed during F1: echo / last byte\n", runs);
  for (const int rate : rates) {
    std::vector<double> first_s, first_bytes, chart_s, chart_bytes, echo_s, backlog_s;
    bool same = true;
    for (int run = 0; run < runs; ++run) {
      testing_support::TempFolder folder;
      folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
      {
        e2e::PtyTerminal t;
        t.DrainAt(rate);
        const auto start = Clock::now();
        t.Start(VCRAFT_BINARY, folder.Path());
        first_s.push_back(Drain(t, start, PreviewComplete).first);
        first_bytes.push_back(static_cast<double>(t.BytesReceived()));
        const auto preview = Cells(t);
        const auto before = t.BytesReceived();
        const auto pressed = Clock::now();
        t.Send("\x1bOP");
        chart_s.push_back(Drain(t, pressed, ChartComplete).first);
        chart_bytes.push_back(static_cast<double>(t.BytesReceived() - before));
        const auto chart = Cells(t);
        if (rate == 0 && run == 0) {
          fast_preview = preview;
          fast_chart = chart;
        }
        same = same && preview == fast_preview && chart == fast_chart;
        t.Send("\x1bOR");
        t.Wait(20s);
      }
      e2e::PtyTerminal t;
      t.DrainAt(rate);
      t.Start(VCRAFT_BINARY, folder.Path());
      Drain(t, Clock::now(), PreviewComplete);
      const auto pressed = Clock::now();
      t.Send("\x1bOP");
      std::this_thread::sleep_for(30ms);
      t.Send("5");
      const auto [echo, last_byte] =
          Drain(t, pressed, [](const e2e::PtyTerminal& s) { return s.Row(22).find("(0-15) 5") != std::string::npos; });
      echo_s.push_back(echo);
      backlog_s.push_back(last_byte);
      t.Send("\x1bOR");
      t.Wait(20s);
    }
    char line[64];
    std::snprintf(line, sizeof line, rate == 0 ? "full speed" : "%d B/s", rate);
    std::printf("  %-36s %6.3f s %6.0f bytes   %6.3f s %6.0f bytes     %6.3f s / %6.3f s   %s\n", line,
                Median(first_s), Median(first_bytes), Median(chart_s), Median(chart_bytes), Median(echo_s),
                Median(backlog_s), same ? "screens as at full speed" : "SCREENS DIFFER FROM FULL SPEED");
  }
}

// The first screen against the width probe's answer: on a terminal that
// answers at once, one that answers nothing, and one that draws the lines two
// columns wide and answers late (the first complete screen, then the one in
// the stand-ins).
void FirstScreens(int runs) {
  struct Terminal {
    const char* what;
    bool answers;
    bool wide;
    int late_ms;
  };
  const Terminal terminals[] = {
      {"answers at once", true, false, 0},
      {"answers nothing", false, false, 0},
      {"two columns wide, answers 0.1 s late", true, true, 100},
      {"two columns wide, answers 0.6 s late", true, true, 600},
  };
  std::printf("the first screen (medians of %d runs)          first complete screen   in the stand-ins\n", runs);
  for (const Terminal& terminal : terminals) {
    std::vector<double> first_s, stand_ins_s;
    for (int run = 0; run < runs; ++run) {
      testing_support::TempFolder folder;
      folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
      e2e::PtyTerminal t;
      if (!terminal.answers) t.NeverAnswer();
      if (terminal.wide) t.DrawWide();
      if (terminal.late_ms > 0) t.AnswerLate(std::chrono::milliseconds(terminal.late_ms));
      const auto start = Clock::now();
      t.Start(VCRAFT_BINARY, folder.Path());
      double first = -1, stand_ins = -1;
      while (Clock::now() - start < 5s && (first < 0 || (terminal.wide && stand_ins < 0))) {
        t.Settle(1ms, 2ms);
        if (!PreviewComplete(t)) continue;
        const double now = std::chrono::duration<double>(Clock::now() - start).count();
        if (first < 0) first = now;
        if (terminal.wide && stand_ins < 0 && !t.WideAnywhere()) stand_ins = now;
      }
      first_s.push_back(first);
      stand_ins_s.push_back(stand_ins);
      t.Send("\x1bOR");
      t.Wait(10s);
    }
    char stand_ins[32] = "";
    if (terminal.wide) std::snprintf(stand_ins, sizeof stand_ins, "%6.3f s", Median(stand_ins_s));
    std::printf("  %-44s %6.3f s                %s\n", terminal.what, Median(first_s), stand_ins);
  }
}

}  // namespace

// What any full-screen program costs from start to idle: the figures that
// are set beside the peer's.
struct Common {
  std::vector<double> first_frame_ms, first_frame_bytes, idle_cpu, idle_bytes, peak_kb;
};

// Starts, waits for `complete`, then stays idle for `idle_seconds`.
void StartAndIdle(e2e::PtyTerminal& t, const std::string& program, const std::string& folder,
                  const std::vector<std::string>& arguments, bool (*complete)(const e2e::PtyTerminal&),
                  double idle_seconds, Common& figures) {
  const auto start = Clock::now();
  t.Start(program, folder, {}, arguments);
  WaitUntil(t, complete);
  figures.first_frame_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  figures.first_frame_bytes.push_back(static_cast<double>(t.BytesReceived()));
  t.Settle(200ms);
  const double cpu_before = CpuSeconds(t.Pid());
  const auto bytes_before = t.BytesReceived();
  const auto idle_end = Clock::now() + std::chrono::duration<double>(idle_seconds);
  while (Clock::now() < idle_end) t.Settle(100ms, 200ms);
  figures.idle_cpu.push_back(CpuSeconds(t.Pid()) - cpu_before);
  figures.idle_bytes.push_back(static_cast<double>(t.BytesReceived() - bytes_before));
}

bool MessageBoxComplete(const e2e::PtyTerminal& t) {
  return t.Screen().find("vcraft-colors peer") != std::string::npos && t.Screen().find("OK") != std::string::npos;
}

void SideBySide(const char* what, double ours, double peer, const char* unit) {
  char ratio[32] = "both none";
  if (peer > 0) std::snprintf(ratio, sizeof ratio, "%.2f times", ours / peer);
  std::printf("  %-28s %10.3f %10.3f %-6s (%s)\n", what, ours, peer, unit, ratio);
}

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  const double idle_seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
  // One part alone, where named: the first screen, or the slow lines.
  const std::string part = argc > 3 ? argv[3] : "";
  if (part == "first-screen" || part == "slow-lines") {
    if (part == "first-screen") FirstScreens(runs);
    if (part == "slow-lines") SlowLinks(runs);
    return 0;
  }
  Common ours, peer;
  // The peer is wanted, not needed: without it the figures are ours alone.
  const bool with_peer = ::access("/usr/bin/dialog", X_OK) == 0;
  if (!with_peer) std::printf("dialog is not installed: the figures beside it are left out\n");
  std::vector<double> open_ms, open_frames, open_cpu, enter_ms, enter_cpu, echo_ms;
  for (int run = 0; run < runs; ++run) {
    testing_support::TempFolder folder;
    folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    e2e::PtyTerminal t;
    StartAndIdle(t, VCRAFT_BINARY, folder.Path(), {}, PreviewComplete, idle_seconds, ours);
    const pid_t pid = t.Pid();

    int frames = 0;
    const double cpu_before_open = CpuSeconds(pid);
    const auto pressed = Clock::now();
    t.Send("\x1bOP");
    WaitUntil(t, ChartComplete, &frames);
    open_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
    open_cpu.push_back(CpuSeconds(pid) - cpu_before_open);
    open_frames.push_back(frames);
    t.Settle(100ms);
    // Each typed key, to its echo on the screen.
    std::string typed;
    for (char c : std::string("0,15,15,0,15,0")) {
      typed += c;
      const auto sent = Clock::now();
      t.Send(std::string(1, c));
      while (t.Row(22).find("(0-15) " + typed) == std::string::npos && Clock::now() - sent < 1s) t.Settle(1ms, 1ms);
      echo_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
    t.Settle(100ms);
    const double cpu_before_enter = CpuSeconds(pid);
    const auto entered = Clock::now();
    t.Send("\r");
    // The title in black on white is the new scheme's last change to arrive.
    while (Clock::now() - entered < 5s && !(t.At(3, 30).background == 248 && t.At(6, 24).background == 16 &&
                                            t.Row(4).find("Colors") == std::string::npos)) {
      t.Settle(1ms, 2ms);
    }
    enter_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - entered).count());
    enter_cpu.push_back(CpuSeconds(pid) - cpu_before_enter);
    ours.peak_kb.push_back(static_cast<double>(t.PeakKilobytes()));
    t.Send("\x1bOR");
    t.Wait();

    if (!with_peer) continue;
    // The peer: the everyday terminal dialog tool, on the same terminal.
    e2e::PtyTerminal d;
    testing_support::TempFolder peer_folder;
    StartAndIdle(d, "/usr/bin/dialog", peer_folder.Path(), {"--msgbox", "vcraft-colors peer", "10", "40"},
                 MessageBoxComplete, idle_seconds, peer);
    peer.peak_kb.push_back(static_cast<double>(d.PeakKilobytes()));
    d.Send("\r");
    d.Wait();
  }
  std::printf("medians of %d runs on an 80 x 25 pseudo-terminal\n", runs);
  std::printf("F1 to complete chart window     %8.2f ms   (%0.f frames on the way), %.4f CPU s\n", Median(open_ms),
              Median(open_frames), Median(open_cpu));
  std::printf("Enter to preview in new colours %8.2f ms, %.4f CPU s\n", Median(enter_ms), Median(enter_cpu));
  std::printf("a typed key to its echo         %8.3f ms (the slowest %.3f)\n", Median(echo_ms),
              *std::max_element(echo_ms.begin(), echo_ms.end()));
  if (with_peer) {
    std::printf("beside the peer (dialog --msgbox):  vcraft-colors      dialog\n");
  } else {
    std::printf("vcraft-colors alone:                 vcraft-colors\n");
  }
  SideBySide("first complete frame", Median(ours.first_frame_ms), Median(peer.first_frame_ms), "ms");
  SideBySide("bytes of the first frame", Median(ours.first_frame_bytes), Median(peer.first_frame_bytes), "bytes");
  SideBySide("idle CPU", Median(ours.idle_cpu), Median(peer.idle_cpu), "s");
  SideBySide("idle bytes to the terminal", Median(ours.idle_bytes), Median(peer.idle_bytes), "bytes");
  SideBySide("peak resident memory", Median(ours.peak_kb), Median(peer.peak_kb), "KiB");
  std::printf("(idle over %.0f s)\n", idle_seconds);
  FirstScreens(std::min(runs, 3));
  SlowLinks(std::min(runs, 3));
  LargeFile(std::min(runs, 3));
  return 0;
}
