// From the program's start to the first question about locations: the keyboard probe, the
// program's own directory, the display question with the banner, the installer's windows in the
// colours of the chosen setting, the main menu and the introduction.
#include "installer/sequence/start_screen.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "installer/config/config_values.h"
#include "installer/dialog/dialog.h"
#include "installer/sequence/title_banner.h"
#include "installer/state/exit_codes.h"
#include "installer/state/exit_paths.h"
#include "installer/state/install_state.h"
#include "installer/state/results.h"
#include "installer/state/screen_constants.h"
#include "installer/state/window_set.h"
#include "installer/status/console_text.h"
#include "installer/status/key_wait.h"
#include "installer/status/menu_items.h"
#include "installer/status/status_messages.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_path.h"
#include "platform/exit.h"
#include "platform/pc/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"

// The key prompt must stay the last entry: show_introduction leaves that line out when there is no
// screen, because the dialog's own pause takes its place.
const char* const INTRO_TEXT[INTRO_LINE_COUNT] = {
    " This program will extract the programs and files from the original",
    " Qurel 6 system which is distributed as several compressed files.",
    " ",
    " Then it will create a Configuration File, mostly with default settings.",
    " If you are upgrading from Qurel 5.1 or 6.0, your existing QUREL.CFG",
    " file will be modified, retaining as many of your existing parameters",
    " as possible. Just make sure a copy of the old QUREL.CFG file already",
    " exists in the directory where Qurel 6.1 is to be installed.",
    " ",
    " You will soon be asked for some information.  I need to know:",
    "    1. where to find the original Input (compressed) files.",
    " ",
    "    2. the Output drive (and directory) for your new Qurel 6 system.",
    " ",
    "    3. some details of the Communications Port settings.",
    "       The settings are to match those same parameters in your TNC so we",
    "       can at least communicate with the TNC when Qurel first starts up.",
    " ",
    " If you wish to leave the Installation process now, press <Esc>.",
    " You might like to go print the INSTALL.DOC file, or copy your old",
    " QUREL.CFG file to the new directory? (Just type INSTALL when ready",
    " to start the installation again).",
    "    ----  Press any OTHER key to Continue with the installation ----",
};

// The label handed to the dialog is the text from its fourth character on, so each item must start
// with a three-character prefix such as "1. ".
const MenuItem MAIN_MENU_ITEMS[MAIN_MENU_ITEM_COUNT] = {
    {"1. Full Installation of the Qurel system", "1F", 0, "I"},
};

