// What this run did to the files of its output directory, by DOS name: the files it put in
// place, each with the stamp it had then (none on a diskette image), and the files it set out
// to replace and could not, so that what bears such a name is still the old file, if anything.
// A name the run has not touched is whatever was there before it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"

class PlacedFiles {
 public:
  enum class Origin { Before, Placed, Failed };

  void placed(std::string_view name, std::optional<plat::dos::FileStamp> stamp);
  void failed(std::string_view name);
  Origin origin(std::string_view name) const;
  // The stamp a placed file had when it took its name; nullopt when none was kept.
  std::optional<plat::dos::FileStamp> stamp(std::string_view name) const;

 private:
  struct Entry {
    Origin origin = Origin::Before;
    std::optional<plat::dos::FileStamp> stamp;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};
