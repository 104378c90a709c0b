/*
 * Asks which TNC the user has and records the base name of its help file in
 * install_state.chosen_tnc_help. The menu items are built at compile time and serve both the
 * screen menu and the dialog step that can be answered without it. install_file later compares the
 * recorded name with each .HLP row, so the choice has to be made before those rows are processed.
 */
#include "installer/distribution/tnc_help.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "installer/dialog/dialog.h"
#include "installer/state/exit_codes.h"
#include "installer/state/exit_paths.h"
#include "installer/state/install_state.h"
#include "installer/status/menu_items.h"
#include "installer/status/status_messages.h"
#include "platform/pc/screen.h"

namespace {

// Every item is one blank, the description and blanks up to this width, so that the highlight
// bar is as wide on every row.
constexpr int ITEM_WIDTH = 53;

// The value-initialised item is all zeros, so the text and keys need no terminator written here.
// "PK-88" becomes one blank, five characters and 47 blanks, 53 in all. A description over 52
// characters would not be cut, only left unpadded.
constexpr MenuItem tnc_item(const char* description, const char* keys) {
  MenuItem item{};
  int i = 0;
  item.text[i++] = ' ';
  for (const char* p = description; *p; ++p) item.text[i++] = *p;
  while (i < ITEM_WIDTH) item.text[i++] = ' ';
  for (int k = 0; keys[k]; ++k) item.keys[k] = keys[k];
  item.inactive = 0;
  item.kind[0] = 'C';
  return item;
}

// Item 0 is the "None" row, so the help files start at 1. This index and the next follow the order
// of TNC_HELP_CHOICES and must change with it.
constexpr int FIRST_HELP_ITEM = 1;
constexpr int START_ITEM = 1;  // the standard TAPR TNCs

}  // namespace

// clang-format off
constexpr MenuItem TNC_HELP_CHOICES[TNC_HELP_CHOICE_COUNT] = {
  tnc_item("None   (No HELP file required at this time)",          "0"),
  tnc_item("Standard TAPR TNCs incl TNC 2, TINY 2, TNC 220, etc",   "TNC2"),
  tnc_item("TINY-2 with version 3.0 or 3.1 firmware",               "TINY231"),
  tnc_item("Kantronics incl KAM, KPC-1, KPC-2, KPC-4, KPC-2400",    "KAM"),
  tnc_item("Kantronics KPC-3",                                      "KPC-3"),
  tnc_item("MFJ-1270/1274",                                         "MFJ1270"),
  tnc_item("MFJ-1278 Multi Mode",                                   "MFJ1278"),
  tnc_item("PK-232 Multi Mode",                                     "PK-232"),
  tnc_item("PK-88",                                                 "PK-88"),
  tnc_item("The original TNC 1",                                    "TNC1"),
  tnc_item("PacComm PacTOR Controller",                             "PTC"),
  tnc_item("DSP-12 (Digital Signal Processor)",                     "DSP-12"),
};
// clang-format on

int choose_tnc_help() {
  // The static array owns the items, so they outlive the call; list holds the plain pointers that
  // menu_select takes.
  static std::unique_ptr<MenuItem> items[TNC_HELP_CHOICE_COUNT];
  MenuItem* list[TNC_HELP_CHOICE_COUNT];
  allocate_menu_items(TNC_HELP_CHOICES, items, list, "Insufficient memory to create TNC menu");

  hide_cursor();
  show_message(0, "Installing the TNC Help File...", DELAY_KEEP, MSG_DISPLAY);
  show_message(1, "If in doubt, choose the Standard TAPR TNC", DELAY_KEEP, MSG_DISPLAY);
  show_message(2, "Diskette users might prefer to choose 'None' and skip this Help File",
               DELAY_KEEP, MSG_DISPLAY);

  DialogStep step{.key = "TNC",
                  .title = window_table[WIN_TNC_MENU].title,
                  .menu = true,
                  .fallback = list[START_ITEM]->keys};
  // Choices are added in table order, so an index into step.choices is also an index into list.
  for (const MenuItem& item : TNC_HELP_CHOICES) step.choices.push_back({item.keys, item.text});
  // The dialog knows the first item as NONE, the same word the menu callback returns, instead of
  // its menu code "0".
  step.choices[0].name = TNC_NO_HELP_FILE;
  int result = -1;
  const std::string answer = dialog().ask(step, [&] {
    show_window(WIN_TNC_MENU);
    result = menu_select(WIN_TNC_MENU, list, 0, TNC_HELP_CHOICE_COUNT - 1, START_ITEM);
    return result >= FIRST_HELP_ITEM && result < TNC_HELP_CHOICE_COUNT
               ? std::string(list[result]->keys)
               : std::string(TNC_NO_HELP_FILE);
  });
  // Without the screen the index has to come from the answer's text: "KAM" gives 3, its row in the
  // table. On the screen, menu_select's own result is kept, because the answer no longer tells Esc
  // from None.
  if (!dialog().on_screen()) result = find_choice(step, answer);

  // Only an item's own index names a help file; None, Esc, F10 and Del mean none.
  if (result >= FIRST_HELP_ITEM && result < TNC_HELP_CHOICE_COUNT) {
    // The code must equal the help file's base name exactly: "KPC-3" is what lets KPC-3.HLP
    // through in install_file.
    std::snprintf(install_state.chosen_tnc_help, sizeof install_state.chosen_tnc_help, "%.12s",
                  list[result]->keys);
  } else {
    // An empty name matches no TNC's help file, so those rows are left out; REMOTE.HLP is
    // installed regardless.
    install_state.chosen_tnc_help[0] = '\0';
  }

  hide_window(WIN_TNC_MENU);
  hide_window(WIN_STATUS);
  restore_cursor();
  // On the screen this can be a value outside the item range, so a caller must check it before
  // using it as an index.
  return result;
}
