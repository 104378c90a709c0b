// Kits as archive sites hand them out: the three diskette images in a .zip, a .tar.gz, a .7z
// or an .lzh, each unpacked in-process, its images the diskettes in the order their contents
// show (not the order of their names).
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kit/kit_source.h"
#include "kit_fixture.h"
#include "testing/file_helpers.h"
#include "tools/kitbuilder/lzh_writer.h"

namespace kit_test {
namespace {

using testing_files::file_bytes;
using testing_files::file_text;

class KitBundle : public KitFolder {};

// Writes the members into an archive of the format (and compression filter) the library makes.
void write_archive(const fs::path& to, int (*format)(archive*), int (*filter)(archive*),
                   const std::map<std::string, fs::path>& members) {
  archive* a = archive_write_new();
  format(a);
  if (filter != nullptr) filter(a);
  ASSERT_EQ(archive_write_open_filename(a, to.c_str()), ARCHIVE_OK) << archive_error_string(a);
  for (const auto& [inner, file] : members) {
    const std::string bytes = file_text(file);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, inner.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archive_write_header(a, entry);
    archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

void write_lzh(const fs::path& to, const std::map<std::string, fs::path>& members) {
  std::vector<kit::LzhMember> stored;
  stored.reserve(members.size());
  for (const auto& [inner, file] : members) stored.push_back({inner, file_bytes(file)});
  ASSERT_TRUE(testing_files::put_file(to, kit::stored_archive(stored)));
}

TEST_F(KitBundle, EveryArchiveFormatGivesItsImagesInTheOrderOfTheirDisks) {
  std::vector<fs::path> images;
  if (!sample_images(images)) GTEST_SKIP() << "mtools or jlha missing: no sample images";
  // Named against their order: B.IMG is disk 1, A.IMG disk 2, C.IMG disk 3.
  const std::map<std::string, fs::path> members = {
      {"KIT/A.IMG", images[1]}, {"KIT/B.IMG", images[0]}, {"KIT/C.IMG", images[2]}};
  const std::pair<const char*, fs::path> bundles[] = {
      {"zip", zip_of("kit.zip", members)},
      {"tar.gz", root_ / "kit.tar.gz"},
      {"7z", root_ / "kit.7z"},
      {"lzh", root_ / "KIT.LZH"},
  };
  write_archive(bundles[1].second, archive_write_set_format_pax_restricted,
                archive_write_add_filter_gzip, members);
  write_archive(bundles[2].second, archive_write_set_format_7zip, nullptr, members);
  write_lzh(bundles[3].second, members);
  for (const auto& [format, bundle] : bundles) {
    SCOPED_TRACE(format);
    const qurel_kit::KitDiskettes kit =
        qurel_kit::kit_diskettes({bundle}, root_ / (std::string("unpacked-") + format));
    ASSERT_EQ(kit.diskettes.size(), 3u);
    EXPECT_EQ(kit.missing, "");
    for (std::size_t disk = 0; disk < 3; ++disk) {
      EXPECT_EQ(file_bytes(kit.diskettes[disk]), file_bytes(images[disk])) << disk + 1;
    }
  }
}

}  // namespace
}  // namespace kit_test
