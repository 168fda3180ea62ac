/*
 * Pins down exact results of the small text and file helpers: manifest paths made local, percent
 * encoding, UTF-8 and UTF-16 conversion, case folding, sizes and messages as text, the document
 * cap and the file queries. The text helpers are driven by tables or literal pairs of input and
 * result, so a new rule usually means a new row. The file helpers work on real files inside a
 * TempFolder that belongs to the one test. The tests share no variables, so none depends on
 * another having run first.
 */
#include <gtest/gtest.h>

#include "helpers/temp_folder.h"
#include "support/document_cap.h"
#include "support/case_fold.h"
#include "support/format.h"
#include "support/paths.h"
#include "support/text.h"

namespace {

// The local path is the base folder, a backslash, and the manifest path with its slashes turned
// into backslashes. Leading dots alone do not condemn a name: "..x" and "...x" are kept, while
// ".", ".." and "..." as whole components are refused. A device name is recognised by what stands
// before the first dot, trailing spaces ignored, so "lpt9.tar.gz" and "AUX .log" are refused but
// "x.nul" is accepted.
TEST(ManifestPathToLocal, MapsSafePathsAndRejectsTheRest) {
  struct Case {
    const char* path;
    bool ok;
    // Null in the refused rows, so the loop may read it only when ok is true.
    const char16_t* local;
  } cases[] = {
      {"Data/Sub/x.bin", true, u"C:\\Game\\Data\\Sub\\x.bin"},
      {"x", true, u"C:\\Game\\x"},
      {"Data/...x", true, u"C:\\Game\\Data\\...x"},
      {"Data/..x", true, u"C:\\Game\\Data\\..x"},
      {"Data/x.y z/.hidden", true, u"C:\\Game\\Data\\x.y z\\.hidden"},
      {"Mapa ñ/a b.txt", true, u"C:\\Game\\Mapa \u00f1\\a b.txt"},
      {"", false, nullptr},
      {"/Data/x", false, nullptr},
      {"Data\\x", false, nullptr},
      {"C:/x", false, nullptr},
      {"Data//x", false, nullptr},
      {"Data/", false, nullptr},
      {"./x", false, nullptr},
      {"Data/./x", false, nullptr},
      {"../x", false, nullptr},
      {"Data/../x", false, nullptr},
      {"..", false, nullptr},
      {"Data/x:stream", false, nullptr},
      // Names Windows keeps for devices, in any case, with any extension, at any depth.
      {"CON", false, nullptr},
      {"Data/nul.txt", false, nullptr},
      {"Data/Com1/x", false, nullptr},
      {"lpt9.tar.gz", false, nullptr},
      {"Data/AUX .log", false, nullptr},
      {"Data/COM\xC2\xB9", false, nullptr},
      {"Data/CONSOLA.txt", true, u"C:\\Game\\Data\\CONSOLA.txt"},
      {"COM0", true, u"C:\\Game\\COM0"},
      {"Data/x.nul", true, u"C:\\Game\\Data\\x.nul"},
      // Names Windows trims or refuses: such an entry could never be installed there.
      {"Data/.../x", false, nullptr},
      {"Data/weird..name.", false, nullptr},
      {"Data/a ", false, nullptr},
      {"dir./x", false, nullptr},
      {"Data/a<b", false, nullptr},
      {"Data/a>b", false, nullptr},
      {"Data/a\"b", false, nullptr},
      {"Data/a|b", false, nullptr},
      {"Data/a?b", false, nullptr},
      {"Data/a*b", false, nullptr},
      {"Data/tab\tname", false, nullptr},
      {"Data/x\x1f/y", false, nullptr},
  };
  for (const Case& c : cases) {
    std::u16string out;
    EXPECT_EQ(ManifestPathToLocal(u"C:\\Game", c.path, &out), c.ok) << c.path;
    if (c.ok) {
      EXPECT_EQ(out, c.local) << c.path;
    }
  }
}

// The lengths are given by hand because a string_view built from the bare literal would stop at
// the NUL: "Main.exe" is 8 bytes, and the NUL and the x make 10. Cut at the NUL, the first path
// would look like a plain Main.exe and be accepted.
TEST(ManifestPathToLocal, RejectsAnEmbeddedNulByte) {
  std::u16string out;
  EXPECT_FALSE(ManifestPathToLocal(u"C:\\Game", std::string_view("Main.exe\0x", 10), &out));
  EXPECT_FALSE(ManifestPathToLocal(u"C:\\Game", std::string_view("\0", 1), &out));
}

// Encoding works byte by byte on the UTF-8 text, with upper-case hex digits: the two bytes of one
// accented letter give two escapes. A space becomes %20, never a plus sign, and a percent sign
// already in the name is escaped again as %25, so the input must be a raw path and not an encoded
// one.
TEST(PercentEncodePath, KeepsUnreservedBytesAndSlashes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Data/Sub-1_a.b~c.gz", "Data/Sub-1_a.b~c.gz"},
      {"a b+c", "a%20b%2Bc"},
      {"\xC3\xB1", "%C3%B1"},
      {"%#?", "%25%23%3F"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentEncodePath(c.in), c.out) << c.in;
}

TEST(TextConversion, RoundTripsAndReplacesInvalidInput) {
  EXPECT_EQ(Utf8ToWide(""), u"");
  EXPECT_EQ(WideToUtf8(u""), "");
  // One, two and four byte sequences in a row; the last lies beyond U+FFFF and becomes a surrogate
  // pair, so 7 bytes turn into 4 units.
  EXPECT_EQ(Utf8ToWide("a\xC3\xB1\xF0\x9F\x98\x80"), u"a\u00f1\U0001F600");
  EXPECT_EQ(WideToUtf8(u"a\u00f1\U0001F600"), "a\xC3\xB1\xF0\x9F\x98\x80");
  // An embedded NUL is text like any other unit: the conversion goes by the length, not by a
  // terminator.
  EXPECT_EQ(Utf8ToWide(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
  // The literal is split because a hex escape takes in every hex digit that follows, and the b
  // would become part of it. The bad byte costs one replacement character and the text after it
  // survives.
  EXPECT_EQ(Utf8ToWide("a\xFF"
                       "b"),
            u"a\uFFFDb");
  // A lead byte whose continuation is cut off by the end of the input gives one replacement
  // character.
  EXPECT_EQ(Utf8ToWide("\xC3"), u"\uFFFD");
  // A high surrogate without its partner has no UTF-8 form; the three expected bytes are U+FFFD in
  // UTF-8.
  EXPECT_EQ(WideToUtf8(std::u16string(1, (char16_t)0xD83D)), "\xEF\xBF\xBD");
}

// Folding maps one UTF-16 unit to exactly one unit, so a text keeps its length. Letters whose full
// fold needs two letters therefore stay as they are, and surrogate halves pass through unchanged.
// The rows sit mostly at the edges of ranges, where an off-by-one in the table would show.
TEST(CaseFold, FoldsEveryCasedLetterUnitByUnit) {
  struct Case {
    char16_t unit, folded;
    const char* what;
  } cases[] = {
      {u'A', u'a', "first ASCII capital"},
      {u'Z', u'z', "last ASCII capital"},
      {u'@', u'@', "just before A"},
      {u'[', u'[', "just after Z"},
      {u'a', u'a', "a small letter stays"},
      {u'\u00c1', u'\u00e1', "A acute"},
      {u'\u00d3', u'\u00f3', "O acute"},
      {u'\u00d1', u'\u00f1', "N tilde"},
      {u'\u00d7', u'\u00d7', "the multiplication sign between the Latin-1 capitals"},
      {u'\u00de', u'\u00fe', "thorn, the last Latin-1 capital"},
      {u'\u00df', u'\u00df', "sharp s does not become two letters"},
      {u'\u1e9e', u'\u00df', "capital sharp s"},
      {u'\u00b5', u'\u03bc', "micro sign"},
      {u'\u0100', u'\u0101', "A macron, first of the alternating pairs"},
      {u'\u0101', u'\u0101', "a macron, between two pairs"},
      {u'\u0130', u'\u0130', "I with dot, which has no one-letter fold"},
      {u'\u0178', u'\u00ff', "Y diaeresis"},
      {u'\u017f', u's', "long s"},
      {u'\u03a3', u'\u03c3', "capital sigma"},
      {u'\u03c2', u'\u03c3', "final sigma"},
      {u'\u0401', u'\u0451', "Cyrillic IO"},
      {u'\u042f', u'\u044f', "Cyrillic YA"},
      {u'\u13f8', u'\u13f0', "Cherokee small letters fold to the capitals"},
      {u'\u2126', u'\u03c9', "ohm sign"},
      {u'\u212a', u'k', "Kelvin sign"},
      {u'\uff21', u'\uff41', "full-width A"},
      {(char16_t)0xD801, (char16_t)0xD801, "a high surrogate"},
      {(char16_t)0xDC00, (char16_t)0xDC00, "a low surrogate"},
      {u'\uffff', u'\uffff', "the last unit"},
  };
  for (const Case& c : cases) EXPECT_EQ((int)FoldCaseUnit(c.unit), (int)c.folded) << c.what;
  // A folded unit folds to itself: no run of the table lands on a letter that moves again.
  for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
    // The counter is 32 bits wide because a 16-bit one would wrap from 0xFFFF to 0 and never leave
    // the loop.
    char16_t folded = FoldCaseUnit((char16_t)unit);
    ASSERT_EQ(FoldCaseUnit(folded), folded) << unit;
  }
}

// The comparison is by folded units and needs equal lengths: a text is not equal to its own
// prefix, and sharp s against SS fails as 6 units against 7.
TEST(CaseFold, EqualIgnoringCase) {
  EXPECT_TRUE(EqualIgnoringCase(u"C:\\\u00c1RBOL\\Mi Jueg\u00d3", u"c:\\\u00e1rbol\\mi jueg\u00f3"));
  EXPECT_TRUE(EqualIgnoringCase(u"", u""));
  EXPECT_FALSE(EqualIgnoringCase(u"C:\\Juegos", u"C:\\Juego"));
  EXPECT_FALSE(EqualIgnoringCase(u"stra\u00dfe", u"STRASSE"));
  EXPECT_FALSE(EqualIgnoringCase(u"C:\\Juegos1", u"C:\\Juegos2"));
}

// The unit is chosen from the byte count before rounding: one byte under 1 GiB is still shown in
// MB, although it rounds to 1024.0. MB takes one decimal and GB two, except in FormatGigabytes,
// which stays in GB with one decimal even for small amounts.
TEST(FormatTexts, UseFixedUnitsAndAPoint) {
  EXPECT_EQ(FormatTransferSize(1073741823), u"1024.0 MB");
  EXPECT_EQ(FormatTransferSize(1073741824), u"1.00 GB");
  EXPECT_EQ(FormatTransferSize(0), u"0.0 MB");
  EXPECT_EQ(FormatTransferSize(-1048576), u"-1.0 MB");
  EXPECT_EQ(FormatTransferSize(5LL * 1073741824 + 536870912), u"5.50 GB");
  EXPECT_EQ(FormatGigabytes(209715200), u"0.2 GB");
  EXPECT_EQ(FormatGigabytes(0), u"0.0 GB");
  // Exact ties round to even, as printf rounds them; just past a tie rounds up.
  EXPECT_EQ(FormatTransferSize(52428800 + 52429 - 1), u"50.0 MB");
  // Halfway between 0.2 and 0.3 the even digit 2 wins, and between 0.7 and 0.8 the 8 does. A
  // single byte past the tie already gives 0.3, so the rounding has to see the exact byte count.
  EXPECT_EQ(FormatTransferSize(262144), u"0.2 MB");      // 0.25 exactly
  EXPECT_EQ(FormatTransferSize(3 * 262144), u"0.8 MB");  // 0.75 exactly
  EXPECT_EQ(FormatTransferSize(262144 + 1), u"0.3 MB");
  EXPECT_EQ(FormatTransferSize(-262144), u"-0.2 MB");
  EXPECT_EQ(FormatTransferSize(1207959552), u"1.12 GB");  // 1.125 exactly
  EXPECT_EQ(FormatTransferSize(1476395008), u"1.38 GB");  // 1.375 exactly
  EXPECT_EQ(FormatTransferSize(1610612736), u"1.50 GB");
  // 2^63 - 1 bytes over 2^30 is a hair below 2^33 and rounds up to it; adding a rounding amount to
  // the byte count first would overflow.
  EXPECT_EQ(FormatTransferSize(INT64_MAX), u"8589934592.00 GB");
  // A negative count stays in MB whatever its size. This one has no positive counterpart in 64
  // bits, so it cannot simply be negated.
  EXPECT_EQ(FormatTransferSize(INT64_MIN), u"-8796093022208.0 MB");
  EXPECT_EQ(FormatGigabytes(UINT64_MAX), u"17179869184.0 GB");
  EXPECT_EQ(FormatInteger(-42), u"-42");
  EXPECT_EQ(FormatInteger(28000), u"28000");
}

// Each row is filled twice, once as UTF-8 and once as UTF-16, and both must give the same text. A
// directive that is unknown or has no value left stays as written, and an unknown one uses up no
// value. The huge width does not fit in 64 bits and is held to 4096 characters: 4095 spaces and
// the digit.
TEST(FormatTexts, FillsFormsInBothEncodings) {
  const std::u16string wideValue = u"Caf\u00e9 \u00f1";
  const std::string narrowValue = "Caf\xc3\xa9 \xc3\xb1";
  struct Case {
    const char* name;
    std::string form;
    std::vector<FormatArg> values;
    std::string expected;
  } cases[] = {
      {"plain text", "sin valores", {}, "sin valores"},
      {"empty form", "", {"extra"}, ""},
      {"text and number", "%s: %d", {"bajados", 28000}, "bajados: 28000"},
      {"negative", "%d", {-42}, "-42"},
      {"extremes", "%d %d", {INT64_MIN, UINT64_MAX}, "-9223372036854775808 18446744073709551615"},
      {"unsigned 32", "(error %d)", {uint32_t{4294967295u}}, "(error 4294967295)"},
      {"zero padded", "%02d:%02d:%04d", {7, 123, 2024}, "07:123:2024"},
      {"zero pad after the sign", "%05d", {-42}, "-0042"},
      {"space padded", "] %3d%% ", {5}, "]   5% "},
      {"left aligned", "[%-5s]", {"ab"}, "[ab   ]"},
      {"zero flag on a text pads with spaces", "[%04s]", {"ab"}, "[  ab]"},
      {"percent escape", "100%% %s", {"listo"}, "100% listo"},
      {"percent at the end", "50%", {}, "50%"},
      {"missing value stays as written", "%s y %d y %05d", {"uno"}, "uno y %d y %05d"},
      {"extra values are ignored", "%s", {"uno", "dos", 3}, "uno"},
      {"unknown directive stays, takes no value", "%x %s %.1f %s", {"a", "b"}, "%x a %.1f b"},
      {"number for %s, text for %d", "%s/%d", {12, "doce"}, "12/doce"},
      {"wide value into a narrow form", "<%s>", {wideValue}, "<" + narrowValue + ">"},
      {"value with a percent is not read as a form", "%s %s", {"%d%s", "fin"}, "%d%s fin"},
      {"width beyond the value", "%10d|", {123456}, "    123456|"},
      {"huge width is capped", "%99999999999999999999d", {1}, std::string(4095, ' ') + "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::span<const FormatArg> values(c.values);
    EXPECT_EQ(FillForm(std::string_view(c.form), values), c.expected);
    // The same form in UTF-16 gives the same text in UTF-16.
    EXPECT_EQ(WideToUtf8(FillForm(std::u16string_view(Utf8ToWide(c.form)), values)), c.expected);
  }
  // The result has the encoding of the form; values in the other encoding are converted on the way
  // in.
  EXPECT_EQ(FormatText(u"%s y %s", narrowValue, wideValue), wideValue + u" y " + wideValue);
  EXPECT_EQ(FormatText("%s y %s", narrowValue, wideValue), narrowValue + " y " + narrowValue);
}

TEST(FormatTexts, SystemErrorTextEndsInTheCode) {
  std::u16string text = SystemErrorText(5);
  // Stops the test here on a short text: the positions below are counted back from the end and
  // would wrap around.
  ASSERT_GE(text.size(), 6u);
  EXPECT_EQ(text.substr(text.size() - 4), u" (5)");
  EXPECT_NE(text[text.size() - 5], u'\n');
  EXPECT_NE(text[text.size() - 5], u'\r');
  EXPECT_NE(text[text.size() - 5], u' ');
  EXPECT_EQ(text[text.size() - 5], u'.');
  // A code the system has no message for leaves the text empty before the bracketed number.
  EXPECT_EQ(SystemErrorText(0x7FFFFF01).substr(0, 2), u" (");
}

// An append is taken whole or not at all. From one byte under the cap, two bytes are refused and
// the size stays put, one byte fills it exactly, and a full buffer still accepts an append of
// nothing.
TEST(AppendWithinDocumentCap, AcceptsUpTo64MiBExactly) {
  std::string buffer(kMaxDocumentBytes - 1, 'x');
  EXPECT_FALSE(AppendWithinDocumentCap(&buffer, "ab", 2));
  EXPECT_EQ(buffer.size(), kMaxDocumentBytes - 1);
  EXPECT_TRUE(AppendWithinDocumentCap(&buffer, "a", 1));
  EXPECT_EQ(buffer.size(), kMaxDocumentBytes);
  EXPECT_FALSE(AppendWithinDocumentCap(&buffer, "a", 1));
  EXPECT_TRUE(AppendWithinDocumentCap(&buffer, "", 0));
}

TEST(LocalFiles, CreatesParentsOutermostFirst) {
  TempFolder root;
  std::u16string file = root.Child(u"a\\b\\c.txt");
  CreateParentDirectories(file);
  platform::PathInfo info;
  ASSERT_TRUE(platform::GetPathInfo(root.Child(u"a"), &info));
  EXPECT_TRUE(info.isDirectory);
  ASSERT_TRUE(platform::GetPathInfo(root.Child(u"a\\b"), &info));
  EXPECT_TRUE(info.isDirectory);
  // The last component is taken as the file's name, so only the folders above it are created.
  EXPECT_FALSE(platform::PathExists(file));
  CreateParentDirectories(u"nofolder.txt");  // nothing to create and nothing to fail
}

TEST(LocalFiles, SizeAndTimeOnlyForRegularFiles) {
  TempFolder root;
  std::u16string file = root.Child(u"f.bin");
  WriteTestFile(file, "hello");
  // Starting values that neither check below would accept, so an output left unwritten is noticed.
  uint64_t size = 1, time = 1;
  ASSERT_TRUE(GetFileSizeAndTime(file, &size, &time));
  EXPECT_EQ(size, 5u);
  // The time counts 100 ns units from 1601, as Windows file times do; a count of seconds from 1970
  // would fall far below this.
  EXPECT_GT(time, 116444736000000000ULL);  // after 1970

  // A folder and a missing path both return false and must leave the caller's values as they were.
  uint64_t keepSize = 77, keepTime = 88;
  EXPECT_FALSE(GetFileSizeAndTime(root.path(), &keepSize, &keepTime));
  EXPECT_FALSE(GetFileSizeAndTime(root.Child(u"missing"), &keepSize, &keepTime));
  EXPECT_EQ(keepSize, 77u);
  EXPECT_EQ(keepTime, 88u);
}

}  // namespace
