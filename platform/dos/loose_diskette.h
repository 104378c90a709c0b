// A diskette looked into outside any drive: a host folder or a FAT12 image that a program
// (the kit's front command) reads before INSTALL runs, to tell a kit from something else and
// to take its documents out. Only the diskette's root is looked at.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace plat::dos {

class Diskette;

class LooseDiskette {
 public:
  // A folder, or an image whose boot sector and FAT can be read; nullopt with the reason in why
  // for anything else.
  static std::optional<LooseDiskette> open(const std::filesystem::path& where, std::string& why);

  // Whether a file of this DOS name ("READ.ME", any case) is in the root.
  bool has(const std::string& name) const;
  // Copies a file of the root out to a host file. CannotRead when it is not there or the
  // diskette cannot give all of it (a damaged image), CannotWrite when the host file does not
  // take it whole: the fault is the diskette's in the one case, the host's in the other.
  enum class CopyOut { Done, CannotRead, CannotWrite };
  CopyOut copy_out(const std::string& name, const std::filesystem::path& to) const;

 private:
  explicit LooseDiskette(std::shared_ptr<Diskette> disk) : disk_(std::move(disk)) {}
  std::shared_ptr<Diskette> disk_;
};

}  // namespace plat::dos
