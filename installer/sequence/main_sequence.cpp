// The installer's main sequence: start-up, the documents, the screens, the locations, the
// distribution loop, the configuration, the manual and the closing messages, in this order.
#include "installer/sequence/main_sequence.h"
#include "installer/state/exit_paths.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "installer/config/config_convert.h"
#include "installer/config/config_values.h"
#include "installer/config/config_writer.h"
#include "installer/config/settings_form.h"
#include "installer/dialog/dialog.h"
#include "installer/distribution/install_file.h"
#include "installer/distribution/manual.h"
#include "installer/files/dist_files.h"
#include "installer/files/staged_file.h"
#include "installer/sequence/documents.h"
#include "installer/sequence/locations.h"
#include "installer/sequence/run_report.h"
#include "installer/sequence/start_screen.h"
#include "installer/state/exit_codes.h"
#include "installer/state/install_state.h"
#include "installer/state/results.h"
#include "installer/state/screen_constants.h"
#include "installer/status/console_text.h"
#include "installer/status/key_wait.h"
#include "installer/status/message_fit.h"
#include "installer/status/status_messages.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_path.h"
#include "platform/pc/clock.h"
#include "platform/pc/console.h"
#include "platform/pc/screen.h"
#include "textwin/textwin.h"

namespace {

// A key typed while a file was being installed: Esc ends the run, anything else is dropped.
void check_for_quit_key() {
  // The test comes first so that get_key is not called here while nothing is waiting; one call
  // takes at most one key.
  if (!key_ready()) return;
  install_state.last_key = get_key();
  if (install_state.last_key == KEY_ESC) leave_program(EXIT_USER_QUIT);
}

// Whether an old QUREL.CFG in the output directory is used (a release-6 file kept, a release-5
// one converted), as the screens always do; without them the user may have a fresh one written
// over it instead.
bool old_config_used() {
  if (dialog().on_screen() || !plat::dos::path_exists(output_path() + "QUREL.CFG")) return true;
  const DialogStep step{.key = "KEEP_CONFIG",
                        .question = "Use the old QUREL.CFG? (Y/N)",
                        .choices = {{"Y", ""}, {"N", ""}},
                        .list_values = false,
                        .fallback = "Y"};
  return dialog().ask(step, {}) == "Y";
}

void install_distribution() {
  for (int row = 0; row < DIST_FILE_COUNT; ++row) {
    int result;
    do {
      check_for_quit_key();
      clear_status_area();
      hide_cursor();
      result = install_file(row);
    } while (result == RESULT_AGAIN);
    if (result == RESULT_FAILED) ++install_state.files_failed;
    report_run(RunStep::FileDone);
  }
  bring_names_to_disk(std::string(install_state.output_drive) + install_state.output_dir);
}

// The output location becomes current so that the configuration and the manual are written
// there. output_dir keeps its final backslash; a failed change is not fatal here.
void enter_output_location() {
  const int drive = plat::dos::drive_index(install_state.output_drive[0]);
  if (drive >= 0) plat::dos::set_current_drive(drive);
  // The root keeps its backslash; any other directory loses its final one.
  std::string_view dir = install_state.output_dir;
  if (dir.size() > 1 && dir.back() == '\\') dir.remove_suffix(1);
  plat::dos::change_directory(dir.empty() ? std::string_view("\\") : dir);
}

// The names passed in carry no path, so the search is in the current directory and tells about the
// output location only after enter_output_location. ATTR_ANY matches directories too, hence the
// second test: without it a folder called QUREL.EXE would count as the program.
bool file_present(const char* name) {
  const auto found = plat::dos::find_first(name, plat::dos::ATTR_ANY);
  return found && !(found->attrib & plat::dos::ATTR_DIRECTORY);
}

void show_success_report() {
  const std::string location = output_path();
  compose_message(location, "Qurel is now installed on %s", location.c_str());
  show_message(0, "", DELAY_KEEP, MSG_DISPLAY);
  show_message(1, message_text, 3000, MSG_DISPLAY);
  show_window(WIN_PROGRESS);
  constexpr const char* HINT[] = {
      "When you run Qurel for the first time, press <Alt-Z> to see the",
      "various Configuration options and set up the system to suit yourself."};
  for (int line = 0; line < 2; ++line) {
    window_center(WIN_PROGRESS, line, HINT[line]);
    dialog().say(HINT[line]);
  }
}

void show_final_messages() {
  show_message(0, "", DELAY_KEEP, MSG_DISPLAY);
  place_cursor(55, 21);
  restore_cursor();

  if (install_state.input_kind == KIND_360) {
    std::snprintf(message_text, sizeof message_text, "Please ensure Input Disk 1 is in drive %s",
                  install_state.input_drive);
    show_message(0, message_text, DELAY_KEEP, MSG_ERROR);
    plat::delay_ms(2000);
    show_message(1, "Press any key when ready...", DELAY_KEEP, MSG_DISPLAY);
    // The key stays in the buffer for whatever reads the keyboard next.
    if (dialog().on_screen()) {
      wait_until_key_ready();
    } else {
      dialog().pause();
    }
    hide_window(WIN_STATUS);
  }

  hide_cursor();
  show_message(0, "Your next step should be to have a look at the Manual", DELAY_KEEP, MSG_DISPLAY);
  plat::delay_ms(3000);
  show_message(1, "To run the program, type QUREL at the DOS prompt", DELAY_KEEP, MSG_DISPLAY);
  plat::delay_ms(3000);
  show_message(2, "(Qurel's <F1> key will display a summary of it's command keys)", DELAY_KEEP,
               MSG_DISPLAY);

  plat::console_goto(0, SCREEN_BOTTOM_ROW);
  restore_cursor();
  place_cursor(0, SCREEN_BOTTOM_ROW);
  restore_cursor();
  plat::console_set_attr(ATTR_BRIGHT_WHITE);
  plat::console_clear_eol();
}

}  // namespace

int run_installer(const std::vector<std::string>& args) {
  const std::string own_path = args.empty() ? plat::dos::program_path() : args[0];

  plat::console_clear_screen();
  write_announcement("Installing Qurel 6...");
  probe_extended_keyboard();
  plat::delay_ms(2000);
  enter_program_directory(own_path.c_str());
  report_run(RunStep::Started);
  if (show_documents() == RESULT_FAILED) return EXIT_NO_DOCUMENTS;

  std::vector<std::string> start_args = args;
  if (start_args.empty()) start_args.push_back(own_path);
  start_screen(start_args);
  main_menu();
  show_introduction();
  ask_locations();
  report_run(RunStep::LocationsChosen);

  install_distribution();

  restore_cursor();
  enter_output_location();
  hide_window(WIN_PROGRESS);
  set_config_defaults();
  if (old_config_used()) convert_old_config();
  if (!install_state.keep_existing_config) {
    run_settings_form();
    write_config_file();
  }
  report_run(RunStep::ConfigDone);
  combine_manual();

  if (install_state.install_errors) {
    show_message(0, " The installation may be incomplete because of the errors ", DELAY_KEEP,
                 MSG_ERROR);
    show_message(1, " You should check it out and run the Installation again.", DELAY_KEEP,
                 MSG_ERROR);
    close_progress_window();
    return EXIT_NORMAL;
  }
  if (file_present("QUREL.EXE") && file_present("QUREL.CFG")) show_success_report();
  show_final_messages();
  return EXIT_NORMAL;
}
