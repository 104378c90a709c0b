// Whole installations from the sample kit on three 720 KB diskette images, made by the kit
// builder with mformat and mcopy: onto a hard disk with the diskettes changed by Ctrl-F4, and
// onto a 360 KB output image that runs out of room. The input images are never written, and
// fsck.fat finds every image the installer wrote clean.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "installer/files/dist_files.h"
#include "installer/sequence/main_sequence.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/file_faults.h"
#include "platform/pc/keyboard.h"
#include "testing/fat_images.h"
#include "testing/file_helpers.h"
#include "testing/temp_folder.h"
#include "tests/installer/sequence/sequence_fixture.h"
#include "tools/kitbuilder/sample_kit.h"

namespace {

namespace fs = std::filesystem;
using namespace fat_images;
using testing_files::file_bytes;

class ImageRun : public DriverTest {
 protected:
  // The archiver takes seconds to make an image kit. ctest runs each test as a process of its
  // own and makes the kit once for all of them (IMAGE_KIT); a run of the program by hand makes
  // one for the whole suite.
  static void SetUpTestSuite() {
    options_.images = true;
    if (fs::exists(fs::path(IMAGE_KIT) / "DISK3.IMG")) {
      options_.out = IMAGE_KIT;
      return;
    }
    const plat::testing::TempFolder& root = kit_root_.emplace("qurel-image-kit");
    std::ofstream(root / "list.com") << "viewer";
    options_.out = root / "kit";
    options_.list_com = root / "list.com";
    kit::build_sample_kit(options_);
  }
  static void TearDownTestSuite() { kit_root_.reset(); }

  // The three diskettes in drive A:, the program's folder as D:, an empty hard disk C:.
  void SetUp() override {
    const fs::path disks = s.folder("disks");
    for (int disk = 1; disk <= 3; ++disk) {
      const fs::path copy = disks / kit::disk_image(options_, disk).filename();
      fs::copy_file(kit::disk_image(options_, disk), copy);
      inputs_.push_back(copy);
      input_bytes_.push_back(file_bytes(copy));
    }
    plat::dos::configure_drive('A', plat::dos::DriveMapping{inputs_, {}, {}});
    const fs::path program = s.folder("program");
    fs::copy(kit::program_folder(options_), program);
    s.drive('D', plat::dos::DiskType::Hard, {}, program);
    c_ = s.drive('C');
    plat::set_pace_percent(0);
  }

  void answer(const std::vector<uint16_t>& keys) {
    for (uint16_t k : keys) s.key_at_wait(k);
  }
  void answer_text(const std::string& text) { s.type_at_wait(text); }
  // Up to the first file: no printing, colour, the installation, the introduction, A:\ as the
  // input (over the offered D:\), output as given, the first TNC help file.
  void answer_locations(const std::string& output) {
    answer({key_word_for_char('n'), key_word_for_char('2'), key_word_for_char('1'),
            key_word_for_char('x'), KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE});
    answer_text("A:\\\r");
    answer(std::vector<uint16_t>(12, KEY_BACKSPACE));
    answer_text(output + "\r");
  }

  std::optional<int> run() {
    return s.run([&] { result_ = run_installer({"D:\\INSTALL.EXE"}); });
  }

  void expect_inputs_unchanged() {
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
      EXPECT_EQ(file_bytes(inputs_[i]), input_bytes_[i]) << inputs_[i];
    }
  }

  bool shows(const std::string& text) const {
    return s.screen_text().find(text) != std::string::npos;
  }

  static inline std::optional<plat::testing::TempFolder> kit_root_;
  static inline kit::KitOptions options_;
  std::vector<fs::path> inputs_;
  std::vector<std::vector<uint8_t>> input_bytes_;
  fs::path c_;
  int result_ = -100;
};

