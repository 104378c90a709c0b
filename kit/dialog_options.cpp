// Passing INSTALL's dialog options on.
#include "kit/dialog_options.h"

#include <filesystem>
#include <string_view>

namespace qurel_kit {

bool take_dialog_option(int argc, char** argv, int& i, std::vector<std::string>& install_args,
                        std::optional<std::string>& error) {
  const std::string_view arg = argv[i];
  if (arg == "--plain") {
    install_args.emplace_back(arg);
    return true;
  }
  for (const std::string_view name : {"--answers", "--save-answers"}) {
    std::string file;
    if (arg == name) {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a file";
        return true;
      }
      file = argv[++i];
    } else if (arg.size() > name.size() + 1 &&
               arg.substr(0, name.size() + 1) == std::string(name) + "=") {
      file = std::string(arg.substr(name.size() + 1));
    } else {
      continue;
    }
    install_args.emplace_back(name);
    install_args.push_back(std::filesystem::absolute(file).string());
    return true;
  }
  return false;
}

}  // namespace qurel_kit
