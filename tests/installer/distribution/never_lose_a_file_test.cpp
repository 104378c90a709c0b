// Reinstalling over an old installation, stopped dead or failed at each change in turn: every
// write, rename, removal, sync and new file that the drives make, on a host folder (with files
// made without a name and, where the host refuses those, under staging names), on a
// 1.44 MB diskette image with little room and on a partitioned FAT16 hard-disk image as full. After
// each stop every file of the output folder must be the old one or the new one, whole, under its
// own name; the image may have lost clusters but no cluster with two owners and no entry that
// reaches a free cluster; and a run that follows must complete with every new file in place and
// leave the image clean.
//
// Each run is a child process that stops with _exit at the chosen change, so nothing of it is
// flushed or tidied after that point, as with kill -9.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "installer/config/config_convert.h"
#include "installer/config/config_values.h"
#include "installer/config/config_writer.h"
#include "installer/distribution/install_file.h"
#include "installer/files/dist_files.h"
#include "installer/state/install_state.h"
#include "installer/state/results.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/fat_volume.h"
#include "platform/dos/file_faults.h"
#include "platform/pc/key_words.h"
#include "testing/fat_check.h"
#include "testing/fat_images.h"
#include "testing/folder_cuts.h"
#include "testing/hard_disk_images.h"
#include "tests/installer/installer_fixture.h"
#include "tools/kitbuilder/lzh_writer.h"
#include "tools/kitbuilder/sample_kit.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::vector<uint8_t>>;
using plat::dos::FileChange;

constexpr int ROW_QUREL_EXE = 0;
constexpr int ROW_LHA_EXE = 8;
constexpr int ROW_CFG_PATTERN = 9;
constexpr int ROWS[] = {ROW_QUREL_EXE, ROW_LHA_EXE, ROW_CFG_PATTERN};

// How a child run ends, besides the installer's own exit codes (0 to 9).
constexpr int STOPPED = 90;   // at the chosen change
constexpr int KEYS_OUT = 91;  // it waited for a key the script does not have
constexpr int THREW = 92;
constexpr int FAULT_MADE = 100;  // added when the chosen change was failed

constexpr const char OLD_CONFIG[] = "Qurel 5.2\r\nG4OLD\r\nOLD\r\nA\r\nC:\\OLD\\\r\nC:\\OLD\\\r\n";

std::vector<uint8_t> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

std::vector<uint8_t> self_extracting(const std::vector<kit::LzhMember>& members) {
  std::vector<uint8_t> out = kit::program_stub();
  const std::vector<uint8_t> archive = kit::stored_archive(members);
  out.insert(out.end(), archive.begin(), archive.end());
  return out;
}

bool is_temporary(const std::string& name) {
  return plat::dos::match_name("QUREL$$?.TMP", name) || name == "QUREL.$$$";
}

enum class Stop { None, Kill, Fail };

// One step of what reached an image: bytes written at an offset, or a flush.
struct CutStep {
  bool flush = false;
  uint64_t offset = 0;
  std::vector<uint8_t> bytes;
};

std::vector<CutStep> read_io_log(const fs::path& log) {
  const std::vector<uint8_t> raw = file_bytes(log);
  std::vector<CutStep> steps;
  for (std::size_t at = 0; at + 16 <= raw.size();) {
    uint64_t head[2];
    std::memcpy(head, raw.data() + at, sizeof head);
    at += sizeof head;
    CutStep st;
    st.flush = head[1] == 0;
    st.offset = head[0];
    st.bytes.assign(raw.begin() + static_cast<long>(at),
                    raw.begin() + static_cast<long>(at + head[1]));
    at += head[1];
    steps.push_back(std::move(st));
  }
  return steps;
}

