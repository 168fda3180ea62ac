#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include "helpers/temp_folder.h"
#include "platform/file_sharing.h"
#include "platform/files.h"

namespace {

// Two lock objects in one process stand for two programs: the lock belongs to the open file, so
// the second is kept out as another process would be, until the first lets go.
TEST(ExclusiveFileLock, OneHolderAtATime) {
  TempFolder folder;
  std::u16string path = folder.Child(u"cerrojo");
  platform::ExclusiveFileLock first;
  ASSERT_EQ(first.Take(path), platform::LockResult::Taken);
  EXPECT_TRUE(platform::PathExists(path));
  {
    platform::ExclusiveFileLock second;
    EXPECT_EQ(second.Take(path), platform::LockResult::HeldElsewhere);
    first.Release();
    EXPECT_EQ(second.Take(path), platform::LockResult::Taken);
    EXPECT_EQ(first.Take(path), platform::LockResult::HeldElsewhere);
  }  // the holder goes away without a word: the lock goes with it
  EXPECT_EQ(first.Take(path), platform::LockResult::Taken);
  first.Release();
  EXPECT_TRUE(platform::PathExists(path)) << "the file stays for the next holder";

  // A lock file that someone made read-only still serves.
  ASSERT_TRUE(platform::MarkReadOnly(path));
  EXPECT_EQ(first.Take(path), platform::LockResult::Taken);
  first.Release();
  platform::ClearReadOnly(path);

  EXPECT_EQ(first.Take(folder.Child(u"no existe\\cerrojo")), platform::LockResult::Failed);
}

}  // namespace
