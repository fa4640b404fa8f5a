// One repaint pass, one full-screen QFILL with the retrace clock stopped, the
// chart window's open in emulated time, and one display flush of a
// full-screen change with the bytes it sends beside the fewest possible.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/posix/end_requests.h"
#include "host/terminal/terminal_backend.h"
#include "pc/machine.h"
#include "shell/program.h"
#include "support/headless_backend.h"
#include "support/no_files.h"
#include "video/video_access.h"

namespace {

struct Bench {
  testing_support::HeadlessBackend backend;
  testing_support::NoFiles files;
  pc::Machine machine{backend};
};

void StartConsoleAndTables(shell::Program& program) {
  program.Console().Start();
  program.WindowStack().SetUp();
}

void BM_RepaintPass(benchmark::State& state) {
  Bench b;
  shell::Program program(b.machine, b.files);
  StartConsoleAndTables(program);
  program.Scheme() = {7, 1, 15, 1, 14, 1};
  for (auto _ : state) program.RepaintPreview();
}
BENCHMARK(BM_RepaintPass);

void BM_FullScreenQfillRetraceStopped(benchmark::State& state) {
  Bench b;
  std::int16_t ch = 'a';
  for (auto _ : state) {
    video::QFILL(b.machine, 1, 1, 25, 80, ch, 0x1F);
    ch = ch == 'a' ? 'b' : 'a';
  }
}
BENCHMARK(BM_FullScreenQfillRetraceStopped);

void BM_OpenChartWindowEmulatedTime(benchmark::State& state) {
  double emulated = 0;
  for (auto _ : state) {
    Bench b;
    shell::Program program(b.machine, b.files);
    StartConsoleAndTables(program);
    const auto start = b.backend.Fake().Now();
    program.ShowColorChart();
    emulated = static_cast<double>(b.backend.Fake().Now() - start) / 1e9;
    state.counters["frames_shown"] = b.backend.Presents();
  }
  state.counters["emulated_s"] = emulated;
}
BENCHMARK(BM_OpenChartWindowEmulatedTime);

// The fewest bytes that could draw a screen that changes from nothing to
// `cells`: one glyph per cell, one colour switch per run, one cursor move per row.
std::size_t FewestBytes(const std::uint8_t* cells) {
  std::size_t bytes = 0;
  int last_attribute = -1;
  const std::uint8_t* cell = cells;
  for (int row = 0; row < pc::kScreenRows; ++row) {
    bytes += row == 0 ? 3 : 8;  // ESC [ H, or ESC [ rr ; 1 H
    for (int column = 0; column < pc::kScreenColumns; ++column, cell += 2) {
      const std::uint8_t ch = cell[0];
      const int attribute = cell[1];
      if (attribute != last_attribute) {
        bytes += 8;  // ESC [ 9f ; 4b m
        last_attribute = attribute;
      }
      bytes += ch < 0x80 ? 1 : 3;
    }
  }
  return bytes;
}

void BM_DisplayFlushFullScreen(benchmark::State& state) {
  int master = -1, slave = -1;
  winsize size{25, 80, 0, 0};
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  ::setenv("TERM", "xterm-256color", 1);
  ::unsetenv("COLORTERM");
  std::FILE* tty = ::fdopen(slave, "r+");
  std::size_t sent = 0, fewest = 0, flushes = 0;
  {
    host::posix::EndRequests ends;
    host::terminal::TerminalBackend terminal(ends, {}, tty, tty);
    auto drain = [&] {
      char buffer[65536];
      std::size_t n = 0;
      pollfd fd{master, POLLIN, 0};
      while (::poll(&fd, 1, 0) > 0) {
        const ssize_t r = ::read(master, buffer, sizeof buffer);
        if (r <= 0) break;
        n += static_cast<std::size_t>(r);
      }
      return n;
    };
    drain();
    std::array<std::uint8_t, pc::kScreenBytes> a{}, c{};
    for (int i = 0; i < 2000; ++i) {
      a[2 * i] = static_cast<std::uint8_t>('A' + i % 26);
      a[2 * i + 1] = static_cast<std::uint8_t>(0x1F - (i / 80) % 2);
      c[2 * i] = static_cast<std::uint8_t>('a' + i % 26);
      c[2 * i + 1] = static_cast<std::uint8_t>(0x2E + (i / 80) % 2);
    }
    bool flip = false;
    for (auto _ : state) {
      pc::ScreenImage image;
      image.cells = flip ? a.data() : c.data();
      flip = !flip;
      terminal.Present(image);
      sent += drain();
      fewest += FewestBytes(image.cells);
      ++flushes;
    }
  }
  state.counters["bytes_per_flush"] = static_cast<double>(sent) / static_cast<double>(flushes);
  state.counters["fewest_bytes"] = static_cast<double>(fewest) / static_cast<double>(flushes);
  state.counters["ratio"] = static_cast<double>(sent) / static_cast<double>(fewest);
  std::fclose(tty);
  ::close(master);
}
BENCHMARK(BM_DisplayFlushFullScreen)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