// A fixed sequence of pseudo-random numbers (the same on every machine).
struct Sample {
  uint64_t state = 0x9E3779B97F4A7C15u;
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

// The disk after a cut: what the last flush left, and of the pages written since, those in
// kept.
std::vector<uint8_t> cut_state(const std::vector<uint8_t>& durable, const std::vector<uint8_t>& now,
                               const std::vector<std::size_t>& kept, std::size_t page) {
  std::vector<uint8_t> out = durable;
  for (std::size_t p : kept) {
    const std::size_t from = p * page;
    const std::size_t to = std::min(from + page, now.size());
    std::copy(now.begin() + static_cast<long>(from), now.begin() + static_cast<long>(to),
              out.begin() + static_cast<long>(from));
  }
  return out;
}

// Every state a cut after each write can leave with the pages reaching the disk in offset
// order, and eight other subsets of them, each handed to visit in turn (they are too many to
// hold at once). Runs of pages that only the files' data fill (from metadata_end, past the
// FATs, the root directory and a subdirectory's cluster, which are the first ones of the data
// area here) differ only in the staging file's bytes, so an order cut inside such a run is
// taken once.
void cut_states(const std::vector<uint8_t>& start, const std::vector<CutStep>& steps,
                std::size_t page, std::size_t metadata_end,
                const std::function<void(const std::vector<uint8_t>&)>& visit) {
  std::vector<uint8_t> durable = start;
  std::vector<uint8_t> now = start;
  std::vector<std::size_t> dirty;  // pages, in offset order
  Sample sample;
  for (const CutStep& st : steps) {
    if (st.flush) {
      durable = now;
      dirty.clear();
      continue;
    }
    std::copy(st.bytes.begin(), st.bytes.end(), now.begin() + static_cast<long>(st.offset));
    for (std::size_t p = st.offset / page; p * page < st.offset + st.bytes.size(); ++p) {
      if (!std::binary_search(dirty.begin(), dirty.end(), p)) {
        dirty.insert(std::upper_bound(dirty.begin(), dirty.end(), p), p);
      }
    }
    for (std::size_t n = 0; n <= dirty.size(); ++n) {
      const bool data_run = n > 0 && n < dirty.size() && dirty[n - 1] * page >= metadata_end &&
                            dirty[n] == dirty[n - 1] + 1;
      if (data_run) continue;
      visit(cut_state(durable, now, {dirty.begin(), dirty.begin() + static_cast<long>(n)}, page));
    }
    for (int k = 0; k < 8 && dirty.size() > 1; ++k) {
      std::vector<std::size_t> kept;
      for (std::size_t p : dirty) {
        if (sample.next() & 1) kept.push_back(p);
      }
      visit(cut_state(durable, now, kept, page));
    }
  }
}

class NeverLoseAFile : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    kit_ = s.folder("kit");
    new_files_ = {
        {"QUREL.EXE", kit::sample_contents("QUREL.EXE", 361440)},
        {"LHA.EXE", kit::sample_contents("LHA.EXE", 33965)},
        {"QURELCFG.HLP", kit::sample_contents("QURELCFG.HLP", 30000)},
        {"QURELCFG.TXT", kit::sample_contents("QURELCFG.TXT", 2100)},
    };
    put_file(kit_ / "QUREL6@.EXE", self_extracting({{"QUREL.EXE", new_files_["QUREL.EXE"]}}));
    put_file(kit_ / "LHA.EXE", new_files_["LHA.EXE"]);
    put_file(kit_ / "CFGHELP@.EXE",
             self_extracting({{"QURELCFG.HLP", new_files_["QURELCFG.HLP"]},
                              {"QURELCFG.TXT", new_files_["QURELCFG.TXT"]}}));
    old_files_ = {
        {"QUREL.EXE", std::vector<uint8_t>(300000, 'o')},
        {"LHA.EXE", std::vector<uint8_t>(30000, 'l')},
        {"QURELCFG.HLP", std::vector<uint8_t>(28000, 'h')},
        {"QUREL.CFG", bytes_of(OLD_CONFIG)},
    };
  }

  // The configuration help row's archive with 20 members, more than one batch of them, half of
  // the added ones over old files of their names.
  void many_members() {
    std::vector<kit::LzhMember> members;
    for (const char* name : {"QURELCFG.HLP", "QURELCFG.TXT"}) {
      members.push_back({name, new_files_[name]});
    }
    for (int i = 1; i <= 18; ++i) {
      const std::string name = "QURELCFG.A" + std::string(i < 10 ? "0" : "") + std::to_string(i);
      new_files_[name] = kit::sample_contents(name, 100 + 37 * static_cast<std::size_t>(i));
      members.push_back({name, new_files_[name]});
      if (i % 2 == 0) old_files_[name] = std::vector<uint8_t>(90 + i, 'a');
    }
    put_file(kit_ / "CFGHELP@.EXE", self_extracting(members));
  }

  // The old installation in C:\QUREL\ of a host folder.
  void lay_out_folder() {
    image_.reset();
    out_root_ = s.folder("out");
    fs::create_directories(out_root_ / "QUREL");
    for (const auto& [name, data] : old_files_) put_file(out_root_ / "QUREL" / name, data);
  }

  // The old installation in B:\QUREL\ of a 1.44 MB image, with a filler that leaves the new
  // QUREL.EXE room beside the old one, and the other new files room for what they grow by.
  void lay_out_image() {
    const fs::path work = s.folder("image");
    template_ = fat_images::make_image(work / "TEMPLATE.IMG", "1440");
    fill_template(work, template_.string(), 64 * 512);
    image_ = work / "OUT.IMG";
    out_letter_ = 'B';
    out_kind_ = KIND_144;
  }

  // The same in C:\QUREL\ of the FAT16 partition (from sector 63, as older tools put it) of a 3 MB
  // hard-disk image (clusters of one sector, 16-bit FAT entries), the drive's hard disk. A file
  // that does not fit ends a run on a hard disk rather than being skipped, and the run that follows
  // a stop writes the new QUREL.EXE once more beside the one already in place while the new help
  // file holds the room the old one left: the disk keeps room for a second QUREL.EXE besides.
  void lay_out_hard_disk() {
    const fs::path work = s.folder("hard-disk");
    const hard_disk_images::HardDisk disk =
        hard_disk_images::make_hard_disk(work / "TEMPLATE.IMG", 3, "4", 16, "-s 1", 63);
    ASSERT_EQ(disk.made.status, 0) << disk.made.output;
    template_ = disk.image;
    image_offset_ = disk.offset;
    fill_template(work, disk.mtools_image(), 64 * 512 + 361472);
    image_ = work / "OUT.IMG";
  }

  // The old files put in the template's QUREL folder by mtools, and a filler that leaves the new
  // QUREL.EXE room beside the old one and slack bytes more (the other new files' growth).
  void fill_template(const fs::path& work, const std::string& mtools_image, long long slack) {
    ASSERT_EQ(fat_images::make_dir(mtools_image, "QUREL").status, 0);
    for (const auto& [name, data] : old_files_) {
      put_file(work / name, data);
      ASSERT_EQ(fat_images::put(mtools_image, work / name, "QUREL/" + name).status, 0);
    }
    const long long free_now = fat_images::mdir_free(mtools_image);
    const long long filler = free_now - 361472 - slack;
    ASSERT_GT(filler, 0);
    put_file(work / "FILLER.DAT", std::vector<uint8_t>(static_cast<std::size_t>(filler), 'f'));
    ASSERT_EQ(fat_images::put(mtools_image, work / "FILLER.DAT", "FILLER.DAT").status, 0);
  }

  // The FAT volume's bytes of the output image.
  std::vector<uint8_t> volume_bytes() const {
    std::vector<uint8_t> all = file_bytes(*image_);
    all.erase(all.begin(),
              all.begin() + static_cast<long>(std::min<uint64_t>(image_offset_, all.size())));
    return all;
  }

  void restore_old() {
    if (!image_) {
      fs::remove_all(out_root_ / "QUREL");
      fs::create_directories(out_root_ / "QUREL");
      for (const auto& [name, data] : old_files_) put_file(out_root_ / "QUREL" / name, data);
      return;
    }
    fs::copy_file(template_, *image_, fs::copy_options::overwrite_existing);
  }

  // The rows and the configuration as the main sequence takes them, without the form.
  void reinstall() {
    std::strcpy(install_state.input_drive, "A:");
    std::strcpy(install_state.input_dir, "\\");
    install_state.input_kind = KIND_HARD;
    const char drive[] = {out_letter_, ':', '\0'};
    std::strcpy(install_state.output_drive, drive);
    std::strcpy(install_state.output_dir, "\\QUREL\\");
    install_state.output_kind = out_kind_;
    for (int row : ROWS) {
      int result;
      do result = install_file(row);
      while (result == RESULT_AGAIN);
    }
    plat::dos::set_current_drive(install_state.output_drive[0] - 'A');
    plat::dos::change_directory("\\QUREL");
    set_config_defaults();
    convert_old_config();
    if (!install_state.keep_existing_config) write_config_file();
  }

  // One reinstall in a child process, the change numbered at stopped or failed (from 1); with
  // a log, every write that reaches the image and every flush is recorded in it.
  int child_run(Stop stop, int at, const fs::path* log = nullptr) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (log && image_) record_image_io(*log);
      if (log && !image_) record_host_io(*log);
      if (refuse_unnamed_) plat::dos::set_unnamed_file_hook([] { return false; });
      int seen = 0;
      bool faulted = false;
      if (stop != Stop::None) {
        plat::dos::set_fault_hook([&](FileChange) {
          if (++seen != at) return true;
          if (stop == Stop::Kill) ::_exit(STOPPED);
          faulted = true;
          return false;
        });
      }
      s.drive('A', plat::dos::DiskType::Hard, {}, kit_);
      if (image_) {
        plat::dos::configure_drive(out_letter_, plat::dos::DriveMapping{{*image_}, {}, {}});
      } else {
        s.drive('C', plat::dos::DiskType::Hard, {}, out_root_);
      }
      // Skip at the Abort/Retry/Skip question, any key at a pause.
      for (int i = 0; i < 40; ++i) s.key(key_word_for_char('s'));
      std::optional<int> code;
      try {
        code = s.run([this] { reinstall(); });
      } catch (const plat::headless::KeysExhausted&) {
        ::_exit(KEYS_OUT);
      } catch (...) {
        ::_exit(THREW);
      }
      ::_exit((faulted ? FAULT_MADE : 0) + code.value_or(0));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Each record: the offset and the count as 8 bytes each, then the bytes; a count of 0 is a
  // flush.
  static void record_image_io(const fs::path& log) {
    FILE* out = std::fopen(log.c_str(), "wb");
    if (!out) ::_exit(THREW);
    plat::dos::set_image_io_hook([out](uint64_t offset, const uint8_t* data, std::size_t count) {
      const uint64_t head[2] = {offset, count};
      std::fwrite(head, sizeof head, 1, out);
      if (count > 0) std::fwrite(data, 1, count, out);
      std::fflush(out);
    });
  }

  // Each change to a host folder's names and files as a line of its own.
  static void record_host_io(const fs::path& log) {
    FILE* out = std::fopen(log.c_str(), "wb");
    if (!out) ::_exit(THREW);
    plat::dos::set_host_io_hook([out](const plat::dos::HostIoEvent& event) {
      const std::string line = folder_cuts::to_line(event);
      std::fwrite(line.data(), 1, line.size(), out);
      std::fflush(out);
    });
  }

  // The output folder's files by name.
  Files output_files() {
    Files files;
    if (!image_) {
      for (const auto& e : fs::directory_iterator(out_root_ / "QUREL")) {
        files[e.path().filename().string()] = file_bytes(e.path());
      }
      return files;
    }
    std::string error;
    auto v = plat::dos::fat::Volume::parse(volume_bytes(), error);
    if (!v) {
      ADD_FAILURE() << "the image no longer reads: " << error;
      return files;
    }
    auto dir = v->directory({"QUREL"}, 1);
    if (!dir) {
      ADD_FAILURE() << "QUREL is gone";
      return files;
    }
    for (const auto& e : v->list(*dir)) {
      std::vector<uint8_t> data(e.size);
      if (e.size > 0 && v->read(e, 0, data.data(), data.size()) != static_cast<long>(e.size)) {
        ADD_FAILURE() << e.name << " cannot be read back";
      }
      files[e.name] = std::move(data);
    }
    return files;
  }

  // The disk as a disk check sees it; lost clusters are allowed only after a stop.
  void expect_disk_sound(bool lost_allowed) {
    if (!image_) return;
    std::string error;
    auto v = plat::dos::fat::Volume::parse(volume_bytes(), error);
    ASSERT_TRUE(v) << error;
    const fat_check::Verdict verdict = fat_check::judge(*v);
    for (const std::string& fault : verdict.faults) ADD_FAILURE() << fault;
    const fat_images::ToolResult fsck =
        image_offset_ == 0
            ? fat_images::check(*image_)
            : hard_disk_images::check(hard_disk_images::HardDisk{*image_, image_offset_, {}});
    if (!lost_allowed) {
      EXPECT_EQ(verdict.lost_clusters, 0u);
      EXPECT_EQ(fsck.status, 0) << fsck.output;
      return;
    }
    // What a stop may leave, as fsck.fat words it: a second FAT behind the first, clusters
    // that nothing owns, and a staging file whose chain runs past its size. Any other finding
    // (shared clusters above all) is a fault.
    constexpr std::string_view ALLOWED[] = {
        "fsck.fat ",
        "FATs differ but appear to be intact.",
        "  Using first FAT.",
        "Reclaimed ",
        "  File size is ",
        "  Truncating file to ",
        "Leaving filesystem unchanged.",
    };
    std::istringstream lines(fsck.output);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line.find(image_->string()) == 0) continue;  // the checked file's name
      bool allowed = false;
      for (std::string_view start : ALLOWED) allowed = allowed || line.rfind(start, 0) == 0;
      if (line.rfind("/QUREL/", 0) == 0) allowed = is_temporary(line.substr(7));
      EXPECT_TRUE(allowed) << "fsck.fat: " << line << "\n" << fsck.output;
    }
  }

  // A state a cut left, as our checker and (when asked) fsck.fat see it: nothing worse than a
  // stop leaves, and nothing that keeps the next run from writing.
  void expect_cut_sound(const std::vector<uint8_t>& state, bool with_fsck) {
    std::string error;
    const auto from =
        state.begin() + static_cast<long>(std::min<uint64_t>(image_offset_, state.size()));
    auto v = plat::dos::fat::Volume::parse(std::vector<uint8_t>(from, state.end()), error);
    ASSERT_TRUE(v) << error;
    for (const std::string& fault : fat_check::judge(*v).faults) ADD_FAILURE() << fault;
    EXPECT_EQ(v->damage(), std::nullopt);
    if (with_fsck) expect_disk_sound(true);
  }

  // Every old file whole-old or whole-new under its name, a new one absent or whole, nothing
  // else but what the next run clears.
  void expect_whole_files(const Files& reference) {
    const Files now = output_files();
    for (const auto& [name, old_data] : old_files_) {
      auto it = now.find(name);
      if (it == now.end()) {
        ADD_FAILURE() << name << " is missing";
        continue;
      }
      const auto fresh = reference.find(name);
      EXPECT_TRUE(it->second == old_data ||
                  (fresh != reference.end() && it->second == fresh->second))
          << name << " is neither the old nor the new file (" << it->second.size() << " bytes)";
    }
    for (const auto& [name, data] : now) {
      if (old_files_.count(name) || is_temporary(name)) continue;
      auto fresh = reference.find(name);
      if (fresh == reference.end()) {
        ADD_FAILURE() << "unexpected " << name;
      } else {
        EXPECT_EQ(data, fresh->second) << name << " is partial";
      }
    }
  }

  // A run without faults completes and leaves the installation as the reference has it.
  void expect_recovery(const Files& reference) {
    EXPECT_EQ(child_run(Stop::None, 0), 0);
    const Files now = output_files();
    EXPECT_EQ(now.size(), reference.size());
    for (const auto& [name, data] : reference) {
      auto it = now.find(name);
      ASSERT_NE(it, now.end()) << name << " missing after the next run";
      EXPECT_EQ(it->second, data) << name;
    }
    expect_disk_sound(false);
  }

  // Stops or fails every change of a reinstall in turn, checking each.
  void every_change(Stop stop) {
    restore_old();
    ASSERT_EQ(child_run(Stop::None, 0), 0);
    const Files reference = output_files();
    for (const auto& [name, data] : new_files_) EXPECT_EQ(reference.at(name), data) << name;
    EXPECT_NE(reference.at("QUREL.CFG"), old_files_["QUREL.CFG"]);

    int at = 1;
    for (;; ++at) {
      SCOPED_TRACE(testing::Message() << "change " << at);
      restore_old();
      const int code = child_run(stop, at);
      if (stop == Stop::Kill && code != STOPPED) {
        EXPECT_EQ(code, 0);
        break;
      }
      if (stop == Stop::Fail && code < FAULT_MADE) {
        EXPECT_EQ(code, 0);
        break;
      }
      if (stop == Stop::Fail) {
        EXPECT_LT(code - FAULT_MADE, STOPPED) << "ended " << code;
      }
      expect_whole_files(reference);
      expect_disk_sound(true);
      expect_recovery(reference);
      if (HasFailure()) break;
    }
    // A reinstall makes dozens of changes; a hook that saw none would test nothing.
    EXPECT_GT(at, 20);
  }

  // Rebuilds and checks every state a power cut can leave (see the power-cut tests below).
  void power_cut_at_any_point() {
    restore_old();
    ASSERT_EQ(child_run(Stop::None, 0), 0);
    const Files reference = output_files();
    restore_old();
    const std::vector<uint8_t> start = file_bytes(*image_);
    const fs::path log = s.folder("log") / "io.log";
    ASSERT_EQ(child_run(Stop::None, 0, &log), 0);
    const std::vector<CutStep> steps = read_io_log(log);
    ASSERT_GT(std::count_if(steps.begin(), steps.end(), [](const CutStep& st) { return st.flush; }),
              5);

    // The FATs, the root directory and the first clusters of the data area.
    std::string error;
    const auto volume = plat::dos::fat::Volume::parse(volume_bytes(), error);
    ASSERT_TRUE(volume) << error;
    const std::size_t metadata_end = image_offset_ + volume->layout().data_offset + 16 * 512;
    const auto every_state = [&](const std::function<void(const std::vector<uint8_t>&)>& visit) {
      for (std::size_t page : {std::size_t{4096}, std::size_t{512}}) {
        cut_states(start, steps, page, metadata_end, visit);
      }
    };
    std::size_t count = 0;
    every_state([&](const std::vector<uint8_t>&) { ++count; });
    ASSERT_GT(count, 500u);
    std::size_t i = 0;
    std::size_t checked = 0;
    every_state([&](const std::vector<uint8_t>& state) {
      const std::size_t at = i++;
      if (HasFailure()) return;
      SCOPED_TRACE(testing::Message() << "state " << at << " of " << count);
      put_file(*image_, state);
      expect_whole_files(reference);
      expect_cut_sound(state, at % 64 == 0);
      if (at % (count / 8) == 0) {
        expect_recovery(reference);
        ++checked;
      }
    });
    EXPECT_GE(checked, 8u);
  }

  // Rebuilds every state a power cut can leave in the output folder of a host folder (see
  // folder_cuts.h): each holds every old file under its name, and under every name but a
  // staging one a file whose bytes all reached the disk. The run's changes are returned.
  std::vector<plat::dos::HostIoEvent> folder_power_cuts() {
    restore_old();
    const fs::path folder = out_root_ / "QUREL";
    const folder_cuts::State start = folder_cuts::folder_state(folder.string());
    const fs::path log = s.folder("log") / "host.log";
    EXPECT_EQ(child_run(Stop::None, 0, &log), 0);
    const std::vector<uint8_t> text = file_bytes(log);
    std::vector<plat::dos::HostIoEvent> events =
        folder_cuts::from_lines(std::string(text.begin(), text.end()));
    std::size_t states = 0;
    folder_cuts::cut_states(start, events, [&](const folder_cuts::State& state) {
      const std::size_t at = states++;
      if (HasFailure()) return;
      SCOPED_TRACE(testing::Message() << "state " << at);
      for (const auto& [name, data] : old_files_) {
        EXPECT_EQ(state.count((folder / name).string()), 1u) << name << " lost at a cut";
      }
      for (const auto& [path, entry] : state) {
        const std::string name = fs::path(path).filename().string();
        EXPECT_TRUE(entry.whole || is_temporary(name)) << name << " may be partial after a cut";
      }
    });
    EXPECT_GT(states, 100u);
    return events;
  }

  // How the new files that replaced no old one took their names: given straight (Named) or
  // renamed from a staging name, counted over the run's changes.
  std::pair<int, int> new_names_taken(const std::vector<plat::dos::HostIoEvent>& events) const {
    std::pair<int, int> taken;
    for (const plat::dos::HostIoEvent& e : events) {
      const bool named = e.op == plat::dos::HostIo::Named;
      const bool renamed = e.op == plat::dos::HostIo::Renamed;
      const std::string name = fs::path(renamed ? e.to : e.path).filename().string();
      if (!new_files_.count(name) || old_files_.count(name)) continue;
      if (named) ++taken.first;
      if (renamed) ++taken.second;
    }
    return taken;
  }

  fs::path kit_;
  fs::path out_root_;
  fs::path template_;
  std::optional<fs::path> image_;
  uint64_t image_offset_ = 0;  // of the FAT volume in the image
  char out_letter_ = 'C';
  int out_kind_ = KIND_HARD;
  Files new_files_;
  Files old_files_;
  bool refuse_unnamed_ = false;  // the host makes no file without a name
};

