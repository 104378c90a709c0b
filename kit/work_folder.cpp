// The front commands' private folder.
#include "kit/work_folder.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/ending_watch.h"
#include "platform/host_command.h"

namespace qurel_kit {

WorkFolder::WorkFolder(std::string_view prefix) {
  std::optional<std::filesystem::path> folder = plat::make_private_folder(prefix);
  if (!folder) throw std::runtime_error("no private folder can be made in the temporary folder");
  path_ = std::move(*folder);
}

// A termination request that comes now is noted by the command's watch: the folder still goes
// whole, and the command ends by that request afterwards.
WorkFolder::~WorkFolder() {
  plat::test_signal_point("cleanup");
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace qurel_kit
