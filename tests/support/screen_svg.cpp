#include "support/screen_svg.h"

#include <cstdio>

#include "host/cells/cell_style.h"
#include "host/cells/palette.h"
#include "host/cells/cp437.h"
#include "support/utf8.h"

namespace testing_support {

namespace {

constexpr int kCellWidth = 9;  // the PC's own 9 x 16 character cell
constexpr int kCellHeight = 16;

std::string Hex(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb));
  return text;
}

// What a cell looks like: its colours as RGB, and an underline.
struct Look {
  std::uint32_t foreground, background;
  bool underline = false;
  bool blank = false;
};

Look LookOf(std::uint8_t attribute, bool monochrome) {
  if (!monochrome) {
    const host::cells::CellStyle style = host::cells::ColorCellStyle(attribute, 16);
    return {host::cells::PcRgb(style.foreground), host::cells::PcRgb(style.background)};
  }
  // The monochrome adapter: grey, or white when intense, on black.
  const host::cells::CellStyle style = host::cells::MonoCellStyle(attribute);
  const std::uint32_t ink = style.bold ? 0xFFFFFF : 0xAAAAAA;
  if (style.reverse) return {0x000000, ink};
  return {ink, 0x000000, style.underline, style.invisible};
}

void AppendEscaped(std::string& out, char32_t glyph) {
  switch (glyph) {
    case U'<': out += "&lt;"; break;
    case U'>': out += "&gt;"; break;
    case U'&': out += "&amp;"; break;
    case U'\0': out += ' '; break;
    case 0xA0: out += ' '; break;
    default: AppendUtf8(out, glyph); break;
  }
}

}  // namespace

std::string ScreenSvg(ScriptedMachine& machine) {
  const bool monochrome = machine.machine.BiosVideoMode().Monochrome();
  const int width = pc::kScreenColumns * kCellWidth, height = pc::kScreenRows * kCellHeight;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                    std::to_string(height) + "\" font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" " +
                    "font-size=\"14\">\n";
  for (int row = 1; row <= pc::kScreenRows; ++row) {
    const int y = (row - 1) * kCellHeight;
    // Runs of one background, then runs of one look for the text over them.
    for (int column = 1; column <= pc::kScreenColumns;) {
      const Look look = LookOf(machine.Attr(row, column), monochrome);
      int end = column;
      while (end < pc::kScreenColumns && LookOf(machine.Attr(row, end + 1), monochrome).background == look.background) {
        ++end;
      }
      svg += "<rect x=\"" + std::to_string((column - 1) * kCellWidth) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
             std::to_string((end - column + 1) * kCellWidth) + "\" height=\"" + std::to_string(kCellHeight) +
             "\" fill=\"" + Hex(look.background) + "\"/>\n";
      column = end + 1;
    }
    for (int column = 1; column <= pc::kScreenColumns;) {
      const Look look = LookOf(machine.Attr(row, column), monochrome);
      int end = column;
      while (end < pc::kScreenColumns) {
        const Look next = LookOf(machine.Attr(row, end + 1), monochrome);
        if (next.foreground != look.foreground || next.underline != look.underline || next.blank != look.blank) break;
        ++end;
      }
      std::string text;
      bool ink = false;
      for (int c = column; c <= end; ++c) {
        const char32_t glyph = look.blank ? U' ' : host::cells::Cp437Glyph(machine.Char(row, c));
        ink = ink || (glyph != U' ' && glyph != U'\0' && glyph != 0xA0);
        AppendEscaped(text, glyph);
      }
      if (ink || look.underline) {
        const int x = (column - 1) * kCellWidth, length = (end - column + 1) * kCellWidth;
        svg += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y + 12) + "\" textLength=\"" +
               std::to_string(length) + "\" lengthAdjust=\"spacingAndGlyphs\" xml:space=\"preserve\" fill=\"" +
               Hex(look.foreground) + "\"" + (look.underline ? " text-decoration=\"underline\"" : "") + ">" + text +
               "</text>\n";
      }
      column = end + 1;
    }
  }
  if (machine.machine.CursorVisible()) {
    const int x = (machine.machine.CursorColumn() - 1) * kCellWidth;
    const int y = (machine.machine.CursorRow() - 1) * kCellHeight + kCellHeight - 3;
    svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(kCellWidth) + "\" height=\"2\" fill=\"#AAAAAA\"/>\n";
  }
  svg += "</svg>\n";
  return svg;
}

std::vector<Picture> ReadmePictures() {
  std::vector<Picture> pictures;
  {
    ProgramRun run;
    run.Run();
    pictures.push_back({"preview.svg", ScreenSvg(run)});
  }
  {
    ProgramRun run;
    run.backend.KeyWhenWaiting(pc::Key::Of(pc::Key::Code::F1));
    run.backend.TypeWhenWaiting("0,15,15,0,15,0");
    run.Run();
    pictures.push_back({"chart.svg", ScreenSvg(run)});
  }
  {
    ProgramRun run("0,15,15,0,15,0\r\n");
    run.machine.SetVideoMode(pc::kMonochromeText);
    run.Run();
    pictures.push_back({"monochrome.svg", ScreenSvg(run)});
  }
  return pictures;
}

}  // namespace testing_support
