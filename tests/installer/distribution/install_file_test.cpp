// Installing single rows of the distribution table from the sample kit: diskette prompts, the
// free-space check and its answers, the pattern row, plain rows, the TNC help file rule, and
// failures that must not count as done.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "installer/distribution/install_file.h"
#include "installer/files/dist_files.h"
#include "installer/status/message_fit.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/file_faults.h"
#include "testing/fat_images.h"
#include "tests/installer/installer_fixture.h"
#include "tools/kitbuilder/lzh_writer.h"
#include "tools/kitbuilder/sample_kit.h"

using plat::dos::DiskType;

namespace {

constexpr int ROW_QUREL_EXE = 0;
constexpr int ROW_LHA_EXE = 8;
constexpr int ROW_CFG_PATTERN = 9;
constexpr int ROW_COMINIT = 10;
constexpr int ROW_MAN01 = 11;
constexpr int ROW_FIRST_TNC = 26;

class InstallFile : public InstallerTest {
 protected:
  // The sample kit on three diskettes in drive A (the first one in the drive), the output on
  // a hard disk C: with as much room as asked.
  void lay_out(DiskType input_type, std::optional<uint32_t> free = {},
               DiskType output_type = DiskType::Hard, char output_letter = 'C') {
    kit_.out = s.folder("kit");
    kit_.stored_only = true;
    kit::build_sample_kit(kit_);
    plat::dos::DriveMapping a;
    for (int d = 1; d <= 3; ++d) a.diskettes.push_back(kit::disk_folder(kit_, d));
    a.type = input_type;
    a.puts_in_named = changer_puts_in_;
    plat::dos::configure_drive('A', a);
    out_root_ = s.drive(output_letter, output_type, free);
    std::strcpy(install_state.input_drive, "A:");
    std::strcpy(install_state.input_dir, "\\");
    install_state.input_kind = static_cast<int16_t>(*classify(input_type));
    std::snprintf(install_state.output_drive, 3, "%c:", output_letter);
    std::strcpy(install_state.output_dir, "\\QUREL\\");
    install_state.output_kind = static_cast<int16_t>(*classify(output_type));
  }

  static std::optional<int> classify(DiskType t) {
    switch (t) {
      case DiskType::D360:
        return 360;
      case DiskType::D720:
      case DiskType::D1200:
        return 720;
      case DiskType::D1440:
        return 144;
      case DiskType::Hard:
        return 0;
    }
    return std::nullopt;
  }

  fs::path out_dir() const { return out_root_ / "QUREL"; }

  std::optional<int> install(int row, int* result) {
    return s.run([row, result] { *result = install_file(row); });
  }