TEST_F(ImageRun, InstallsFromThreeDiskettesChangedWithCtrlF4) {
  answer_locations("C:\\QUREL\\");
  answer({KEY_ENTER});               // the first TNC help file
  answer({KEY_CTRL_F4, KEY_ENTER});  // Disk 2
  answer({KEY_CTRL_F4, KEY_ENTER});  // Disk 3
  answer({KEY_ESC, KEY_ENTER});      // the settings form, the note on the manual

  ASSERT_EQ(run(), std::nullopt) << s.screen_text();
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(s.keys_left(), 0u) << s.screen_text();
  EXPECT_EQ(install_state.install_errors, 0);
  for (int i = 0; i < DIST_FILE_COUNT; ++i) {
    const DistFileEntry& row = DIST_FILES[i];
    std::string name = row.target_name;
    if (name == "QURELCFG.*") name = "QURELCFG.HLP";
    const bool help = name.size() > 4 && name.substr(name.size() - 4) == ".HLP";
    if (help && name != "REMOTE.HLP" && name != "QURELCFG.HLP" && name != "TNC2.HLP") continue;
    ASSERT_TRUE(fs::exists(c_ / "QUREL" / name)) << name << install_state.chosen_tnc_help;
    EXPECT_EQ(fs::file_size(c_ / "QUREL" / name), static_cast<uintmax_t>(row.size)) << name;
  }
  EXPECT_TRUE(fs::exists(c_ / "QUREL" / "QUREL.DOC"));
  EXPECT_TRUE(fs::exists(c_ / "QUREL" / "QUREL.CFG"));
  expect_inputs_unchanged();
}

TEST_F(ImageRun, A360KOutputDisketteFillsUpAndAsksToAbortRetryOrSkip) {
  const fs::path out = make_image(s.folder("out") / "OUT.IMG", "360");
  plat::dos::configure_drive('B', plat::dos::DriveMapping{{out}, {}, {}});
  answer_locations("B:\\");
  answer({KEY_ENTER});  // "Place Output diskette in B:"
  answer({KEY_ENTER});  // the first TNC help file
  // QUREL.EXE takes 353 of the 354 clusters: REMOTE.INF is skipped, and the question comes
  // again for REMOTE.HLP, naming the whole clusters its 2497 bytes take.
  answer({key_word_for_char('s')});
  EXPECT_THROW(run(), plat::headless::KeysExhausted);
  EXPECT_TRUE(shows("Insufficient space on B: - REMOTE.HLP requires 3072 bytes."))
      << s.screen_text();
  EXPECT_TRUE(shows("A(bort), R(etry), S(kip)")) << s.screen_text();

  EXPECT_EQ(read_back(out, "QUREL.EXE"), [] {
    auto data = kit::sample_contents("QUREL.EXE", 361440);
    return std::string(data.begin(), data.end());
  }());
  EXPECT_EQ(mdir_free(out), 1024);
  const auto r = check(out);
  EXPECT_EQ(r.status, 0) << r.output;
  expect_inputs_unchanged();
}

// Two installations started together into one output (a folder, or an image) never mix their
// files: the second is told at the output question that another one writes there, and every
// file left is whole and the one a run alone installs. Each run is a child process; the pair
// wait on one pipe and start as it closes.
class TwoRuns : public ImageRun {
 protected:
  void into_one_output(bool on_image);
  std::map<std::string, std::string> installed(bool on_image, const fs::path& image) const;
  int runs(int count, bool on_image, const std::string& output, const fs::path& image);
};

// The files the output holds now, by the table's names.
std::map<std::string, std::string> TwoRuns::installed(bool on_image, const fs::path& image) const {
  std::map<std::string, std::string> files;
  for (int i = 0; i < DIST_FILE_COUNT; ++i) {
    std::string name = DIST_FILES[i].target_name;
    if (name == "QURELCFG.*") name = "QURELCFG.HLP";
    std::string got;
    if (on_image) {
      got = read_back(image, name);
      if (got.rfind("mtype: ", 0) == 0) continue;
    } else if (fs::exists(c_ / "QUREL" / name)) {
      const auto bytes = file_bytes(c_ / "QUREL" / name);
      got.assign(bytes.begin(), bytes.end());
    } else {
      continue;
    }
    files[name] = got;
  }
  return files;
}

