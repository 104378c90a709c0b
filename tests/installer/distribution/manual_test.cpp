// Joining the manual: the free-space bound, the join itself, and failures that leave no
// partial QUREL.DOC.
#include <gtest/gtest.h>

#include <cstring>

#include "installer/distribution/manual.h"
#include "platform/dos/dos_drives.h"
#include "tests/installer/installer_fixture.h"

namespace {

// Runs combine_manual() on a scratch C: drive whose free space and set of parts are chosen by each
// test. lay_out() has to come before every run: it writes the parts, makes their folder current
// and sets the output path in install_state, while collecting in expected_ the bytes a correct
// join must give. Tests that read the screen stop at the first wait for a key, so what the
// finished run leaves on disk is checked by a second run from a new SetUp() and lay_out().
class Manual : public InstallerTest {
 protected:
  // The eleven parts in C:\QUREL, which is current, on a drive with the given free space.
  void lay_out(uint32_t free, int missing_part = 0) {
    // Some tests lay out twice, and the second set of parts would otherwise be appended to the
    // first.
    expected_.clear();
    root_ = s.drive('C', plat::dos::DiskType::Hard, free);
    fs::create_directories(root_ / "QUREL");
    for (int part = 1; part <= 11; ++part) {
      if (part == missing_part) continue;
      char name[24];
      std::snprintf(name, sizeof name, "MAN%02d.DOC", part);
      std::string text = "Part " + std::to_string(part) + " of the manual\r\n\f";
      // Length and letter both differ by part, from 1000 times 'b' in part 1 to 11000 times 'l' in
      // part 11, so a part that is swapped, dropped or repeated changes the joined bytes.
      text += std::string(static_cast<std::size_t>(part * 1000), static_cast<char>('a' + part));
      put_file(root_ / "QUREL" / name, std::vector<uint8_t>(text.begin(), text.end()));
      expected_.insert(expected_.end(), text.begin(), text.end());
    }
    ASSERT_TRUE(plat::dos::enter_host_directory(root_ / "QUREL"));
    std::strcpy(install_state.output_drive, "C:");
    std::strcpy(install_state.output_dir, "\\QUREL\\");
  }

  fs::path joined() const { return root_ / "QUREL" / "QUREL.DOC"; }

  fs::path root_;
  std::vector<uint8_t> expected_;
};

TEST_F(Manual, MoreThan750000BytesFreeJoinsThePartsInOrder) {
  // One byte over the limit. With the 750000 test below it fixes the comparison as strictly
  // greater, although these parts need far less room than that.
  lay_out(750001);
  s.key(key_word_for_char('x'));  // the closing lines' pause
  EXPECT_EQ(s.run([] { combine_manual(); }), std::nullopt);
  EXPECT_EQ(file_bytes(joined()), expected_);
  // The queued key must have been consumed, which shows that the run did pause after the join.
  EXPECT_EQ(s.keys_left(), 0u);
  for (int part = 1; part <= 11; ++part) {
    char name[24];
    std::snprintf(name, sizeof name, "MAN%02d.DOC", part);
    EXPECT_TRUE(fs::exists(root_ / "QUREL" / name));
  }
  const auto& p = s.pauses();
  EXPECT_NE(std::find(p.begin(), p.end(), 5000u), p.end());
}

TEST_F(Manual, ClosingLinesComeAfterAJoin) {
  lay_out(750001);
  std::string screen = screen_at_key_wait([] { combine_manual(); });
  EXPECT_TRUE(contains(screen, "The individual MANnn.DOC files have been left on the disk to"));
  EXPECT_TRUE(contains(screen, "Eg:  VELDRO MAN01.DOC.   You can delete those later if you wish."));
}

TEST_F(Manual, Exactly750000BytesFreeIsNotEnough) {
  lay_out(750000);
  std::string screen = screen_at_key_wait([] { combine_manual(); });
  EXPECT_TRUE(
      contains(screen, "There is insufficient disk space to combine the individual DOC files."));
  EXPECT_TRUE(contains(screen, "COPY MAN01.DOC+MAN02.DOC+MAN03.DOC...(etc) QUREL.DOC"));
  // The first run was abandoned at its key wait, so the complete run starts from a new session and
  // folder.
  SetUp();
  lay_out(750000);
  s.keys({key_word_for_char('x'), key_word_for_char('x')});
  EXPECT_EQ(s.run([] { combine_manual(); }), std::nullopt);
  EXPECT_FALSE(fs::exists(joined()));
}

TEST_F(Manual, MissingMiddlePartIsAFailedJoinWithNoPartialFile) {
  // Ample space leaves the gap at part 6 as the only reason to fail.
  lay_out(2000000, 6);
  std::string screen = screen_at_key_wait([] { combine_manual(); });
  EXPECT_TRUE(contains(screen, "Hmmmm, there's something wrong with that combining operation."));
  EXPECT_TRUE(
      contains(screen, "It's not important now so I'll leave the manual in its small parts."));
  SetUp();
  lay_out(2000000, 6);
  s.keys({key_word_for_char('x'), key_word_for_char('x')});
  EXPECT_EQ(s.run([] { combine_manual(); }), std::nullopt);
  EXPECT_FALSE(fs::exists(joined()));
  EXPECT_FALSE(fs::exists(root_ / "QUREL" / "QUREL$$$.TMP"));
}

TEST_F(Manual, MissingFirstOrLastPartDoesNothing) {
  // No key is queued here: with either end of the set missing, the run must return without asking
  // for one.
  for (int missing : {1, 11}) {
    SetUp();
    lay_out(2000000, missing);
    EXPECT_EQ(s.run([] { combine_manual(); }), std::nullopt);
    EXPECT_FALSE(fs::exists(joined()));
    EXPECT_TRUE(s.pauses().empty());
  }
}

TEST_F(Manual, EscAtThePauseEndsWithCode2) {
  lay_out(750001);
  s.key(KEY_ESC);
  // A normal return gives nullopt, as after 'x' in the first test; Esc at the same pause ends the
  // run with an exit code instead.
  EXPECT_EQ(s.run([] { combine_manual(); }), 2);
}

}  // namespace
