// A private folder for one run of a front command: made for the owner alone under the system's
// temporary folder, and removed with everything in it when the run ends.
#pragma once

#include <filesystem>
#include <string_view>

namespace qurel_kit {

class WorkFolder {
 public:
  explicit WorkFolder(std::string_view prefix);
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace qurel_kit