// A power cut keeps any part of what was written since the last flush. A reinstall onto the
// nearly full image is recorded write by write, and the states a cut can leave are rebuilt from
// it: after each write, the pages written since the last flush (4 KiB pages, then 512-byte
// sectors) reach the disk in offset order up to any point, and in a fixed sample of other
// subsets. Every state must hold each file whole, old or new, with nothing worse than what a
// stop leaves; a sample of them must let the next run finish cleanly.
TEST_F(NeverLoseAFile, PowerCutAtAnyPointOnAFullImage) {
  lay_out_image();
  power_cut_at_any_point();
}

TEST_F(NeverLoseAFile, PowerCutAtAnyPointOnAFullHardDiskImage) {
  lay_out_hard_disk();
  power_cut_at_any_point();
}

// The members of an archive are written without a flush between them, brought to the disk by
// one flush for a batch of 16, and only then named; the files they replace give their room back
// after one more. A cut among the batch's data, between its flush and the names, among the
// names or before the old files' room is freed must leave each file old or new.
TEST_F(NeverLoseAFile, PowerCutAtAnyPointInBatchesOfMembers) {
  many_members();
  lay_out_image();
  power_cut_at_any_point();
}

// In a host folder a member that replaces no file is made without a name and given its name
// after its batch's flush; a replacing one is renamed over the old file from its staging name.
// A cut keeps only the names flushed and any first few of the changes since, and only the bytes
// synced: no state may hold a name on a file not whole, and none may lose an old file.
TEST_F(NeverLoseAFile, PowerCutAtAnyPointInBatchesOfMembersInAFolder) {
  many_members();
  lay_out_folder();
  const std::pair<int, int> taken = new_names_taken(folder_power_cuts());
  EXPECT_GT(taken.first, 8);
  EXPECT_EQ(taken.second, 0);
}

