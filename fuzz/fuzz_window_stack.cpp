// Random window operations and direct video routine calls, within and beyond
// the limits their callers keep. Window operations never write outside the
// screen's cells; nothing ever writes outside the segment or the arrays.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/headless_backend.h"
#include "support/no_files.h"
#include "video/video_access.h"
#include "windows/window_stack.h"

namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  bool More() const { return pos < size; }
  std::uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  // Mostly small values around the screen, sometimes anything at all.
  std::int16_t Value() {
    const std::uint8_t b = Byte();
    if (b == 0xFF) return static_cast<std::int16_t>(Byte() << 8 | Byte());
    return static_cast<std::int16_t>(static_cast<int>(b) - 40);
  }
  std::string Text() { return std::string(Byte() % 100, static_cast<char>(Byte())); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing_support::HeadlessBackend backend;
  testing_support::NoFiles files;
  pc::Machine machine(backend);
  console::Console con(machine, files);
  con.Start();
  windows::WindowStack stack(machine, con);
  stack.SetUp();
  Reader in{data, size};
  const bool direct = size > 0 && (data[0] & 1) != 0;
  auto small = [&] { return static_cast<std::int16_t>(in.Byte() % 64); };
  for (int ops = 0; in.More() && ops < 200; ++ops) {
    const std::uint8_t op = in.Byte() % (direct ? 13 : 7);
    switch (op) {
      case 0: {
        const auto top = in.Value(), left = in.Value();
        const auto height = in.Value(), width = in.Value();
        stack.OpenWindow(top, left, height, width, in.Value(), in.Value(), in.Value(), in.Value());
        break;
      }
      case 1: stack.CloseWindow(); break;
      case 2: { const auto p = in.Value(); stack.TitleWindow(p, in.Text()); break; }
      case 3: { const auto l = in.Value(); stack.PrintInWindow(l, in.Text()); break; }
      case 4: { const auto r = in.Value(), c = in.Value(); stack.PrintInWindowAt(r, c, in.Text()); break; }
      case 5: stack.ClearWindow(); break;
      case 6: {
        const auto t = in.Value(), l = in.Value();
        const auto h = in.Value(), w = in.Value();
        stack.DrawFrame(t, l, h, w, in.Value(), in.Value());
        break;
      }
      // The direct routines wrap inside the segment by design.
      case 7: { const auto r = in.Value(), c = in.Value(); video::QPRINT(machine, r, c, in.Text(), in.Value()); break; }
      case 8: { const auto r = in.Value(), a = in.Value(), b = in.Value(); video::QPRINTC(machine, r, a, b, in.Text(), in.Value()); break; }
      case 9: { const auto r = in.Value(), c = in.Value(), h = small(), w = small(); video::QFILL(machine, r, c, h, w, in.Value(), in.Value()); break; }
      case 10: { const auto r = in.Value(), c = in.Value(), h = small(), w = small(); video::QATTR(machine, r, c, h, w, in.Value()); break; }
      case 11: {
        const auto r = in.Value(), c = in.Value(), h = small(), w = small();
        auto& buffer = stack.Data().SaveBuffer;
        const std::size_t at = static_cast<std::size_t>(in.Byte()) * 40;
        video::QSAVE(machine, r, c, h, w, std::span(buffer).subspan(std::min(at, buffer.size())));
        break;
      }
      case 12: {
        const auto r = in.Value(), c = in.Value(), h = small(), w = small();
        const auto& buffer = stack.Data().SaveBuffer;
        const std::size_t at = static_cast<std::size_t>(in.Byte()) * 40;
        video::QREST(machine, r, c, h, w, std::span(buffer).subspan(std::min(at, buffer.size())));
        break;
      }
    }
  }
  if (!direct) {
    const std::uint8_t* segment = machine.ActiveSegment().Data();
    for (int offset = 4000; offset < 65536; ++offset) {
      if (segment[offset] != 0) __builtin_trap();
    }
  }
  return 0;
}
