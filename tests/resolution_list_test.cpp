/*
 * Writes small XML files into a temporary installation folder and checks the list that
 * LoadResolutionList makes of them. The rows pin down a plain text scan, not an XML parse: each
 * line, or each piece of a long line, gives at most one entry, and the built-in list appears only
 * when no entry was found. LeadingInteger, which turns text into a number in the manner of atoi,
 * is tested on its own at the end.
 */
#include "options/resolution_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/temp_folder.h"

namespace {

// Compared whole, so a change to the loader's built-in entries, their indexes or their order has
// to be made here too.
const std::vector<ResolutionEntry> kFallback = {
    {0, u"800x600"}, {1, u"1024x768"}, {2, u"1280x1024"}, {3, u"1366x768"}, {4, u"1920x1080"},
};

// A usable line that keeps the fallback away, so that a skipped line shows as missing.
constexpr char kMarker[] = "<Resolution index=\"9\" name=\"marker\"/>\n";
const ResolutionEntry kMarkerEntry{9, u"marker"};

// ASCII text as UTF-16 with its byte order mark, as a Windows editor saves it.
std::string Utf16File(std::string_view ascii) {
  // FF FE marks little-endian order, so the low byte comes first and '<' is written as 3C 00. The
  // zero after each letter keeps a byte search for "<Resolution " from matching.
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

TEST(LoadResolutionList, ScansTheGamesTableLineByLine) {
  // With pieces of 1,023 bytes, 1,000 spaces leave room for 23 bytes of the element, which ends
  // the first piece just after the n of name. With 1,100 spaces the first piece is all blank and
  // the element lies whole in the second, after 77 more spaces.
  std::string pad1000(1000, ' ');
  std::string pad1100(1100, ' ');
  struct Case {
    const char* what;
    std::string file;
    // The exact list in file order. Rows whose element must be skipped add kMarker to the file,
    // because with no entry at all the fallback would hide whether the line was skipped or the
    // file was not read.
    std::vector<ResolutionEntry> expected;
  } cases[] = {
      {"one element", "<Resolution index=\"3\" name=\"1280x1024\"/>\n", {{3, u"1280x1024"}}},
      {"the file as the game writes it",
       "<?xml version=\"1.0\"?>\r\n<Resolutions>\r\n  <Resolution index=\"0\" name=\"800x600\" />\r\n"
       "  <Resolution index=\"5\" name=\"1600x900\" />\r\n</Resolutions>\r\n",
       {{0, u"800x600"}, {5, u"1600x900"}}},
      {"name before index", "<Resolution name=\"1600x900\" index=\"7\"/>\n", {{7, u"1600x900"}}},
      {"file order, duplicates kept",
       "<Resolution index=\"2\" name=\"b\"/>\n<Resolution index=\"1\" name=\"a\"/>\n<Resolution index=\"2\" name=\"b\"/>\n",
       {{2, u"b"}, {1, u"a"}, {2, u"b"}}},
      {"no name attribute", std::string("<Resolution index=\"3\"/>\n") + kMarker, {kMarkerEntry}},
      {"no index attribute", std::string("<Resolution name=\"1280x1024\"/>\n") + kMarker, {kMarkerEntry}},
      {"an unterminated name", std::string("<Resolution index=\"3\" name=\"1280x1024/>\n") + kMarker, {kMarkerEntry}},
      {"the element name is case-sensitive", std::string("<resolution index=\"3\" name=\"a\"/>\n") + kMarker,
       {kMarkerEntry}},
      {"the element name needs its space", std::string("<Resolutions index=\"3\" name=\"a\"/>\n") + kMarker,
       {kMarkerEntry}},
      {"an index written x", "<Resolution index=\"x\" name=\"a\"/>\n", {{0, u"a"}}},
      {"a negative index", "<Resolution index=\"-2\" name=\"a\"/>\n", {{-2, u"a"}}},
      {"leading space and sign in the index", "<Resolution index=\" +12\" name=\"a\"/>\n", {{12, u"a"}}},
      {"an index too large for 32 bits is held at the limit", "<Resolution index=\"99999999999\" name=\"a\"/>\n",
       {{2147483647, u"a"}}},
      {"two elements on one line give the first index and the first name",
       "<Resolution index=\"1\" name=\"a\"/><Resolution index=\"2\" name=\"b\"/>\n", {{1, u"a"}}},
      {"attributes on the following lines are missed",
       std::string("<Resolution\n  index=\"3\"\n  name=\"a\"/>\n<Resolution index=\"4\"\n name=\"b\"/>\n") + kMarker,
       {kMarkerEntry}},
      {"an attribute that ends in name is taken as the name",
       "<Resolution filename=\"res.dat\" index=\"3\" name=\"1280x1024\"/>\n", {{3, u"res.dat"}}},
      {"the attributes may sit on another element of the line",
       "<Resolution /><Mode index=\"6\" name=\"other\"/>\n", {{6, u"other"}}},
      {"UTF-8 names; references and spaces stay as written",
       "<Resolution index=\"1\" name=\"Pantalla peque\xC3\xB1" "a\"/>\n<Resolution index=\"2\" name=\" A &amp; B \"/>\n",
       {{1, u"Pantalla peque\u00f1a"}, {2, u" A &amp; B "}}},
      {"no usable line gives the fallback", "<Resolutions>\n</Resolutions>\n", kFallback},
      {"an empty file gives the fallback", "", kFallback},
      {"UTF-16 text never matches", Utf16File("<Resolution index=\"1\" name=\"a\"/>\n"), kFallback},
      {"a long line is looked at in pieces of 1,023 bytes",
       pad1100 + "<Resolution index=\"5\" name=\"far\"/>\n", {{5, u"far"}}},
      {"an element cut by a piece boundary is missed",
       pad1000 + "<Resolution index=\"5\" name=\"cut\"/>\n" + kMarker, {kMarkerEntry}},
      {"both pieces of a long line count on their own",
       "<Resolution index=\"1\" name=\"first\"/>" + pad1000 + "<Resolution index=\"2\" name=\"second\"/>\n",
       {{1, u"first"}, {2, u"second"}}},
  };
  // A new folder for each row keeps one row's file from being read by the next.
  for (const Case& c : cases) {
    TempFolder install;
    WriteTestFile(install.Child(u"Data\\Resolutions.xml"), c.file);
    std::vector<ResolutionEntry> list;
    LoadResolutionList(install.path(), &list);
    EXPECT_EQ(list, c.expected) << c.what;
  }
}

TEST(LoadResolutionList, AMissingFileGivesTheFallback) {
  TempFolder install;
  std::vector<ResolutionEntry> list;
  // No file is written first, and the call must still fill the empty list.
  LoadResolutionList(install.path(), &list);
  EXPECT_EQ(list, kFallback);
}

// Reading stops at the first character that is not a digit, so 42" gives 42 and text without
// leading digits gives 0. Values out of range stop at the nearest limit: 2147483648 becomes
// 2147483647. The twenty-digit case would overflow even a 64-bit sum, so holding the value only
// after the last digit would not be enough.
TEST(LeadingInteger, ReadsAsAtoiDoesAndStaysWithin32Bits) {
  struct Case {
    const char* text;
    // The lowest value is written as -2147483647 - 1 because 2147483648, before its minus sign is
    // applied, does not fit a 32-bit int.
    int32_t value;
  } cases[] = {
      {"42\"", 42},         {"", 0},         {"x", 0},           {"-", 0},
      {" \t\n7", 7},        {"+3", 3},       {"-3", -3},         {"1 2", 1},
      {"2147483647", 2147483647}, {"2147483648", 2147483647}, {"-2147483648", -2147483647 - 1},
      {"-99999999999999999999", -2147483647 - 1}, {"007", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
}

}  // namespace
