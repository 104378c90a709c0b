// Reading a host folder's names straight from the directory: the DOS services scan folders
// for names without case, and a scan must not cost a status call per entry.
#include <dirent.h>

#include "platform/dos/dos_host.h"

namespace plat::dos {

namespace {

class OpenFolder {
 public:
  explicit OpenFolder(const std::filesystem::path& folder) : dir_(::opendir(folder.c_str())) {}
  ~OpenFolder() {
    if (dir_) ::closedir(dir_);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

}  // namespace

void list_host_folder(const std::filesystem::path& folder,
                      const std::function<void(const std::string& name)>& each) {
  OpenFolder dir(folder);
  if (!dir.get()) return;
  std::string name;
  while (const dirent* entry = ::readdir(dir.get())) {
    name = entry->d_name;
    if (name == "." || name == "..") continue;
    each(name);
  }
}

}  // namespace plat::dos
