// Starting a child program by its DOS name, found in the current DOS directory only.
#include "platform/child.h"

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_path.h"
#include "platform/pc/face.h"

namespace plat {

StartResult start_program(std::string_view dos_name, const std::vector<std::string>& args) {
  if (auto stand_in = dos::stand_in_program(dos_name)) {
    return face().run_child(stand_in->program, args, stand_in->folder);
  }
  auto program = dos::resolve_existing(dos_name);
  if (!program) return StartResult::NotFound;
  const int drive = dos::current_drive();
  const std::string here =
      std::string(1, dos::drive_letter(drive)) + ":" + dos::current_directory(drive);
  auto cwd = dos::resolve_existing(here);
  if (!cwd) cwd = dos::drive_root(drive);
  return face().run_child(*program, args, cwd.value_or(std::filesystem::path()));
}

}  // namespace plat
