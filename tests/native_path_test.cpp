#include "platform/native_path.h"

#include <gtest/gtest.h>

#include <string>

#include "support/text.h"

namespace {

TEST(ExtendedLengthPath, OnlyPlainAbsolutePathsTakeTheLongForm) {
  struct Case {
    std::u16string path;
    std::u16string expected;
  } cases[] = {
      {u"C:\\Games\\QELD\\Data\\x.bin", u"\\\\?\\C:\\Games\\QELD\\Data\\x.bin"},
      {u"d:\\x", u"\\\\?\\d:\\x"},
      {u"C:\\", u"\\\\?\\C:\\"},
      {u"\\\\server\\share\\QELD\\x.bin", u"\\\\?\\UNC\\server\\share\\QELD\\x.bin"},
      // Already in the long form, or a device.
      {u"\\\\?\\C:\\x", u"\\\\?\\C:\\x"},
      {u"\\\\?\\UNC\\server\\share", u"\\\\?\\UNC\\server\\share"},
      {u"\\\\.\\pipe\\name", u"\\\\.\\pipe\\name"},
      // Relative, or relative to a drive or the root: the system completes them.
      {u"Data\\x.bin", u"Data\\x.bin"},
      {u"C:x.bin", u"C:x.bin"},
      {u"\\Games\\x.bin", u"\\Games\\x.bin"},
      {u"", u""},
      // Paths the system would clean up keep the form in which it does.
      {u"C:\\Games\\..\\x.bin", u"C:\\Games\\..\\x.bin"},
      {u"C:\\Games\\.\\x.bin", u"C:\\Games\\.\\x.bin"},
      {u"C:\\Games\\\\x.bin", u"C:\\Games\\\\x.bin"},
      {u"C:\\Games\\", u"C:\\Games\\"},
      {u"C:\\Games/x.bin", u"C:\\Games/x.bin"},
      {u"C:\\Games\\x.bin.", u"C:\\Games\\x.bin."},
      {u"C:\\Games \\x.bin", u"C:\\Games \\x.bin"},
      {u"\\\\server\\share\\..\\x", u"\\\\server\\share\\..\\x"},
      // Dots inside a name are ordinary.
      {u"C:\\Games\\...x\\.hidden", u"\\\\?\\C:\\Games\\...x\\.hidden"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideToUtf8(platform::ExtendedLengthPath(c.path)), WideToUtf8(c.expected)) << WideToUtf8(c.path);
  }
}

TEST(PlainPath, UndoesTheLongFormOfDrivesAndShares) {
  struct Case {
    std::u16string path;
    std::u16string expected;
  } cases[] = {
      {u"\\\\?\\C:\\Games\\QELD", u"C:\\Games\\QELD"},
      {u"\\\\?\\d:\\", u"d:\\"},
      {u"\\\\?\\UNC\\server\\share\\QELD", u"\\\\server\\share\\QELD"},
      // Nothing to undo, or nothing the plain form can say.
      {u"C:\\Games", u"C:\\Games"},
      {u"\\\\server\\share", u"\\\\server\\share"},
      {u"\\\\?\\Volume{0b1c}\\QELD", u"\\\\?\\Volume{0b1c}\\QELD"},
      {u"\\\\?\\C:", u"\\\\?\\C:"},
      {u"\\\\?\\", u"\\\\?\\"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideToUtf8(platform::PlainPath(c.path)), WideToUtf8(c.expected)) << WideToUtf8(c.path);
    // What the long form makes of a plain path, the plain form takes back.
    EXPECT_EQ(WideToUtf8(platform::PlainPath(platform::ExtendedLengthPath(c.expected))), WideToUtf8(c.expected));
  }
}

}  // namespace