// Where the host's file system makes no file without a name, every member is written under a
// staging name and renamed, and the same holds.
TEST_F(NeverLoseAFile, PowerCutAtAnyPointInAFolderWithoutUnnamedFiles) {
  many_members();
  lay_out_folder();
  refuse_unnamed_ = true;
  const std::pair<int, int> taken = new_names_taken(folder_power_cuts());
  EXPECT_EQ(taken.first, 0);
  EXPECT_GT(taken.second, 8);
}

TEST_F(NeverLoseAFile, KilledAtEveryChangeInBatchesOfMembersInAFolder) {
  many_members();
  lay_out_folder();
  every_change(Stop::Kill);
}

TEST_F(NeverLoseAFile, KilledAtEveryChangeInAFolderWithoutUnnamedFiles) {
  many_members();
  lay_out_folder();
  refuse_unnamed_ = true;
  every_change(Stop::Kill);
}

TEST_F(NeverLoseAFile, KilledAtEveryChangeInBatchesOfMembers) {
  many_members();
  lay_out_hard_disk();
  every_change(Stop::Kill);
}

TEST_F(NeverLoseAFile, KilledAtEveryChangeOnAFolder) {
  lay_out_folder();
  every_change(Stop::Kill);
}

TEST_F(NeverLoseAFile, FailedAtEveryChangeOnAFolder) {
  lay_out_folder();
  every_change(Stop::Fail);
}