  kit::KitOptions kit_;
  fs::path out_root_;
  bool changer_puts_in_ = false;  // drive A: puts in the diskette a prompt names
};

TEST_F(InstallFile, ArchiveRowIsExtractedIntoANewOutputDirectory) {
  lay_out(DiskType::D1440);
  int result = 99;
  EXPECT_EQ(install(ROW_QUREL_EXE, &result), std::nullopt);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(file_bytes(out_dir() / "QUREL.EXE"),
            kit::sample_contents("QUREL.EXE", static_cast<std::size_t>(DIST_FILES[0].size)));
  EXPECT_FALSE(fs::exists(out_dir() / "QUREL$$$.TMP"));
  EXPECT_EQ(install_state.install_errors, 0);
  // The announcement and the pause after the work.
  const auto& p = s.pauses();
  EXPECT_EQ(std::count(p.begin(), p.end(), 2000u), 2);
  EXPECT_TRUE(contains(s.row_text(18), "QUREL.EXE"));
}

TEST_F(InstallFile, MissingFoldersAboveTheOutputDirectoryAreMade) {
  lay_out(DiskType::Hard);
  std::strcpy(install_state.output_dir, "\\PROGRAMS\\RADIO\\QUREL\\");
  int result = 99;
  install(ROW_LHA_EXE, &result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(fs::exists(out_root_ / "PROGRAMS" / "RADIO" / "QUREL" / "LHA.EXE"));
}

TEST_F(InstallFile, PatternRowExtractsTheMatchingMembers) {
  lay_out(DiskType::D1440);
  plat::dos::change_diskettes();  // disk 2
  int result = 99;
  install(ROW_CFG_PATTERN, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(file_bytes(out_dir() / "QURELCFG.HLP"),
            kit::sample_contents("QURELCFG.HLP", static_cast<std::size_t>(DIST_FILES[9].size)));
}

TEST_F(InstallFile, PlainSelfExtractingRowIsCopiedUnextracted) {
  lay_out(DiskType::D1440);
  plat::dos::change_diskettes();
  int result = 99;
  install(ROW_COMINIT, &result);
  EXPECT_EQ(result, 0);
  auto copied = file_bytes(out_dir() / "COMINIT@.EXE");
  EXPECT_EQ(copied, file_bytes(kit::disk_folder(kit_, 2) / "COMINIT@.EXE"));
  EXPECT_EQ(copied.size(), static_cast<std::size_t>(DIST_FILES[ROW_COMINIT].size));
  EXPECT_FALSE(fs::exists(out_dir() / "COMINIT.COM"));
}

struct DisketteCase {
  const char* label;
  DiskType type;
  int row;
  int changes;  // Ctrl-F4 presses before the row's diskette is in
};

void PrintTo(const DisketteCase& c, std::ostream* os) {
  *os << c.label;
}

class DiskettePrompt : public InstallFile, public ::testing::WithParamInterface<DisketteCase> {};

TEST_P(DiskettePrompt, AsksForTheRowsDiskThenGoesOnAfterTheChange) {
  const DisketteCase& c = GetParam();
  lay_out(c.type);
  std::strcpy(install_state.chosen_tnc_help, "DSP-12");
  std::string screen = screen_at_key_wait([&] { install_file(c.row); });
  char want[80];
  std::snprintf(want, sizeof want, "I am looking for A:\\%s. It should be on Disk %d",
                DIST_FILES[c.row].archive_name, DIST_FILES[c.row].disk);
  EXPECT_TRUE(contains(screen, want)) << screen;
  EXPECT_TRUE(contains(screen, "Change diskettes and press any key when ready"));
  EXPECT_TRUE(contains(screen, "(or press <Ctrl-Break> or <Esc> to Quit)"));

  SetUp();
  lay_out(c.type);
  std::strcpy(install_state.chosen_tnc_help, "DSP-12");
  for (int i = 0; i < c.changes; ++i) s.keys({KEY_CTRL_F4, key_word_for_char('x')});
  int result = 99;
  EXPECT_EQ(install(c.row, &result), std::nullopt);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(fs::exists(out_dir() / DIST_FILES[c.row].target_name));
  EXPECT_EQ(s.keys_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Diskettes, DiskettePrompt,
                         ::testing::Values(DisketteCase{"Disk2On360", DiskType::D360, ROW_MAN01, 1},
                                           DisketteCase{"Disk3On720", DiskType::D720, ROW_FIRST_TNC,
                                                        2}),
                         [](const auto& case_info) { return std::string(case_info.param.label); });

// A changer that puts in the diskette the prompt names: the prompt still shows and waits for a
// key, says which diskette is in, and one key goes on.
TEST_F(InstallFile, AChangerPutsInTheDisketteThePromptNames) {
  changer_puts_in_ = true;
  lay_out(DiskType::D720);
  std::strcpy(install_state.chosen_tnc_help, "DSP-12");
  const std::string screen = screen_at_key_wait([&] { install_file(ROW_FIRST_TNC); });
  EXPECT_TRUE(contains(screen, "It should be on Disk 3")) << screen;
  EXPECT_TRUE(contains(screen, "Change diskettes and press any key when ready"));
  EXPECT_TRUE(contains(s.row_text(2), "Disk 3 is now in drive A:")) << screen;

  SetUp();
  changer_puts_in_ = true;
  lay_out(DiskType::D720);
  std::strcpy(install_state.chosen_tnc_help, "DSP-12");
  s.keys({key_word_for_char('x')});
  int result = 99;
  EXPECT_EQ(install(ROW_FIRST_TNC, &result), std::nullopt);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(fs::exists(out_dir() / DIST_FILES[ROW_FIRST_TNC].target_name));
  EXPECT_EQ(s.keys_left(), 0u);
  // The note goes with the prompt.
  EXPECT_FALSE(contains(s.row_text(2), "Disk 3")) << s.row_text(2);
}

// Where the user changes diskettes, the prompt names the key that does it, and each change is
// confirmed while the prompt waits.
TEST_F(InstallFile, TheDiskettePromptNamesCtrlF4AndConfirmsEachChange) {
  lay_out(DiskType::D360);
  const std::string screen = screen_at_key_wait([&] { install_file(ROW_MAN01); });
  EXPECT_TRUE(contains(s.row_text(2), "Press <Ctrl-F4> to put the next diskette in drive A:"))
      << screen;

  SetUp();
  lay_out(DiskType::D360);
  s.keys({KEY_CTRL_F4});
  const std::string changed = screen_at_key_wait([&] { install_file(ROW_MAN01); });
  EXPECT_TRUE(contains(s.row_text(2), "Disk 2 is now in drive A: (<Ctrl-F4> for the next)"))
      << changed;
}

TEST_F(InstallFile, EscAtTheDisketteChangeEndsWithCode7) {
  lay_out(DiskType::D360);
  s.key(KEY_ESC);
  int result = 99;
  EXPECT_EQ(install(ROW_MAN01, &result), 7);
}

TEST_F(InstallFile, MissingSourceOnFixedMediaIsAnErrorAtOnce) {
  for (DiskType t : {DiskType::D1440, DiskType::Hard}) {
    SetUp();
    lay_out(t);
    std::string screen = screen_at_key_wait([] { install_file(ROW_MAN01); });
    EXPECT_TRUE(contains(screen, "I can't find A:\\MAN01@.EXE")) << screen;
    EXPECT_TRUE(contains(screen, "Press any key when ready to continue"));

    SetUp();
    lay_out(t);
    s.key(key_word_for_char('x'));
    int result = 99;
    EXPECT_EQ(install(ROW_MAN01, &result), std::nullopt);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(install_state.install_errors, 1);
  }
}

TEST_F(InstallFile, FreeSpaceEqualToTheSizeIsEnough) {
  lay_out(DiskType::Hard, static_cast<uint32_t>(DIST_FILES[ROW_LHA_EXE].size));
  int result = 99;
  EXPECT_EQ(install(ROW_LHA_EXE, &result), std::nullopt);
  EXPECT_EQ(result, 0);
}

TEST_F(InstallFile, OneByteShortOnAHardDiskEndsWithCode4) {
  lay_out(DiskType::Hard, static_cast<uint32_t>(DIST_FILES[ROW_LHA_EXE].size - 1));
  int result = 99;
  EXPECT_EQ(install(ROW_LHA_EXE, &result), 4);
  std::string screen = s.screen_text();
  EXPECT_TRUE(contains(screen, "Insufficient space on C: - LHA.EXE requires 33965 bytes."));
  EXPECT_TRUE(contains(screen, "Run the Installation again when space is available"));
}

// Reinstalling over an existing installation: the old file's room counts as free, and the old
// file stays as it was until a complete new one takes its name.
TEST_F(InstallFile, ReinstallOnAFullHardDiskKeepsTheOldProgram) {
  const std::vector<uint8_t> old_program(4000, 'o');
  lay_out(DiskType::Hard, 1000);
  fs::create_directories(out_dir());
  put_file(out_dir() / "QUREL.EXE", old_program);
  int result = 99;
  EXPECT_EQ(install(ROW_QUREL_EXE, &result), 4);
  EXPECT_TRUE(
      contains(s.screen_text(), "Insufficient space on C: - QUREL.EXE requires 361440 bytes."));
  EXPECT_EQ(file_bytes(out_dir() / "QUREL.EXE"), old_program);
}

// The new file is written beside the old one, which keeps its name until then: the old file's
// room is not free, and a disk that cannot hold both ends the run with the old file unchanged.
TEST_F(InstallFile, TheNewFileMustFitBesideTheOldOne) {
  const auto size = static_cast<uint32_t>(DIST_FILES[ROW_LHA_EXE].size);
  struct Case {
    uint32_t old_size;
    uint32_t free;
    std::optional<int> exit;
  };
  const Case cases[] = {
      {100, size, std::nullopt},  // exactly the new file's room beside the old one
      {size, size, std::nullopt},
      {100, size - 1, 4},
      {size, size - 100, 4},  // the old file's room would have made up for it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.old_size << " old, " << c.free << " free");
    SetUp();
    lay_out(DiskType::Hard, c.free);
    fs::create_directories(out_dir());
    const std::vector<uint8_t> old_file(c.old_size, 'o');
    put_file(out_dir() / "LHA.EXE", old_file);
    int result = 99;
    EXPECT_EQ(install(ROW_LHA_EXE, &result), c.exit);
    if (c.exit) {
      EXPECT_TRUE(contains(s.screen_text(), "Insufficient space on C: - LHA.EXE requires 33965"));
      EXPECT_EQ(file_bytes(out_dir() / "LHA.EXE"), old_file);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(file_bytes(out_dir() / "LHA.EXE"),
                file_bytes(kit::disk_folder(kit_, 1) / "LHA.EXE"));
    }
  }
}

struct ShortCase {
  const char* label;
  uint16_t key;
  std::optional<int> exit;
  int result;
};

void PrintTo(const ShortCase& c, std::ostream* os) {
  *os << c.label;
}

class ShortDiskette : public InstallFile, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortDiskette, AbortRetrySkip) {
  const ShortCase& c = GetParam();
  lay_out(DiskType::Hard, static_cast<uint32_t>(DIST_FILES[ROW_LHA_EXE].size - 1), DiskType::D1440,
          'B');
  s.key(c.key);
  int result = 99;
  EXPECT_EQ(install(ROW_LHA_EXE, &result), c.exit);
  if (!c.exit) {
    EXPECT_EQ(result, c.result);
  }
  EXPECT_EQ(install_state.install_errors, 0);
  EXPECT_FALSE(fs::exists(out_dir() / "LHA.EXE"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ShortDiskette,
    ::testing::Values(ShortCase{"Abort", key_word_for_char('a'), 9, 0},
                      ShortCase{"AbortUpper", key_word_for_char('A'), 9, 0},
                      ShortCase{"Retry", key_word_for_char('r'), std::nullopt, -2},
                      ShortCase{"Enter", KEY_ENTER, std::nullopt, -2},
                      ShortCase{"Skip", key_word_for_char('s'), std::nullopt, -1},
                      ShortCase{"Esc", KEY_ESC, 3, 0}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

TEST_F(InstallFile, ShortDisketteShowsTheQuestion) {
  lay_out(DiskType::Hard, 100, DiskType::D1440, 'B');
  std::string screen = screen_at_key_wait([] { install_file(ROW_LHA_EXE); });
  EXPECT_TRUE(contains(screen, "Insufficient space on B: - LHA.EXE requires 33965 bytes."));
  EXPECT_TRUE(contains(screen, "Change the diskette and Retry. Or Skip this file."));
  EXPECT_TRUE(contains(screen, "A(bort), R(etry), S(kip) <R>"));
}

TEST_F(InstallFile, OnlyTheChosenTncHelpFileIsInstalledAndRecorded) {
  lay_out(DiskType::Hard);
  std::strcpy(install_state.chosen_tnc_help, "TNC2");
  // Every TNC row lies on disk 3, which is not in the drive: the rows left out never look.
  plat::dos::change_diskettes();
  plat::dos::change_diskettes();
  for (int row = ROW_FIRST_TNC; row < DIST_FILE_COUNT; ++row) {
    int result = 99;
    EXPECT_EQ(install(row, &result), std::nullopt);
    EXPECT_EQ(result, 0) << row;
  }
  std::vector<std::string> installed;
  for (const auto& e : fs::directory_iterator(out_dir())) installed.push_back(e.path().filename());
  EXPECT_EQ(installed, std::vector<std::string>{"TNC2.HLP"});
  EXPECT_STREQ(install_state.tnc_help_path, "C:\\QUREL\\TNC2.HLP");
}

TEST_F(InstallFile, NoTncChosenSkipsEveryTncRowSilently) {
  lay_out(DiskType::D360);  // a missing source would ask for a diskette
  for (int row = ROW_FIRST_TNC; row < DIST_FILE_COUNT; ++row) {
    int result = 99;
    EXPECT_EQ(install(row, &result), std::nullopt);
    EXPECT_EQ(result, 0);
  }
  EXPECT_TRUE(s.pauses().empty());
  EXPECT_STREQ(install_state.tnc_help_path, "");
}

TEST_F(InstallFile, ExistingTargetIsReplaced) {
  lay_out(DiskType::Hard);
  fs::create_directories(out_dir());
  put_file(out_dir() / "LHA.EXE", {'o', 'l', 'd'});
  int result = 99;
  install(ROW_LHA_EXE, &result);
  EXPECT_EQ(file_bytes(out_dir() / "LHA.EXE").size(),
            static_cast<std::size_t>(DIST_FILES[ROW_LHA_EXE].size));
}

TEST_F(InstallFile, PlainFileAlreadyInTheOutputDirectoryIsKept) {
  lay_out(DiskType::Hard);
  fs::create_directories(out_dir());
  const std::vector<uint8_t> kit_copy = file_bytes(kit::disk_folder(kit_, 1) / "LHA.EXE");
  put_file(out_dir() / "LHA.EXE", kit_copy);
  plat::dos::configure_drive('A', {{out_root_}, DiskType::Hard, {}});
  install_state.input_kind = 0;
  std::strcpy(install_state.input_dir, "\\QUREL\\");
  int result = 99;
  EXPECT_EQ(install(ROW_LHA_EXE, &result), std::nullopt);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(file_bytes(out_dir() / "LHA.EXE"), kit_copy);
  EXPECT_EQ(install_state.install_errors, 0);
}

// Archives the installer must not trust: nothing may land outside the output directory, and
// the row is an installation error.
struct HostileCase {
  const char* label;
  std::vector<kit::LzhMember> members;
  std::size_t cut;     // bytes cut off the end of the archive
  const char* reason;  // the status line under "I couldn't install QUREL.EXE"
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.label;
}

class HostileArchive : public InstallFile, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileArchive, InstallsNothingAndReportsTheError) {
  const HostileCase& c = GetParam();
  lay_out(DiskType::Hard);
  std::vector<uint8_t> archive = kit::program_stub();
  std::vector<uint8_t> lzh = kit::stored_archive(c.members);
  lzh.resize(lzh.size() - c.cut);
  archive.insert(archive.end(), lzh.begin(), lzh.end());
  put_file(kit::disk_folder(kit_, 1) / "QUREL6@.EXE", archive);

  std::string screen = screen_at_key_wait([] { install_file(ROW_QUREL_EXE); });
  EXPECT_TRUE(contains(screen, "I couldn't install QUREL.EXE")) << screen;
  EXPECT_TRUE(contains(screen, c.reason)) << screen;

  SetUp();
  lay_out(DiskType::Hard);
  put_file(kit::disk_folder(kit_, 1) / "QUREL6@.EXE", archive);
  s.key(key_word_for_char('x'));
  int result = 99;
  EXPECT_EQ(install(ROW_QUREL_EXE, &result), std::nullopt);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(install_state.install_errors, 1);
  // Nothing anywhere on the output drive but the (empty) output directory.
  for (const auto& e : fs::recursive_directory_iterator(out_root_)) {
    EXPECT_EQ(e.path(), out_dir()) << "unexpected " << e.path();
  }
  for (const auto& e : fs::recursive_directory_iterator(kit_.out)) {
    EXPECT_NE(e.path().filename(), "QUREL.EXE") << e.path();
  }
}

constexpr const char UNSAFE[] =
    "The archive A:\\QUREL6@.EXE is damaged: QUREL.EXE has an unsafe name";
constexpr const char NOT_IN_ARCHIVE[] = "QUREL.EXE is not in the archive A:\\QUREL6@.EXE";

std::vector<uint8_t> bytes(const char* text) {
  return std::vector<uint8_t>(text, text + std::strlen(text));
}

INSTANTIATE_TEST_SUITE_P(
    Archives, HostileArchive,
    ::testing::Values(
        HostileCase{"ClimbsOut", {{"..\\QUREL.EXE", bytes("climbing")}}, 0, UNSAFE},
        HostileCase{"ClimbsOutTwice", {{"X\\..\\..\\QUREL.EXE", bytes("climbing")}}, 0, UNSAFE},
        HostileCase{"Absolute", {{"\\QUREL.EXE", bytes("absolute")}}, 0, UNSAFE},
        HostileCase{"DrivePath", {{"C:\\QUREL\\QUREL.EXE", bytes("drive")}}, 0, UNSAFE},
        HostileCase{"NotADosName",
                    {{"QUREL.EXE.LONG", bytes("long")}},
                    0,
                    "The archive A:\\QUREL6@.EXE is damaged: QUREL.EXE.LONG has an unsafe name"},
        HostileCase{"TruncatedBody",
                    {{"QUREL.EXE", std::vector<uint8_t>(5000, 'q')}},
                    1200,
                    "The archive A:\\QUREL6@.EXE is damaged: QUREL.EXE fails its CRC check"},
        HostileCase{"NoSuchMember", {{"OTHER.EXE", bytes("other")}}, 0, NOT_IN_ARCHIVE},
        HostileCase{"NoArchiveAtAll",
                    {},
                    0,
                    "The archive A:\\QUREL6@.EXE is damaged or is not an archive"}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

TEST_F(InstallFile, CorruptMemberLeavesNoPartialFile) {
  lay_out(DiskType::Hard);
  std::vector<uint8_t> archive = kit::program_stub();
  std::vector<uint8_t> lzh = kit::stored_archive({{"QUREL.EXE", std::vector<uint8_t>(9000, 'z')}});
  lzh[lzh.size() - 100] ^= 0x40;  // inside the data: the CRC no longer matches
  archive.insert(archive.end(), lzh.begin(), lzh.end());
  put_file(kit::disk_folder(kit_, 1) / "QUREL6@.EXE", archive);
  s.key(key_word_for_char('x'));
  int result = 99;
  install(ROW_QUREL_EXE, &result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(install_state.install_errors, 1);
  EXPECT_FALSE(fs::exists(out_dir() / "QUREL.EXE"));
  EXPECT_FALSE(fs::exists(out_dir() / "QUREL$$$.TMP"));
}

// Of two members of one name the first, checked whole, is installed and the row is done: a
// damaged second copy cannot leave an installed file behind a reported failure.
TEST_F(InstallFile, ADamagedSecondCopyOfAMemberIsPassedOver) {
  lay_out(DiskType::Hard);
  const std::vector<uint8_t> first(9000, 'f');
  std::vector<uint8_t> archive = kit::program_stub();
  std::vector<uint8_t> lzh =
      kit::stored_archive({{"QUREL.EXE", first}, {"QUREL.EXE", std::vector<uint8_t>(9000, 's')}});
  lzh[lzh.size() - 100] ^= 0x40;  // inside the second copy's data
  archive.insert(archive.end(), lzh.begin(), lzh.end());
  put_file(kit::disk_folder(kit_, 1) / "QUREL6@.EXE", archive);
  int result = 99;
  EXPECT_EQ(install(ROW_QUREL_EXE, &result), std::nullopt);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(install_state.install_errors, 0);
  EXPECT_EQ(file_bytes(out_dir() / "QUREL.EXE"), first);
}

// The room a row needs: a plain file its real size (not the table's), whole clusters, and a
// pattern row counts the old files it replaces, all but the largest, which the last new file
// must still fit beside.
TEST_F(InstallFile, TheRoomCheckCountsWhatTheRowReallyTakes) {
  struct Case {
    const char* label;
    int row;
    std::vector<std::pair<std::string, uint32_t>> old_files;
    int64_t free;  // from the row's own need
    std::optional<int> exit;
  };
  const int64_t pattern_size = DIST_FILES[ROW_CFG_PATTERN].size;
  const Case cases[] = {
      {"PlainFileOfItsRealSize", ROW_LHA_EXE, {}, 0, std::nullopt},
      {"PlainFileOneByteShort", ROW_LHA_EXE, {}, -1, 4},
      {"PatternOverOldFiles",
       ROW_CFG_PATTERN,
       {{"QURELCFG.HLP", 20000}, {"QURELCFG.OLD", 9000}},
       -9000,
       std::nullopt},
      {"PatternOverOldFilesShort",
       ROW_CFG_PATTERN,
       {{"QURELCFG.HLP", 20000}, {"QURELCFG.OLD", 9000}},
       -9001,
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    const std::vector<uint8_t> small(500, 'p');
    const int64_t need = c.row == ROW_LHA_EXE ? 500 : pattern_size;
    lay_out(DiskType::Hard, static_cast<uint32_t>(need + c.free));
    put_file(kit::disk_folder(kit_, 1) / "LHA.EXE", small);
    // The whole kit on the first diskette: a hard disk input asks for no other.
    fs::copy_file(kit::disk_folder(kit_, 2) / "CFGHELP@.EXE",
                  kit::disk_folder(kit_, 1) / "CFGHELP@.EXE");
    fs::create_directories(out_dir());
    for (const auto& [name, size] : c.old_files) {
      put_file(out_dir() / name, std::vector<uint8_t>(size, 'o'));
    }
    int result = 99;
    EXPECT_EQ(install(c.row, &result), c.exit) << s.screen_text();
    if (c.exit) continue;
    EXPECT_EQ(result, 0);
    if (c.row == ROW_LHA_EXE) {
      EXPECT_EQ(file_bytes(out_dir() / "LHA.EXE"), small);
    }
  }
}

// A read error in an archive is said as such, not as damage: here the archive's cluster chain
// on an image ends half-way.
TEST_F(InstallFile, AnArchiveThatCannotBeReadIsSaidToBeUnreadable) {
  lay_out(DiskType::Hard);
  const fs::path img = fat_images::make_image(s.folder("in") / "IN.IMG", "720");
  ASSERT_EQ(fat_images::put(img, kit::disk_folder(kit_, 1) / "QUREL6@.EXE", "QUREL6@.EXE").status,
            0);
  std::vector<uint8_t> bytes = file_bytes(img);
  // 720 KB: the FAT from byte 512; the archive's chain from cluster 2, cut at cluster 5.
  const std::size_t at = 512 + 5 + 5 / 2;
  bytes[at] = static_cast<uint8_t>((bytes[at] & 0x0F) | 0x70);
  bytes[at + 1] = 0x00;
  put_file(img, bytes);
  plat::dos::configure_drive('A', plat::dos::DriveMapping{{img}, DiskType::Hard, {}});
  install_state.input_kind = 0;
  const std::string screen = screen_at_key_wait([] { install_file(ROW_QUREL_EXE); });
  EXPECT_TRUE(contains(screen, "I couldn't install QUREL.EXE")) << screen;
  EXPECT_TRUE(contains(screen, "QUREL6@.EXE cannot be read")) << screen;
  EXPECT_FALSE(fs::exists(out_dir() / "QUREL.EXE"));
  EXPECT_EQ(install_state.placed.origin("QUREL.EXE"), PlacedFiles::Origin::Failed);
}

// A termination request that comes while a row is extracted or copied ends the run at the next
// block, with the old file whole and no staging file left; a row put in place is recorded as
// this run's, with the stamp of the file under its name.
TEST_F(InstallFile, AnEndingRequestStopsTheRowBetweenTwoBlocks) {
  struct Case {
    int row;
    int disk;
  };
  const Case cases[] = {{ROW_QUREL_EXE, 1}, {ROW_COMINIT, 2}};
  for (const Case& c : cases) {
    for (int sig : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(DIST_FILES[c.row].target_name + std::string(" ") + std::to_string(sig));
      SetUp();
      lay_out(DiskType::Hard);
      for (int d = 1; d < c.disk; ++d) plat::dos::change_diskettes();
      fs::create_directories(out_dir());
      const fs::path target = out_dir() / DIST_FILES[c.row].target_name;
      put_file(target, {'o', 'l', 'd'});
      s.end_at_check(2, sig);
      int result = 99;
      EXPECT_EQ(install(c.row, &result), 128 + sig);
      EXPECT_EQ(file_bytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
      EXPECT_FALSE(fs::exists(out_dir() / "QUREL$$$.TMP"));
    }
    SetUp();
    lay_out(DiskType::Hard);
    for (int d = 1; d < c.disk; ++d) plat::dos::change_diskettes();
    s.end_at_check(0, 0);
    int result = 99;
    EXPECT_EQ(install(c.row, &result), std::nullopt);
    EXPECT_GE(s.ending_checks(), 2);
    const char* name = DIST_FILES[c.row].target_name;
    EXPECT_EQ(install_state.placed.origin(name), PlacedFiles::Origin::Placed);
    struct stat st {};
    ASSERT_EQ(::stat((out_dir() / name).c_str(), &st), 0);
    ASSERT_TRUE(install_state.placed.stamp(name).has_value());
    EXPECT_EQ(install_state.placed.stamp(name)->inode, static_cast<uint64_t>(st.st_ino));
  }
}

// A plain source that grows while it is copied (as the output itself would, read through
// another name) is copied no further than the size it had when it was opened: the row cannot
// be written, and nothing takes its name.
TEST_F(InstallFile, ACopyNeverGrowsPastItsSource) {
  lay_out(DiskType::Hard);
  plat::dos::change_diskettes();
  const fs::path source = kit::disk_folder(kit_, 2) / "COMINIT@.EXE";
  int grown = 0;
  plat::dos::set_fault_hook([&](plat::dos::FileChange change) {
    if (change == plat::dos::FileChange::Write && grown < 3) {
      ++grown;
      std::ofstream(source, std::ios::app | std::ios::binary) << std::string(100000, 'g');
    }
    return true;
  });
  const std::string screen = screen_at_key_wait([] { install_file(ROW_COMINIT); });
  plat::dos::set_fault_hook({});
  EXPECT_TRUE(contains(screen, "I couldn't install COMINIT@.EXE")) << screen;
  EXPECT_TRUE(contains(screen, "The file cannot be written on C:")) << screen;
  EXPECT_FALSE(fs::exists(out_dir() / "COMINIT@.EXE"));
  EXPECT_FALSE(fs::exists(out_dir() / "QUREL$$$.TMP"));
  EXPECT_EQ(install_state.placed.origin("COMINIT@.EXE"), PlacedFiles::Origin::Failed);
}

}  // namespace

namespace {

// A pattern row names no single file: the user is told which member failed, or, when none
// matched, what the row is, and the reason shows the pattern as a pattern.
TEST_F(InstallFile, APatternRowIsNamedByItsMemberOrItsDescription) {
  struct Case {
    const char* label;
    std::vector<kit::LzhMember> members;
    bool corrupt;
    const char* named;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"NothingMatches",
       {{"OTHER.HLP", bytes("other")}},
       false,
       "I couldn't install QURELCFG.HLP - the Configuration Help file",
       "No file matching QURELCFG.* is in the archive A:\\CFGHELP@.EXE"},
      {"DamagedMember",
       {{"QURELCFG.HLP", std::vector<uint8_t>(3000, 'h')}},
       true,
       "I couldn't install QURELCFG.HLP",
       "The archive A:\\CFGHELP@.EXE is damaged: QURELCFG.HLP fails its CRC check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    lay_out(DiskType::Hard);
    std::vector<uint8_t> archive = kit::program_stub();
    std::vector<uint8_t> lzh = kit::stored_archive(c.members);
    if (c.corrupt) lzh[lzh.size() - 100] ^= 0x40;
    archive.insert(archive.end(), lzh.begin(), lzh.end());
    put_file(kit::disk_folder(kit_, 1) / "CFGHELP@.EXE", archive);
    const std::string screen = screen_at_key_wait([] { install_file(ROW_CFG_PATTERN); });
    EXPECT_TRUE(contains(screen, c.named)) << screen;
    EXPECT_TRUE(contains(screen, c.reason)) << screen;
    EXPECT_FALSE(contains(screen, "QURELCFG.*\n")) << screen;
    EXPECT_FALSE(contains(screen, "install QURELCFG.*")) << screen;
  }
}

// A deep input directory makes the messages longer than a status line: the path gives way in
// its middle, and the sentence keeps its end.
TEST_F(InstallFile, LongPathsAreShortenedInTheMiddleOfMessages) {
  const std::string deep = "\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEE\\";
  for (DiskType type : {DiskType::D360, DiskType::Hard}) {
    SetUp();
    lay_out(type);
    std::snprintf(install_state.input_dir, sizeof install_state.input_dir, "%s", deep.c_str());
    const std::string screen = screen_at_key_wait([] { install_file(ROW_MAN01); });
    const char* end = type == DiskType::D360 ? "MAN01@.EXE. It should be on Disk 2" : "MAN01@.EXE";
    EXPECT_TRUE(contains(screen, end)) << screen;
    EXPECT_TRUE(
        contains(screen, type == DiskType::D360 ? "I am looking for A:\\" : "I can't find A:\\"))
        << screen;
    EXPECT_TRUE(contains(screen, "...")) << screen;
  }
}

TEST(ShortenMiddle, KeepsTheStartAndMostOfTheEnd) {
  EXPECT_EQ(shorten_middle("C:\\QUREL\\QUREL.EXE", 40), "C:\\QUREL\\QUREL.EXE");
  EXPECT_EQ(shorten_middle("C:\\QUREL\\QUREL.EXE", 18), "C:\\QUREL\\QUREL.EXE");
  const std::string shortened = shorten_middle("C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\QUREL6@.EXE", 24);
  EXPECT_EQ(shortened.size(), 24u);
  EXPECT_EQ(shortened.substr(0, 3), "C:\\");
  EXPECT_EQ(shortened.substr(shortened.size() - 11), "QUREL6@.EXE");
  EXPECT_NE(shortened.find("..."), std::string::npos);
  EXPECT_EQ(shorten_middle("ABCDEFGH", 2), "GH");
}

// Run by its own test under a file size limit of a few kilobytes: every file written past it
// comes back short, as on a disk that fills up. The new file (a link to a 12000-byte fixture,
// so that the test itself writes nothing large) cannot be written beside the old one, nor in its
// place; the old one is back as it was and the user is told that the disk is full.
TEST_F(InstallFile, DiskFillsUpWhileTheNewFileIsWritten) {
  if (std::getenv("QUREL_TEST_FILE_LIMIT") == nullptr) GTEST_SKIP() << "needs the size limit";
  const std::vector<uint8_t> old_file(300, 'o');
  const fs::path in = s.drive('A', DiskType::Hard);
  out_root_ = s.drive('C', DiskType::Hard);
  fs::create_symlink(fs::path(FIXTURE_DIR) / "TEXT.DOC", in / "LHA.EXE");
  std::strcpy(install_state.input_drive, "A:");
  std::strcpy(install_state.input_dir, "\\");
  std::strcpy(install_state.output_drive, "C:");
  std::strcpy(install_state.output_dir, "\\QUREL\\");
  fs::create_directories(out_dir());
  put_file(out_dir() / "LHA.EXE", old_file);
  const std::string screen = screen_at_key_wait([] { install_file(ROW_LHA_EXE); });
  EXPECT_TRUE(contains(screen, "I couldn't install LHA.EXE")) << screen;
  EXPECT_TRUE(contains(screen, "The disk in C: is full")) << screen;
  EXPECT_EQ(file_bytes(out_dir() / "LHA.EXE"), old_file);
  for (const auto& e : fs::directory_iterator(out_dir())) {
    EXPECT_EQ(e.path().filename(), "LHA.EXE") << "left behind: " << e.path();
  }
}

}  // namespace
