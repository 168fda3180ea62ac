// The single-instance lock of a folder reached through its 8.3 short form, a spelling only
// Windows file systems have.
#include <gtest/gtest.h>

#include <string>

#include "helpers/temp_folder.h"
#include "platform/files.h"
#include "tests/win32/driver/program_driver.h"
#include "shell/startup.h"
#include "support/case_fold.h"
#include "support/text.h"

namespace {

// A space and an accent: the short form ("UN_J~..") shares hardly a letter with the long name.
// Old programs and shortcuts still start the launcher through it, and the program started that
// way is told its path in that form.
TEST(InstanceFolder, TheShortFormOfAFolderFindsTheSameLock) {
  TempFolder temp;
  std::u16string folder = temp.Child(u"Un Jueg\u00f3");
  ASSERT_TRUE(platform::CreateFolder(folder));
  std::u16string shortForm = driver::ShortPathOf(folder);
  ASSERT_NE(shortForm.find(u'~'), std::u16string::npos) << WideToUtf8(shortForm);
  EXPECT_TRUE(EqualIgnoringCase(InstanceFolder(shortForm), InstanceFolder(folder)))
      << WideToUtf8(InstanceFolder(shortForm)) << " / " << WideToUtf8(InstanceFolder(folder));
  EXPECT_EQ(WideToUtf8(InstanceMutexName(InstanceFolder(shortForm))), WideToUtf8(InstanceMutexName(InstanceFolder(folder))));
  // Another folder keeps its own lock.
  std::u16string other = temp.Child(u"Un Juego");
  ASSERT_TRUE(platform::CreateFolder(other));
  EXPECT_NE(InstanceMutexName(InstanceFolder(driver::ShortPathOf(other))), InstanceMutexName(InstanceFolder(folder)));
}

}  // namespace