namespace {

// The high digit is the background and the low one the foreground: 0x70 is black (0) on grey (7),
// 0x2F bright white (15) on green (2).
constexpr uint8_t BLACK_ON_GREY = 0x70;
constexpr uint8_t WHITE_ON_GREEN = 0x2F;
constexpr int ESC_CHARACTER = 27;

// A text at a screen position through the console, in an attribute.
struct ScreenText {
  int col, row;
  uint8_t attr;
  const char* text;
};

// ask_colour_display takes its title, text and labels from entries 0, 1, 3 and 5, so a new or
// moved entry means changing those indexes too.
constexpr ScreenText DISPLAY_CHOICES[] = {
    {36, 1, ATTR_BRIGHT_WHITE, " INSTALL "},
    {15, 3, ATTR_BRIGHT_WHITE, " Qurel version 6 Installation and Configuration "},
    {6, 10, ATTR_BRIGHT_WHITE, " 1."},
    {10, 10, BLACK_ON_GREY, " This setting might be a better choice for Monochrome displays "},
    {6, 11, ATTR_BRIGHT_WHITE, " 2."},
    {10, 11, WHITE_ON_GREEN, " This setting should be chosen if your screen shows colours    "},
};

constexpr const char DISPLAY_QUESTION[] = "Which display setting do you prefer ? (1 or 2)? ";

void write_at(const ScreenText& t) {
  plat::console_goto(t.col, t.row);
  plat::console_set_attr(t.attr);
  plat::console_write(t.text);
}

// A find-first with all attributes that matches a directory.
bool names_directory(const std::string& path) {
  if (path.empty()) return false;
  const auto found = plat::dos::find_first(path, plat::dos::ATTR_ANY);
  return found && (found->attrib & plat::dos::ATTR_DIRECTORY);
}

// strncpy writes no terminator when the source fills the room, so the last byte is set here.
// Longer text is cut: a drive field of 3 bytes holds "C:" and its zero.
template <std::size_t N>
void copy_text(char (&to)[N], const std::string& from) {
  std::strncpy(to, from.c_str(), N - 1);
  to[N - 1] = '\0';
}

// Any key but 1, 2 or Esc goes round again, and the question is written afresh on its cleared
// line.
char ask_display_setting_on_screen() {
  for (;;) {
    plat::console_goto(16, 16);
    plat::console_clear_eol();
    plat::console_write(DISPLAY_QUESTION);
    const int ch = read_console_character();
    if (ch == '1' || ch == '2') return static_cast<char>(ch);
    // Nothing is on the screen yet that would need tidying.
    if (ch == ESC_CHARACTER) plat::exit_program(EXIT_NORMAL);
  }
}

// The display question; the choices' labels are the screen's texts without their padding.
bool ask_colour_display() {
  const DialogStep step{
      .key = "DISPLAY",
      .title = DISPLAY_CHOICES[0].text,
      .text = {DISPLAY_CHOICES[1].text},
      .question = DISPLAY_QUESTION,
      .choices = {{"mono", DISPLAY_CHOICES[3].text}, {"colour", DISPLAY_CHOICES[5].text}},
      .menu = true,
      .fallback = "colour"};
  // The answers returned here must be spelt like the names in the step's choices, since the result
  // is compared with "colour" whichever way it was given.
  const std::string answer =
      dialog().ask(step, [] { return ask_display_setting_on_screen() == '2' ? "colour" : "mono"; });
  return answer == "colour";
}

// Needs colour_display to be set already. The last line starts three columns further right than
// the others, so it is written outside the loop.
void draw_banner() {
  plat::console_set_attr(install_state.colour_display ? ATTR_LIGHT_CYAN : ATTR_LIGHT_GREY);
  hide_cursor();
  for (int line = 0; line < BANNER_LINE_COUNT - 1; ++line) {
    place_cursor(6, 4 + line);
    plat::console_write(BANNER_LINES[line]);
  }
  place_cursor(9, 4 + BANNER_LINE_COUNT - 1);
  plat::console_write(BANNER_LINES[BANNER_LINE_COUNT - 1]);
  plat::console_set_attr(ATTR_BRIGHT_WHITE);
}

// Allocated for the rest of the run; a later build replaces them.
std::unique_ptr<MenuItem> main_menu_items[MAIN_MENU_ITEM_COUNT];

}  // namespace

// Records in ENHKB whether the enhanced keyboard services can be used: N to begin with, Y when the
// BIOS reports them, and N again if a key still seems to be waiting after the console's buffer has
// been emptied.
void probe_extended_keyboard() {
  use_enhanced_keyboard = plat::bios_has_extended_services() ? 1 : 0;
  set_config_value(ConfigKey::ENHKB, "N");
  if (use_enhanced_keyboard == 1) {
    set_config_value(ConfigKey::ENHKB, "Y");
    while (plat::console_key_waiting()) plat::console_read_key();
    // A key that only the enhanced services see means they do not work as they should.
    if (key_ready()) set_config_value(ConfigKey::ENHKB, "N");
  }
  // The switch is on only during the probe; whatever was found, it is off when the probe ends, and
  // the finding is kept in ENHKB alone.
  use_enhanced_keyboard = 0;
}