TEST_F(NeverLoseAFile, KilledAtEveryChangeOnAFullImage) {
  lay_out_image();
  every_change(Stop::Kill);
}

TEST_F(NeverLoseAFile, FailedAtEveryChangeOnAFullImage) {
  lay_out_image();
  every_change(Stop::Fail);
}

TEST_F(NeverLoseAFile, KilledAtEveryChangeOnAFullHardDiskImage) {
  lay_out_hard_disk();
  every_change(Stop::Kill);
}

TEST_F(NeverLoseAFile, FailedAtEveryChangeOnAFullHardDiskImage) {
  lay_out_hard_disk();
  every_change(Stop::Fail);
}

// Whatever another user of a shared output folder puts under a temporary name (a link to a file
// or a folder elsewhere, a link to nothing, a folder) is never written through or renamed into
// place: the installation goes on under another staging name, and the configuration keeps the
// old file where its temporary name cannot be cleared.
TEST_F(NeverLoseAFile, NamesPlantedUnderTheTemporaryNamesAreNotWrittenThrough) {
  enum class Plant { FileLink, FolderLink, DanglingLink, Folder };
  struct Case {
    std::vector<std::string> names;
    Plant plant;
    bool config_written;  // the configuration's temporary name could be cleared
  };
  // Every staging name there is (one of them in the host's lower case).
  std::vector<std::string> every_staging = {"QUREL$$$.TMP", "qurel$$1.tmp"};
  for (char c : std::string("23456789ABCDEFGHIJ")) {
    every_staging.push_back(std::string("QUREL$$") + c + ".TMP");
  }
  const Case cases[] = {
      {{"QUREL$$$.TMP"}, Plant::FileLink, true},     {{"qurel$$$.tmp"}, Plant::FolderLink, true},
      {{"QUREL$$$.TMP"}, Plant::DanglingLink, true}, {{"QUREL$$$.TMP"}, Plant::Folder, true},
      {{"QUREL.$$$"}, Plant::FileLink, true},        {{"qurel.$$$"}, Plant::DanglingLink, true},
      {{"QUREL.$$$"}, Plant::Folder, false},         {every_staging, Plant::Folder, true},
  };
  lay_out_folder();
  const fs::path elsewhere = s.folder("elsewhere");
  const std::vector<uint8_t> theirs(100, 't');
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.names.front() << " x" << c.names.size() << " plant "
                                    << static_cast<int>(c.plant));
    restore_old();
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere / "folder");
    put_file(elsewhere / "theirs.dat", theirs);
    for (const std::string& name : c.names) {
      const fs::path at = out_root_ / "QUREL" / name;
      switch (c.plant) {
        case Plant::FileLink:
          fs::create_symlink(elsewhere / "theirs.dat", at);
          break;
        case Plant::FolderLink:
          fs::create_symlink(elsewhere / "folder", at);
          break;
        case Plant::DanglingLink:
          fs::create_symlink(elsewhere / "nothing.dat", at);
          break;
        case Plant::Folder:
          fs::create_directory(at);
          break;
      }
    }
    EXPECT_EQ(child_run(Stop::None, 0), 0);
    EXPECT_EQ(file_bytes(elsewhere / "theirs.dat"), theirs);
    EXPECT_TRUE(fs::is_empty(elsewhere / "folder"));
    EXPECT_FALSE(fs::exists(elsewhere / "nothing.dat"));
    const bool staging_left = c.names.size() == every_staging.size();
    for (const auto& [name, data] : new_files_) {
      const fs::path p = out_root_ / "QUREL" / name;
      EXPECT_FALSE(fs::is_symlink(p)) << name;
      if (staging_left) {
        // Every staging name is a folder: nothing can be installed, and the old files stay.
        if (old_files_.count(name)) {
          EXPECT_EQ(file_bytes(p), old_files_[name]) << name;
        }
      } else {
        EXPECT_EQ(file_bytes(p), data) << name;
      }
    }
    const std::vector<uint8_t> config = file_bytes(out_root_ / "QUREL" / "QUREL.CFG");
    EXPECT_EQ(config != old_files_["QUREL.CFG"], c.config_written);
    EXPECT_FALSE(fs::is_symlink(out_root_ / "QUREL" / "QUREL.CFG"));
  }
}

