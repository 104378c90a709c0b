// The front commands' private folder.
#include "kit/work_folder.h"

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace qurel_kit {

namespace fs = std::filesystem;

namespace {

constexpr int NAME_ATTEMPTS = 100;

}  // namespace

WorkFolder::WorkFolder(std::string_view prefix) {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) throw std::runtime_error("no temporary folder: " + ec.message());
  std::random_device random;
  for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
    fs::path candidate = base / (std::string(prefix) + std::to_string(random()));
    // create_directory is false for a name that exists: whatever is there is not ours.
    if (!fs::create_directory(candidate, ec)) {
      if (ec) throw std::runtime_error(candidate.string() + ": " + ec.message());
      continue;
    }
    fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, ec);
    path_ = std::move(candidate);
    return;
  }
  throw std::runtime_error("no free name for a folder in " + base.string());
}

WorkFolder::~WorkFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

}  // namespace qurel_kit