// count runs of the whole installation into output, at once; how many ended well.
int TwoRuns::runs(int count, bool on_image, const std::string& output, const fs::path& image) {
  answer_locations(output);
  if (on_image) answer({KEY_ENTER});  // "Place Output diskette in B:"
  answer({KEY_ENTER});                // the first TNC help file
  answer({KEY_CTRL_F4, KEY_ENTER});   // Disk 2
  answer({KEY_CTRL_F4, KEY_ENTER});   // Disk 3
  answer({KEY_ESC, KEY_ENTER});       // the settings form, the note on the manual
  // The second run starts once the first has made a few changes, so that the two are at
  // different steps (twins at the same step would write the same bytes).
  int start[2];
  EXPECT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int n = 0; n < count; ++n) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(start[n == 0 ? 0 : 1]);
      if (n == 0) {
        plat::dos::set_fault_hook([&, changes = 0](plat::dos::FileChange) mutable {
          if (++changes == 30) ::close(start[1]);
          return true;
        });
      } else {
        char ch;
        while (::read(start[0], &ch, 1) < 0 && errno == EINTR) {
        }
      }
      // Each run reads the image as it finds it when it starts.
      if (on_image) plat::dos::configure_drive('B', plat::dos::DriveMapping{{image}, {}, {}});
      int code = 90;
      try {
        code = run().value_or(result_);
      } catch (...) {
        code = 91;  // it waited for keys the script does not have: it was refused
      }
      ::_exit(code);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  int finished = 0;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++finished;
  }
  return finished;
}

void TwoRuns::into_one_output(bool on_image) {
  {
    // A 2.88 MB diskette: the whole sample kit fits on it.
    const fs::path blank = make_image(s.folder("blank") / "BLANK.IMG", "2880");
    const fs::path image = s.folder("pair") / "OUT.IMG";
    if (on_image) fs::copy_file(blank, image);
    const std::string output = on_image ? "B:\\" : "C:\\QUREL\\";
    ASSERT_EQ(runs(1, on_image, output, image), 1);
    const auto alone = installed(on_image, image);
    ASSERT_GT(alone.size(), 10u);
    if (on_image) {
      fs::copy_file(blank, image, fs::copy_options::overwrite_existing);
    } else {
      fs::remove_all(c_ / "QUREL");
    }
    EXPECT_GE(runs(2, on_image, output, image), 1);
    const auto together = installed(on_image, image);
    EXPECT_EQ(together.size(), alone.size());
    for (const auto& [name, bytes] : together) {
      const auto want = alone.find(name);
      EXPECT_TRUE(want != alone.end() && want->second == bytes) << name << " is not whole";
    }
    if (on_image) {
      const auto r = check(image);
      EXPECT_EQ(r.status, 0) << r.output;
    }
  }
}

TEST_F(TwoRuns, IntoOneFolderNeverMixFiles) {
  into_one_output(false);
}

TEST_F(TwoRuns, IntoOneImageNeverMixFiles) {
  into_one_output(true);
}

// The free space the drive reports can be wrong (set by hand): the write itself then finds the
// diskette full, and the row fails as on a full diskette, leaving nothing half-written.
TEST_F(ImageRun, AWriteThatDoesNotFitFailsAsOnAFullDiskette) {
  const fs::path out = make_image(s.folder("out") / "OUT.IMG", "360");
  plat::dos::configure_drive('B', plat::dos::DriveMapping{{out}, {}, 2000000});
  answer_locations("B:\\");
  answer({KEY_ENTER, KEY_ENTER});  // "Place Output diskette in B:", the first TNC

  EXPECT_THROW(run(), plat::headless::KeysExhausted);
  EXPECT_TRUE(shows("I couldn't install REMOTE.INF")) << s.screen_text();
  EXPECT_TRUE(shows("The disk in B: is full")) << s.screen_text();
  EXPECT_EQ(run_tool("mdir -i " + shell_quoted(out.string()) + " ::REMOTE.INF").status, 1);
  const auto r = check(out);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(mdir_free(out), 1024);
  expect_inputs_unchanged();
}

// The same over a folder of the 360 KB kind: it holds no more than the diskette would.
TEST_F(ImageRun, AFolderOfTheDisketteKindFillsUpAsTheDisketteWould) {
  const fs::path out = s.drive('B', plat::dos::DiskType::D360, 2000000);
  answer_locations("B:\\");
  answer({KEY_ENTER, KEY_ENTER});

  EXPECT_THROW(run(), plat::headless::KeysExhausted);
  EXPECT_TRUE(shows("I couldn't install REMOTE.INF")) << s.screen_text();
  EXPECT_TRUE(shows("The disk in B: is full")) << s.screen_text();
  EXPECT_EQ(fs::file_size(out / "QUREL.EXE"), 361440u);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"QUREL.EXE"});
}

}  // namespace
