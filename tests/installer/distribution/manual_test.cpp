// Joining the manual: the free-space bound, the join itself, and failures that leave no
// partial QUREL.DOC.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "installer/distribution/manual.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/file_faults.h"
#include "tests/installer/installer_fixture.h"

namespace {

class Manual : public InstallerTest {
 public:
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
  fs::path part(int n) const {
    char name[24];
    std::snprintf(name, sizeof name, "MAN%02d.DOC", n);
    return root_ / "QUREL" / name;
  }
  // Every part recorded as this run's own, with its stamp as it is now.
  static void note_all_placed() {
    for (int n = 1; n <= 11; ++n) {
      char name[24];
      std::snprintf(name, sizeof name, "MAN%02d.DOC", n);
      auto file = plat::dos::open_plain_file(name);
      ASSERT_TRUE(file.has_value());
      install_state.placed.placed(name, file->stamp());
    }
  }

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
  lay_out(2000000, 6);
  std::string screen = screen_at_key_wait([] { combine_manual(); });
  EXPECT_TRUE(contains(screen, "Hmmmm, there's something wrong with that combining operation."));
  EXPECT_TRUE(contains(screen, "MAN06.DOC is missing; the manual stays in its parts.")) << screen;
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

// A part the join may not read is named on the status line, and QUREL.DOC keeps the bytes it
// had: a link planted under a part's name, an old part whose archive failed in this run, a part
// that is not the file this run installed, the file being written itself (made so by hand at
// the join's first write), a part that grows while it is read; a joined file that cannot be
// written blames no part.
TEST_F(Manual, APartThatMayNotBeReadIsNamedAndQurelDocStaysOld) {
  struct Case {
    const char* name;
    std::function<void(Manual&)> arrange;
    const char* line;
  };
  const Case cases[] = {
      {"planted link",
       [](Manual& t) {
         const fs::path outside = t.root_ / "secret.txt";
         put_file(outside, {'s', 'e', 'c', 'r', 'e', 't'});
         fs::remove(t.part(1));
         fs::create_symlink(outside, t.part(1));
       },
       "MAN01.DOC is a link, not a plain file; the manual stays in its parts."},
      {"old part", [](Manual&) { install_state.placed.failed("MAN02.DOC"); },
       "MAN02.DOC is old: its archive failed; the manual stays in its parts."},
      {"not the installed part",
       [](Manual& t) {
         note_all_placed();
         const fs::path other = t.root_ / "QUREL" / "OTHER.DOC";
         fs::copy_file(t.part(7), other);
         fs::rename(other, t.part(7));
       },
       "MAN07.DOC is not the part installed; the manual stays in its parts."},
      {"the output itself",
       [](Manual& t) {
         const fs::path staging = t.root_ / "QUREL" / "QUREL$$$.TMP";
         const fs::path target = t.part(5);
         plat::dos::set_fault_hook([staging, target](plat::dos::FileChange change) {
           if (change == plat::dos::FileChange::Write && !fs::exists(target.string() + ".gone")) {
             fs::rename(target, target.string() + ".gone");
             fs::create_hard_link(staging, target);
           }
           return true;
         });
       },
       "MAN05.DOC is the file being written; the manual stays in its parts."},
      {"growing part",
       [](Manual& t) {
         const fs::path grows = t.part(1);
         plat::dos::set_fault_hook([grows](plat::dos::FileChange change) {
           if (change == plat::dos::FileChange::Write) {
             std::ofstream(grows, std::ios::app) << "more";
           }
           return true;
         });
       },
       "MAN01.DOC changed while it was read; the manual stays in its parts."},
      {"joined file cannot be written",
       [](Manual&) {
         plat::dos::set_fault_hook(
             [](plat::dos::FileChange change) { return change != plat::dos::FileChange::Write; });
       },
       "It's not important now so I'll leave the manual in its small parts."},
  };
  const std::vector<uint8_t> old_manual = {'o', 'l', 'd'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    lay_out(2000000);
    put_file(joined(), old_manual);
    c.arrange(*this);
    std::string screen = screen_at_key_wait([] { combine_manual(); });
    plat::dos::set_fault_hook({});
    EXPECT_TRUE(contains(screen, "Hmmmm, there's something wrong with that combining operation."))
        << screen;
    EXPECT_TRUE(contains(screen, c.line)) << screen;
    EXPECT_EQ(file_bytes(joined()), old_manual);
    EXPECT_FALSE(fs::exists(root_ / "QUREL" / "QUREL$$$.TMP"));
  }
}

// The parts this run installed, unchanged since, are joined; a termination request that comes
// while they are read ends the run there, with no staging file left and QUREL.DOC as it was.
TEST_F(Manual, InstalledPartsJoinAndAnEndingRequestStopsTheJoin) {
  lay_out(2000000);
  note_all_placed();
  s.key(key_word_for_char('x'));
  EXPECT_EQ(s.run([] { combine_manual(); }), std::nullopt);
  EXPECT_EQ(file_bytes(joined()), expected_);
  EXPECT_GE(s.ending_checks(), 11);

  for (int sig : {SIGTERM, SIGHUP}) {
    SetUp();
    lay_out(2000000);
    const std::vector<uint8_t> old_manual = {'o', 'l', 'd'};
    put_file(joined(), old_manual);
    s.end_at_check(4, sig);
    EXPECT_EQ(s.run([] { combine_manual(); }), 128 + sig);
    EXPECT_EQ(file_bytes(joined()), old_manual);
    EXPECT_FALSE(fs::exists(root_ / "QUREL" / "QUREL$$$.TMP"));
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
