// The installer's windows: their places, frames, titles and the attributes of each display
// setting, defined in the window table in one go once the display question is answered.
#include "installer/state/window_set.h"

#include <cstdint>

#include "installer/state/install_state.h"
#include "textwin/textwin.h"

namespace {

// An attribute for each display setting.
struct SettingAttr {
  uint8_t colour;
  uint8_t mono;
  constexpr uint8_t pick(bool colour_display) const { return colour_display ? colour : mono; }
};

struct WindowDefinition {
  int id;
  int top, left, bottom, right;
  int frame_style;
  const char* title;
  SettingAttr text, frame, highlight, inactive;
};

// In the order in which they are defined. Attributes: colour setting, monochrome setting.
// clang-format off
constexpr WindowDefinition WINDOW_DEFINITIONS[] = {
  // id             top left bottom right  frame style           title
  //                text          frame         highlight     inactive
  {WIN_MAIN_MENU,    16,  12,  19,   68,   FRAME_SINGLE_SHADOW,  "Qurel 6.1",
                    {0x2F, 0x0F}, {0x20, 0x0F}, {0x1F, 0x70}, {0x4C, 0x0F}},
  {WIN_STATUS,       19,   0,  23,   79,   FRAME_SINGLE,         "",
                    {0x2F, 0x0F}, {0x2E, 0x0F}, {0x4F, 0x07}, {0x27, 0x0F}},
  {WIN_PROGRESS,      0,   2,   3,   78,   FRAME_SINGLE,         "",
                    {0x1F, 0x0F}, {0x1F, 0x0F}, {0x7F, 0x70}, {0x4C, 0x0F}},
  {WIN_TNC_MENU,      0,   2,  13,   79,   FRAME_SINGLE_SHADOW,  " Choose the TNC Help File to be installed ",
                    {0x5F, 0x0F}, {0x5F, 0x0F}, {0x7F, 0x70}, {0x4C, 0x0F}},
  {WIN_INTRO,         0,   3,  24,   79,   FRAME_SINGLE,         " Qurel 6 Installation and Configuration ",
                    {0x70, 0x0F}, {0x1F, 0x0F}, {0x7F, 0x70}, {0x4C, 0x0F}},
};
// clang-format on

}  // namespace

void define_windows() {
  const bool colour = install_state.colour_display == 1;
  for (const WindowDefinition& d : WINDOW_DEFINITIONS) {
    define_window(d.id, d.title, d.top, d.left, d.bottom, d.right, d.frame_style,
                  d.text.pick(colour), d.frame.pick(colour), d.highlight.pick(colour),
                  d.inactive.pick(colour));
  }
}
