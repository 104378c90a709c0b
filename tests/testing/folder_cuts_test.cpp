// The power-cut model of host folders: which states it rebuilds from a run's changes, so that
// the tests that check every state of an installation would catch a name given too early.
#include "testing/folder_cuts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::dos::HostIo;
using plat::dos::HostIoEvent;

// Inode numbers that tell the two files apart after a rename has put one in the other's place; the
// two values only have to differ.
constexpr uint64_t OLD = 5;
constexpr uint64_t NEW = 9;

// What the states of a run showed of the name "/d/A.DAT".
struct Seen {
  bool old_whole = false;  // the old file under it
  bool new_whole = false;
  bool partial = false;  // a file whose bytes a cut may have lost
  bool absent = false;
  bool staging_named = false;  // "/d/T" bore a file
};

// Ors what each rebuilt state shows into one Seen, so several flags can be true for one run: a
// file that gains its name midway gives both absent and new_whole.
Seen seen_in(const folder_cuts::State& start, const std::vector<HostIoEvent>& events) {
  Seen seen;
  folder_cuts::cut_states(start, events, [&](const folder_cuts::State& state) {
    // Comes before the lookup of A.DAT, since the callback returns early when that name is missing
    // and would skip the staging name.
    seen.staging_named = seen.staging_named || state.count("/d/T") != 0;
    const auto at = state.find("/d/A.DAT");
    if (at == state.end()) {
      seen.absent = true;
      return;
    }
    if (!at->second.whole) seen.partial = true;
    // The inode counts only for a whole file. A torn one is partial whichever number it has.
    if (at->second.whole && at->second.inode == OLD) seen.old_whole = true;
    if (at->second.whole && at->second.inode == NEW) seen.new_whole = true;
  });
  return seen;
}

TEST(FolderCuts, StatesOfNamesAndBytes) {
  const HostIoEvent made{HostIo::Made, NEW, "", ""};
  const HostIoEvent written{HostIo::Written, NEW, "", ""};
  const HostIoEvent synced{HostIo::Synced, NEW, "", ""};
  const HostIoEvent named{HostIo::Named, NEW, "/d/A.DAT", ""};
  const HostIoEvent staged{HostIo::Named, NEW, "/d/T", ""};
  const HostIoEvent renamed{HostIo::Renamed, NEW, "/d/T", "/d/A.DAT"};
  const HostIoEvent flushed{HostIo::FolderSynced, 0, "/d", ""};
  const folder_cuts::State empty;
  // With the old file there at the start, the cases below expect absent to be false: a rename
  // replaces the name and leaves no moment without it.
  const folder_cuts::State old = {{"/d/A.DAT", {OLD, true}}};
  struct Case {
    const char* what;
    folder_cuts::State start;
    std::vector<HostIoEvent> events;
    Seen expected;
  };
  // Expected flags follow Seen's field order. Naming before the sync adds partial, because the
  // name can reach the disk ahead of the bytes. In the inode reuse case the folder is not synced
  // after the rename, so a cut may still show the old file; the write to the reused number must
  // not make that file partial.
  const Case cases[] = {
      {"an unnamed file synced, then named",
       empty,
       {made, written, synced, named, flushed},
       {false, true, false, true, false}},
      {"an unnamed file named before its sync",
       empty,
       {made, written, named, synced, flushed},
       {false, true, true, true, false}},
      {"an unnamed file never named vanishes",
       empty,
       {made, written, synced},
       {false, false, false, true, false}},
      {"a staged file renamed over the old one",
       old,
       {made, staged, written, synced, renamed, flushed},
       {true, true, false, false, true}},
      {"renamed over the old one before its sync",
       old,
       {made, staged, written, renamed, synced, flushed},
       {true, true, true, false, true}},
      {"the old file's inode number taken by a new file",
       old,
       {made,
        staged,
        written,
        synced,
        renamed,
        {HostIo::Made, OLD, "", ""},
        {HostIo::Written, OLD, "", ""}},
       {true, true, false, false, true}},
      {"written again after its name reached the disk",
       empty,
       {made, written, synced, named, flushed, written},
       {false, true, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Seen seen = seen_in(c.start, c.events);
    EXPECT_EQ(seen.old_whole, c.expected.old_whole);
    EXPECT_EQ(seen.new_whole, c.expected.new_whole);
    EXPECT_EQ(seen.partial, c.expected.partial);
    EXPECT_EQ(seen.absent, c.expected.absent);
    EXPECT_EQ(seen.staging_named, c.expected.staging_named);
  }
}

// What a child process writes, its test reads back as it was.
TEST(FolderCuts, EventsSurviveTheirLines) {
  // Blanks and "$$" in paths, a zero inode and empty paths are the values a line format could
  // easily lose or split in the wrong place.
  const std::vector<HostIoEvent> events = {{HostIo::Renamed, 42, "/a b/QUREL$$1.TMP", "/a b/X"},
                                           {HostIo::FolderSynced, 0, "/a b", ""},
                                           {HostIo::Written, 7, "", ""}};
  std::string text;
  for (const HostIoEvent& e : events) text += folder_cuts::to_line(e);
  const std::vector<HostIoEvent> back = folder_cuts::from_lines(text);
  // Stops the test on a wrong count, since the loop indexes back by the size of events.
  ASSERT_EQ(back.size(), events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(back[i].op, events[i].op);
    EXPECT_EQ(back[i].inode, events[i].inode);
    EXPECT_EQ(back[i].path, events[i].path);
    EXPECT_EQ(back[i].to, events[i].to);
  }
}

}  // namespace
