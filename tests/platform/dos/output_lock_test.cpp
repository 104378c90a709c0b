// The output lock: one holder at a time for a folder or an image, whichever drive or path
// (a link included) leads to it, and free again once the holder lets go.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos/dos_drives.h"
#include "platform/dos/output_lock.h"
#include "testing/fat_images.h"
#include "testing/test_drives.h"

namespace {

namespace fs = std::filesystem;
using namespace plat::dos;

// Takes output locks on a real folder and a real image file under the fixture's work folder and
// checks the result of each attempt. One test works on lock objects by path, the other maps drives
// and locks them by number, then tries the same targets by path. The fixture's drives object
// supplies the work folder, so it is declared first.
class OutputLockTest : public ::testing::Test {
 protected:
  plat::headless::TestDrives s_;
  fs::path work_ = s_.folder("work");
};

TEST_F(OutputLockTest, OneHolderAtATime) {
  const fs::path folder = work_ / "c";
  fs::create_directory(folder);
  const fs::path image = fat_images::make_image(work_ / "out.img", "360");
  fs::create_directory_symlink(folder, work_ / "c-link");
  struct Case {
    fs::path first;
    fs::path second;
  };
  // The third pair names one folder by two different paths, so comparing path text would not be
  // enough to report Busy.
  const Case cases[] = {{folder, folder}, {image, image}, {folder, work_ / "c-link"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first.string() + " then " + c.second.string());
    OutputLock a;
    OutputLock b;
    ASSERT_EQ(a.take(c.first), LockResult::Taken);
    EXPECT_EQ(a.take(c.first), LockResult::Taken);  // held already
    EXPECT_EQ(b.take(c.second), LockResult::Busy);
    EXPECT_FALSE(b.held());
    // Moving carries the hold along: b stays Busy until the new owner releases. The lock b then
    // takes must end with its scope, because the third case takes the first case's folder again.
    OutputLock moved = std::move(a);
    EXPECT_EQ(b.take(c.second), LockResult::Busy);
    moved.release();
    EXPECT_EQ(b.take(c.second), LockResult::Taken);
  }
  OutputLock missing;
  EXPECT_EQ(missing.take(work_ / "nothing"), LockResult::Unavailable);
}

TEST_F(OutputLockTest, DrivesLockTheirFolderOrImage) {
  const fs::path folder = work_ / "c";
  fs::create_directory(folder);
  const fs::path image = fat_images::make_image(work_ / "out.img", "720");
  clear_drives();
  configure_drive('C', DriveMapping{{folder}, DiskType::Hard, {}});
  configure_drive('B', DriveMapping{{image}, {}, {}});
  OutputLock on_c;
  OutputLock on_b;
  // Drive numbers count from 0 for A:, so 2 is C:, 1 is B: and 25 is Z:.
  ASSERT_EQ(lock_drive(2, on_c), LockResult::Taken);
  ASSERT_EQ(lock_drive(1, on_b), LockResult::Taken);
  OutputLock other;
  EXPECT_EQ(other.take(folder), LockResult::Busy);
  EXPECT_EQ(other.take(image), LockResult::Busy);
  EXPECT_EQ(lock_drive(25, other), LockResult::Unavailable);  // Z: is not mapped
}

}  // namespace
