// The front commands' private folder.
#include "kit/work_folder.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/host_command.h"

namespace qurel_kit {

WorkFolder::WorkFolder(std::string_view prefix) {
  std::optional<std::filesystem::path> folder = plat::make_private_folder(prefix);
  if (!folder) throw std::runtime_error("no private folder can be made in the temporary folder");
  path_ = std::move(*folder);
}

WorkFolder::~WorkFolder() {
  // The error code overload keeps file system errors from being thrown out of the destructor, so a
  // folder that cannot be removed entirely stays behind without a message.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace qurel_kit