// Makes the program's own drive and directory current, so that files can be opened by bare name.
// For C:\KIT\INSTALL.EXE the drive becomes C: and the directory \KIT. It returns RESULT_DONE even
// when nothing could be changed.
int enter_program_directory(const char* path) {
  const plat::dos::PathParts parts = plat::dos::split_path(path);
  if ((parts.flags & plat::dos::HAS_DRIVE) && !parts.drive.empty()) {
    const int drive = plat::dos::drive_index(parts.drive[0]);
    // The drive must change first, because dir carries no drive letter and is looked up below on
    // the current one.
    if (drive >= 0) plat::dos::set_current_drive(drive);
  }
  std::string dir = parts.dir;
  if (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();

  // A path that is itself a directory is entered whole, rather than the one above it.
  if (names_directory(path)) {
    plat::dos::change_directory(path);
    return RESULT_DONE;
  }
  if (parts.flags & plat::dos::HAS_DIRECTORY) {
    if (names_directory(dir)) {
      plat::dos::change_directory(dir);
    } else if (dir == "\\" && !(parts.flags & plat::dos::HAS_FILENAME)) {
      // The root is accepted by its name without a search match, but only when no file name
      // follows it in the path.
      plat::dos::change_directory("\\");
    }
  }
  return RESULT_DONE;
}

int start_screen(const std::vector<std::string>& args) {
  const std::string own_path = args.empty() ? plat::dos::program_path() : args[0];
  const plat::dos::PathParts parts = plat::dos::split_path(own_path);
  // The program's own location becomes the default answer to the input question; parts longer than
  // the fields are cut by copy_text.
  copy_text(install_state.input_drive, parts.drive);
  copy_text(install_state.input_dir, parts.dir);

  screen_memory = detect_screen_memory();
  plat::console_set_attr(ATTR_BRIGHT_WHITE);
  plat::console_clear_screen();
  // The choices are drawn before the question is asked, as the on-screen prompt writes only its
  // own line on row 16.
  for (const ScreenText& t : DISPLAY_CHOICES) write_at(t);
  plat::console_set_attr(ATTR_BRIGHT_WHITE);

  // This must come before define_windows and draw_banner, which follow the chosen setting; no
  // window can be shown until they are defined.
  install_state.colour_display = ask_colour_display() ? 1 : 0;

  plat::console_set_attr(ATTR_BRIGHT_WHITE);
  plat::console_clear_screen();
  define_windows();
  draw_banner();
  return RESULT_DONE;
}

// Returns only when the installation item is chosen; an empty answer ends the program. The items
// array holds plain pointers for menu_select, while main_menu_items owns the copies.
void main_menu() {
  MenuItem* items[MAIN_MENU_ITEM_COUNT];
  allocate_menu_items(MAIN_MENU_ITEMS, main_menu_items, items,
                      "Insufficient memory to create Main Menu");

  // The item's text begins with its number, which is the answer's name.
  const DialogStep step{.title = window_table[WIN_MAIN_MENU].title,
                        .choices = {{"1", MAIN_MENU_ITEMS[0].text + 3}},
                        .menu = true,
                        .fallback = "1"};
  const std::string chosen = dialog().ask(step, [&items] {
    hide_cursor();
    show_window(WIN_MAIN_MENU);
    // Only pick 0 is turned into an answer; any other result becomes the empty string that ends
    // the run below.
    const int picked = menu_select(WIN_MAIN_MENU, items, 0, MAIN_MENU_ITEM_COUNT - 1, 0);
    hide_window(WIN_MAIN_MENU);
    restore_cursor();
    return picked == 0 ? std::string("1") : std::string();
  });
  if (!chosen.empty()) return;
  // The cursor goes to the bottom row first, so that whatever is written after the exit does not
  // start in the middle of the banner.
  plat::console_goto(0, SCREEN_BOTTOM_ROW);
  plat::exit_program(EXIT_NORMAL);
}

// Without a screen the text goes through the dialog and its pause, and the Esc check below is not
// reached.
void show_introduction() {
  if (!dialog().on_screen()) {
    dialog().show_text(window_table[WIN_INTRO].title,
                       std::vector<std::string>(INTRO_TEXT, INTRO_TEXT + INTRO_LINE_COUNT - 1));
    dialog().pause();
    return;
  }
  show_window(WIN_INTRO);
  for (int line = 0; line < INTRO_LINE_COUNT; ++line) {
    window_goto(WIN_INTRO, line, 0);
    window_puts(WIN_INTRO, INTRO_TEXT[line]);
  }
  const WindowEntry& w = window_table[WIN_INTRO];
  // sizeof counts the terminating zero, hence the 1 taken off; this works only while PAUSE_PROMPT
  // is an array and not a pointer.
  const int prompt_length = static_cast<int>(sizeof PAUSE_PROMPT - 1);
  // Centres the prompt on the window's bottom row: with left 2, right 77 and a prompt of 27
  // characters, (75 - 27) / 2 = 24, so it starts at column 26.
  screen_puts(w.bottom, w.left + ((w.right - w.left) - prompt_length) / 2, PAUSE_PROMPT,
              w.frame_attr);

  hide_cursor();
  wait_until_key_ready();
  // The key is taken out of the buffer here, so that it does not become the first character of the
  // next question's answer.
  install_state.last_key = get_key();
  if (install_state.last_key == KEY_ESC) leave_program(EXIT_USER_QUIT);
  hide_window(WIN_INTRO);
  restore_cursor();
}
