// The DOS names of host folders, read once and then kept up to date by the changes the program
// makes itself, so that looking up a name that does not exist yet (every new file) costs one
// status call of the folder instead of reading all its entries. A folder that changed in
// another way since it was read (another program made or removed a name in it) is read again;
// only a change by another program within the same tick of the folder's clock as one of this
// program's own can go unseen (the output lock keeps other installations out meanwhile).
#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace plat::dos {

class FolderIndex {
 public:
  // The host entry named (without case) by a DOS name in a host folder, as find_host_entry
  // finds it.
  std::optional<std::filesystem::path> find(const std::filesystem::path& folder,
                                            const std::string& dos_name);
  // The same, and whether folder is a folder at all: the one status call that checks the
  // index also tells that, so that a lookup needs no call of its own for it.
  std::optional<std::filesystem::path> find(const std::filesystem::path& folder,
                                            const std::string& dos_name, bool& is_folder);
  // Every host spelling of a DOS name in a host folder, in order.
  std::vector<std::string> spellings(const std::filesystem::path& folder,
                                     const std::string& dos_name);
  // Every DOS name of a host folder with its host spellings in order, the names in order too.
  const std::map<std::string, std::set<std::string>>& names(const std::filesystem::path& folder);
  // The program made host_name in folder, or took it away.
  void added(const std::filesystem::path& folder, const std::string& host_name);
  void removed(const std::filesystem::path& folder, const std::string& host_name);
  // A rename of the program's own: one status call of a folder for both of its names.
  void renamed(const std::filesystem::path& from, const std::filesystem::path& to);

 private:
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const Stamp& other) const;
  };
  struct Listing {
    Stamp stamp;
    std::map<std::string, std::set<std::string>> by_dos_name;  // host spellings, smallest first
  };

  static std::optional<Stamp> stamp_of(const std::filesystem::path& folder);
  Listing* current(const std::filesystem::path& folder);
  // After a change of the program's own: the listing follows it, and the folder's new stamp is
  // taken as the one the listing stands for. nullptr where the folder has changed otherwise.
  Listing* follow(const std::filesystem::path& folder);
  static void forget(Listing& listing, const std::string& host_name);

  std::map<std::filesystem::path, Listing> folders_;
};

}  // namespace plat::dos