// A final name that is a link (to a file elsewhere) is refused as a file that cannot be written:
// the link and what it leads to stay as they were.
TEST_F(NeverLoseAFile, AFinalNameThatIsALinkIsRefused) {
  lay_out_folder();
  const fs::path elsewhere = s.folder("elsewhere");
  const std::vector<uint8_t> theirs(100, 't');
  put_file(elsewhere / "theirs.exe", theirs);
  const fs::path link = out_root_ / "QUREL" / "QUREL.EXE";
  fs::remove(link);
  fs::create_symlink(elsewhere / "theirs.exe", link);
  s.drive('A', plat::dos::DiskType::Hard, {}, kit_);
  s.drive('C', plat::dos::DiskType::Hard, {}, out_root_);
  const std::string screen = screen_at_key_wait([this] { reinstall(); });
  EXPECT_TRUE(contains(screen, "I couldn't install QUREL.EXE")) << screen;
  EXPECT_TRUE(contains(screen, "The file cannot be written on C: (extracting from")) << screen;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(file_bytes(elsewhere / "theirs.exe"), theirs);
  for (const auto& e : fs::directory_iterator(out_root_ / "QUREL")) {
    EXPECT_FALSE(is_temporary(e.path().filename().string())) << e.path();
  }
}

// An old QUREL.CFG that cannot be read holds the user's settings all the same: it is kept as it
// is, one line says so, and no new file is written. Run as another user where the tests run as
// root, whom no permission stops.
TEST_F(NeverLoseAFile, AnUnreadableConfigurationIsKept) {
  lay_out_folder();
  const fs::path config = out_root_ / "QUREL" / "QUREL.CFG";
  fs::permissions(config, fs::perms::none);
  if (::geteuid() == 0) {
    // The other user must reach the folder: every folder of the session, below the host's
    // temporary folder, is opened to all.
    const fs::path top = fs::temp_directory_path();
    for (fs::path p = out_root_ / "QUREL"; p != top && p != p.root_path(); p = p.parent_path()) {
      ::chmod(p.c_str(), 0777);
    }
  }
  for (const bool press_key : {false, true}) {
    SCOPED_TRACE(press_key ? "after the key" : "at the pause");
    const pid_t pid = ::fork();
    if (pid == 0) {
      constexpr uid_t NOBODY = 65534;
      if (::geteuid() == 0 && (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) ::_exit(THREW);
      s.drive('C', plat::dos::DiskType::Hard, {}, out_root_);
      std::strcpy(install_state.output_drive, "C:");
      std::strcpy(install_state.output_dir, "\\QUREL\\");
      if (press_key) s.key(key_word_for_char('s'));
      int result = 99;
      try {
        s.run([&result] {
          set_config_defaults();
          result = convert_old_config();
        });
      } catch (const plat::headless::KeysExhausted&) {
        const bool said = contains(s.screen_text(), "I cannot read the old QUREL.CFG file on") &&
                          contains(s.screen_text(), "it is left as it is");
        ::_exit(said ? KEYS_OUT : THREW);
      }
      ::_exit(result == CONVERT_KEPT && install_state.keep_existing_config == 1 ? 0 : THREW);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), press_key ? 0 : KEYS_OUT);
  }
  fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(file_bytes(config), old_files_["QUREL.CFG"]);
}

}  // namespace
