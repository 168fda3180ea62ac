// The publisher's rules, one table each: which paths players could install, how names clash on
// Windows, exclude patterns, JSON strings, gzip headers and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "helpers/captured_output.h"
#include "helpers/game_bytes.h"
#include "helpers/gunzip.h"
#include "helpers/temp_folder.h"
#include "pipeline/sha256.h"
#include "support/json.h"
#include "tools/publish/exclude_pattern.h"
#include "tools/publish/gzip_file_check.h"
#include "pipeline/gzip_header.h"
#include "pipeline/gzip_trailer.h"
#include "pipeline/gzip_whole.h"
#include "pipeline/gzip_writer.h"
#include "tools/publish/json_writer.h"
#include "tools/publish/parallel_jobs.h"
#include "tools/publish/path_rules.h"
#include "tools/publish/publish_command.h"
#include "tools/publish/publish_messages.h"
#include "tools/publish/windows_executable.h"

namespace {

// InstallProblem returns an empty text for a path that can be installed and a message otherwise.
// Device names are reserved in any folder, in any case and with any extension, and a space before
// the dot does not hide them ("prn .txt"). Only one digit from 1 to 9 makes a COM or LPT name, so
// COM0 and COM10.dat pass, but the superscript one (bytes C2 B9) counts as a digit. A trailing dot
// or space is refused in folders too, as in "dir./x".
TEST(PublishPathRulesThreads, RefusesWhatPlayersCouldNotInstall) {
  enum Verdict { Ok, Dropped, Reserved, Trailing, Character };
  struct Case {
    const char* path;
    Verdict verdict;
  } cases[] = {
      {"Data/Música/ñandú.ogg", Ok},
      {"a b+c.txt", Ok},
      {"Data/...x", Ok},
      {".hidden", Ok},
      {"CONSOLE.txt", Ok},
      {"COM0", Ok},
      {"COM10.dat", Ok},
      {"LPT", Ok},
      {"xnul", Ok},
      {"Data/nul_.txt", Ok},
      {"", Dropped},
      {"/a", Dropped},
      {"a\\b", Dropped},
      {"a:b", Dropped},
      {"a//b", Dropped},
      {"a/./b", Dropped},
      {"../a", Dropped},
      {"Data/", Dropped},
      {"Data/CON", Reserved},
      {"Data/con.txt", Reserved},
      {"nul.tar.gz", Reserved},
      {"Aux", Reserved},
      {"prn .txt", Reserved},
      {"COM1.dat", Reserved},
      {"lpt9", Reserved},
      {"COM\xC2\xB9.x", Reserved},
      {"Con/x.txt", Reserved},
      {"Data/a.", Trailing},
      {"Data/b ", Trailing},
      {"dir./x", Trailing},
      {"a<b", Character},
      {"a>b", Character},
      {"a\"b", Character},
      {"a|b", Character},
      {"a?b", Character},
      {"a*b", Character},
      {"a\x01" "b", Character},
      {"dir\x1f/x", Character},
  };
  // The verdicts become message texts here. Ok keeps the empty string, so one comparison covers
  // accepted and refused paths alike.
  for (const Case& c : cases) {
    const char* expected = "";
    switch (c.verdict) {
      case Ok: break;
      case Dropped: expected = publish_text::kDroppedPath; break;
      case Reserved: expected = publish_text::kReservedName; break;
      case Trailing: expected = publish_text::kTrailingDotOrSpace; break;
      case Character: expected = publish_text::kForbiddenCharacter; break;
    }
    EXPECT_EQ(InstallProblem(c.path), expected) << c.path;
  }
}

TEST(PublishPathRulesThreads, FindsNamesThatOneWindowsFolderCannotHold) {
  struct Case {
    std::vector<std::string> paths;
    std::vector<std::string> offending;
  } cases[] = {
      {{"Data/A.txt", "Data/a.txt", "Data/b.txt"}, {"Data/a.txt"}},
      {{"Música/Ñ.txt", "MÚSICA/ñ.txt"}, {"MÚSICA/ñ.txt"}},
      {{"Ÿ", "ÿ", "Ł", "ł", "Я", "я", "Ω", "ω"}, {"ÿ", "ł", "я", "ω"}},
      {{"Data", "data/x"}, {"Data"}},
      {{"Data/x", "Data/x.gz/y"}, {"Data/x"}},
      {{"a/b", "A/c", "ab", "a.b"}, {}},
      {{"Data/é.txt", "Data/e.txt"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> found;
    for (const PathProblem& problem : FindNameClashes(c.paths)) found.push_back(problem.path);
    // Both lists are sorted, so the test fixes which paths are reported but not the order in which
    // FindNameClashes finds them.
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = c.offending;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << c.paths[0];
  }
}

TEST(PublishExcludeThreads, PatternsMatchNamesOrWholePaths) {
  struct Case {
    const char* pattern;
    const char* path;
    bool excluded;
  } cases[] = {
      {"*.log", "debug.log", true},
      {"*.log", "Data/Logs/debug.log", true},
      {"*.log", "debug.log.txt", false},
      {"Thumbs.db", "Data/Thumbs.db", true},
      {"thumbs.db", "Data/Thumbs.db", false},
      {"Cache", "Data/Cache", true},
      {"Data/Cache", "Data/Cache", true},
      {"Data/Cache", "Other/Data/Cache", false},
      {"/Data/*.tmp", "Data/a.tmp", true},
      {"Data/*.tmp", "Data/Sub/a.tmp", false},
      {"Data/**.tmp", "Data/Sub/a.tmp", true},
      {"**/*.bak", "a/b/c.bak", true},
      {"save?.dat", "save1.dat", true},
      {"save?.dat", "save12.dat", false},
      {"a?b", "a/b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsExcluded({c.pattern}, c.path), c.excluded) << c.pattern << " " << c.path;
  }
  // Without patterns nothing is excluded.
  EXPECT_FALSE(IsExcluded({}, "anything"));
}

TEST(PublishJsonThreads, StringsAreEscapedAndReadBackAsWritten) {
  struct Case {
    // A std::string rather than a pointer, because one row starts with a NUL byte; its explicit
    // length of 3 keeps the bytes after it.
    std::string text;
    const char* json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {std::string("\x00\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"ñandú/\x7f", "\"ñandú/\x7f\""},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendJsonString(&out, c.text);
    EXPECT_EQ(out, c.json);
    JsonValue value;
    // Reading the text back with the JSON parser shows that both sides agree on the escapes, the
    // NUL included. ASSERT stops here because the value means nothing after a failed parse.
    ASSERT_TRUE(ParseDocument(out.data(), out.size(), &value)) << out;
    EXPECT_EQ(value.kind, JsonKind::String);
    EXPECT_EQ(value.text, c.text);
  }
}

TEST(PublishGzipThreads, HeaderRulesMatchTheLaunchers) {
  // Builds the string byte by byte, so zeros inside a header do not end it as they would in a
  // plain literal.
  auto bytes = [](std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back((char)b);
    return s;
  };
  // FEXTRA (2 bytes), FNAME, FCOMMENT and FHCRC all set: 10 + 2 + 2 + 2 + 3 + 2.
  std::string full = bytes({0x1F, 0x8B, 8, 0x1E, 0, 0, 0, 0, 0, 3, 2, 0, 'x', 'y', 'n', 0, 'c', 'c', 0, 0xAA, 0xBB});
  // The full header is 21 bytes long, and each cut ends inside a different field: 11 bytes inside
  // the extra field's length, 15 before the name's closing zero, 18 before the comment's closing
  // zero, and 20 between the two checksum bytes. Flags 0xE1 set none of the four optional-field
  // bits, so that header still ends after 10 bytes.
  struct Case {
    std::string header;
    GzipHeaderStatus status;
    size_t length;
  } cases[] = {
      {std::string(reinterpret_cast<const char*>(kGzipHeader), 10), GzipHeaderStatus::Complete, 10},
      {std::string(reinterpret_cast<const char*>(kGzipHeader), 9), GzipHeaderStatus::NeedMore, 0},
      {bytes({0x1F, 0x8B, 9, 0, 0, 0, 0, 0, 0, 0}), GzipHeaderStatus::Bad, 0},
      {bytes({0x1F, 0x8C, 8, 0, 0, 0, 0, 0, 0, 0}), GzipHeaderStatus::Bad, 0},
      {bytes({0x1F, 0x8B, 8, 0xE1, 0, 0, 0, 0, 0, 0}), GzipHeaderStatus::Complete, 10},
      {full, GzipHeaderStatus::Complete, full.size()},
      {full.substr(0, 11), GzipHeaderStatus::NeedMore, 0},
      {full.substr(0, 15), GzipHeaderStatus::NeedMore, 0},
      {full.substr(0, 18), GzipHeaderStatus::NeedMore, 0},
      {full.substr(0, 20), GzipHeaderStatus::NeedMore, 0},
  };
  for (const Case& c : cases) {
    size_t length = 0;
    EXPECT_EQ(ParseGzipHeader(reinterpret_cast<const unsigned char*>(c.header.data()), c.header.size(), &length), c.status)
        << c.header.size();
    // The length is compared only for a complete header; for the other statuses the table's 0 is
    // just a filler.
    if (c.status == GzipHeaderStatus::Complete) {
      EXPECT_EQ(length, c.length);
    }
  }
}

// Uses EXPECT and not ASSERT because ASSERT returns without a value and so needs a void function.
// After a failure the caller still gets whatever was decoded, and its own comparison then runs on
// that.
std::string GunzipWithZlib(const std::string& gz) {
  std::string plain;
  EXPECT_TRUE(Gunzip(gz, &plain)) << "not exactly one complete gzip member";
  return plain;
}

// How the input is split across Add calls must not show in the output; otherwise the published
// bytes would depend on the size of the reads.
TEST(PublishGzipThreads, PiecesGiveTheSameBytesAsTheWholeAndDecode) {
  std::string plain;
  uint32_t state = 12345;
  // A fixed generator gives the same input on each run. Two bytes of three come from only four
  // letters and the third can have any value, so the data has both matches to find and bytes that
  // compress badly.
  for (int i = 0; i < 300000; ++i) {
    state = state * 1103515245u + 12345u;
    plain.push_back(i % 3 ? (char)('a' + (state >> 24) % 4) : (char)(state >> 16));
  }
  std::string whole;
  GzipWriter one;
  ASSERT_TRUE(one.Add(plain.data(), plain.size(), &whole));
  ASSERT_TRUE(one.Finish(&whole));

  std::string pieces;
  GzipWriter many;
  // The step runs through uneven sizes: 1, 8, 57, 400, 2801, then 4599, since 2801 * 7 % 5003 + 1
  // is 4599. The final + 1 keeps it from ever being 0, which would loop forever, and std::min
  // trims the last piece to what is left.
  for (size_t at = 0, step = 1; at < plain.size(); at += step, step = step * 7 % 5003 + 1) {
    ASSERT_TRUE(many.Add(plain.data() + at, std::min(step, plain.size() - at), &pieces));
  }
  ASSERT_TRUE(many.Finish(&pieces));
  EXPECT_EQ(pieces, whole);
  // The writer's first ten bytes are the fixed kGzipHeader, with nothing in them that varies
  // between runs.
  EXPECT_EQ(whole.compare(0, 10, std::string(reinterpret_cast<const char*>(kGzipHeader), 10)), 0);
  EXPECT_EQ(GunzipWithZlib(whole), plain);

  // A writer restarted after a whole member, or in the middle of one (a file that failed to
  // read), writes the next member as a new writer would.
  for (bool finished : {true, false}) {
    SCOPED_TRACE(finished ? "after a whole member" : "in the middle of a member");
    std::string first, again;
    GzipWriter reused;
    // The first member is made from another stretch of the data, so matches or pending output
    // surviving Restart would change the second one.
    ASSERT_TRUE(reused.Add(plain.data() + 1000, 70000, &first));
    if (finished) {
      ASSERT_TRUE(reused.Finish(&first));
    }
    // The second member goes to its own string, so it can be compared with the output of a writer
    // that was never used before.
    reused.Restart();
    ASSERT_TRUE(reused.Add(plain.data(), plain.size(), &again));
    ASSERT_TRUE(reused.Finish(&again));
    EXPECT_EQ(again, whole);
  }

  // Finish without any Add still writes a complete member, which decodes to nothing; an empty game
  // file depends on this.
  std::string empty;
  GzipWriter none;
  ASSERT_TRUE(none.Finish(&empty));
  EXPECT_EQ(GunzipWithZlib(empty), "");
}

// Both targets must publish byte-identical files, so a server can be fed from either.
TEST(PublishGzipThreads, BytesAreTheSameOnEveryTarget) {
  // The input needs no random source or file. As 7919 shares no factor with 1000, i * 7919 % 1000
  // yields each number from 0 to 999 once, in a scattered order (0, 919, 838), and the loop after
  // it adds all 256 byte values.
  std::string plain;
  for (int i = 0; i < 1000; ++i) plain += "QELD Corvane " + std::to_string(i * 7919 % 1000);
  for (int i = 0; i < 256; ++i) plain.push_back((char)i);
  // zlib's streaming writer (large files) and libdeflate's whole-buffer one (chunks, small files).
  std::string streamed;
  GzipWriter writer;
  ASSERT_TRUE(writer.Add(plain.data(), plain.size(), &streamed));
  ASSERT_TRUE(writer.Finish(&streamed));
  std::string whole;
  WholeGzipCompressor compressor;
  ASSERT_TRUE(compressor.Compress(plain.data(), plain.size(), &whole));
  // The two compressors give different bytes for the same input, 2596 against 2601, so each has
  // its own digest. These pin the compressed form and not only the decoded content: a library or
  // setting change that still decodes correctly fails here, because it would change the published
  // files.
  struct Case {
    const char* name;
    const std::string& gz;
    const char* sha256;
    size_t size;
  } cases[] = {
      {"streamed", streamed, "6147b0654fcf355136dae967e3a0f304b30f4d252c38b7915e8c607fce3919ed", 2596},
      {"whole", whole, "18f2c12db7e46896d0b1bace09d38b425b68563f21ca5ef8517f5dc65818dcf1", 2601},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sha256 hash;
    hash.Update(c.gz.data(), c.gz.size());
    EXPECT_EQ(hash.FinishHex(), c.sha256);
    EXPECT_EQ(c.gz.size(), c.size);
  }
}

// The check's reading of one published gzip: each kind of damage gets its own verdict, and only
// a stream that ended has a size and digest to compare.
TEST(PublishGzipThreads, ReadBackNamesEachKindOfDamage) {
  std::string plain = GameBytes(150000, 9);
  std::string gz;
  GzipWriter writer;
  ASSERT_TRUE(writer.Add(plain.data(), plain.size(), &gz));
  ASSERT_TRUE(writer.Finish(&gz));
  // Flips one bit at a distance from the end. The trailer holds the CRC and then the plain length,
  // four bytes each with the lowest first, so kGzipTrailerBytes reaches the first CRC byte and 1
  // reaches the top byte of the length.
  auto flipped = [&gz](size_t fromEnd) {
    std::string copy = gz;
    copy[copy.size() - fromEnd] ^= 0x01;
    return copy;
  };
  // The third byte of a gzip header names the compression method, and 8 (deflate) is the one in
  // use.
  std::string badMethod = gz;
  badMethod[2] = 9;
  std::string corrupt = gz;
  corrupt[kGzipFixedHeaderBytes] = (char)0xFF;  // a reserved block type
  // The ended flag depends on the deflate data alone. With three trailer bytes missing the data is
  // still fully decoded, so size and digest are known although the verdict is BadTrailer. Cut in
  // the middle of the data, they stay 0 and empty.
  struct Case {
    const char* name;
    std::string bytes;
    GzipVerdict verdict;
    bool ended;
  } cases[] = {
      {"whole", gz, GzipVerdict::Good, true},
      {"followed by other bytes", gz + "more", GzipVerdict::Good, true},
      {"crc changed", flipped(kGzipTrailerBytes), GzipVerdict::BadTrailer, true},
      {"length changed", flipped(1), GzipVerdict::BadTrailer, true},
      {"trailer cut short", gz.substr(0, gz.size() - 3), GzipVerdict::BadTrailer, true},
      {"deflate cut short", gz.substr(0, gz.size() / 2), GzipVerdict::Truncated, false},
      {"header cut short", gz.substr(0, 6), GzipVerdict::Truncated, false},
      {"wrong method", badMethod, GzipVerdict::BadHeader, false},
      {"corrupt data", corrupt, GzipVerdict::Corrupt, false},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string path = folder.Child(u"f.bin.gz");
    WriteTestFile(path, c.bytes);
    GzipContents contents;
    ReadGzipFile(path, &contents);
    EXPECT_EQ(contents.verdict, c.verdict);
    // This is the size of the file on disk, whatever the verdict. A member followed by other bytes
    // is still Good, so only this number shows the extra bytes.
    EXPECT_EQ(contents.csize, c.bytes.size());
    EXPECT_EQ(contents.size, c.ended ? plain.size() : 0u);
    EXPECT_EQ(contents.sha256, c.ended ? Digest(plain) : "");
  }
  GzipContents missing;
  // A name the loop never wrote, so there is no file to open.
  ReadGzipFile(folder.Child(u"otro.gz"), &missing);
  EXPECT_EQ(missing.verdict, GzipVerdict::Missing);
}

// The .launcher folder counts only at the root and only under its exact name, in any case. Files
// ending in .crvdl count in any folder. The .new and .old endings count only after a launcher's
// .exe name at the root, so "notas.old" and "Data/launcher.exe.old" are still published.
TEST(PublishExcludeThreads, TheLaunchersWorkingFilesAreAlwaysLeftOut) {
  struct Case {
    const char* path;
    bool left;
  } cases[] = {
      {".launcher", true},
      {".launcher/win7_cache.txt", true},
      {".LAUNCHER/win7_log.txt", true},
      {"Data/x.bin.crvdl", true},
      {"X.CRVDL", true},
      {"corvane-launcher.exe.new", true},
      {"Launcher.EXE.Old", true},
      {"Main.exe", false},
      {".launcherx/a", false},
      {"Data/.launcher/a", false},
      {"Data/launcher.exe.old", false},
      {"notas.old", false},
      {"x.crvdl.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLauncherWorkFile(c.path), c.left) << c.path;
}

// The headers of the file given as the launcher, each field wrong in turn.
TEST(PublishLauncherFileThreads, OnlyA32BitWindowsProgramWithAWindow) {
  // Starts from a default header with the same size and seed as the good program below, so a row
  // differs from it only in the fields its lambda changes.
  auto with = [](auto change) {
    ProgramHeader header;
    change(header);
    return WindowsProgramBytes(2048, 7, header);
  };
  std::string good = WindowsProgramBytes(2048, 7);
  // Offset 0x3C of an executable holds the position of its PE header, lowest byte first, so this
  // points to 0xFFFFFFF0. A bounds check that adds to it in 32 bits would wrap around, since
  // adding 24 gives 8, and would take the position for one inside the file.
  std::string farHeader = good;
  farHeader.replace(0x3C, 4, std::string("\xF0\xFF\xFF\xFF", 4));
  // Both the machine and the magic must be the 32-bit ones, which is why a PE32+ header marked as
  // i386 is refused. Characteristics 0x2102 carries the library bit and 0x0100 lacks the
  // executable-image bit. The ELF text is split into two literals because E is a hex digit and
  // would join the \x7F escape.
  struct Case {
    const char* name;
    std::string bytes;
    const char* problem;
  } cases[] = {
      {"launcher", good, ""},
      {"console", with([](ProgramHeader& h) { h.subsystem = 3; }), publish_text::kNotAWindowProgram},
      {"64-bit", with([](ProgramHeader& h) { h.machine = 0x8664; h.magic = 0x020B; }), publish_text::kNot32Bit},
      {"PE32+ for i386", with([](ProgramHeader& h) { h.magic = 0x020B; }), publish_text::kNot32Bit},
      {"ARM", with([](ProgramHeader& h) { h.machine = 0x01C4; }), publish_text::kNot32Bit},
      {"library", with([](ProgramHeader& h) { h.characteristics = 0x2102; }), publish_text::kNotAProgram},
      {"object, not an image", with([](ProgramHeader& h) { h.characteristics = 0x0100; }), publish_text::kNotAProgram},
      {"headers cut short", good.substr(0, 0x80 + 24 + 40), publish_text::kNotAnExecutable},
      {"PE header past the end", farHeader, publish_text::kNotAnExecutable},
      {"DOS program", "MZ" + std::string(200, '\0'), publish_text::kNotAnExecutable},
      {"ELF", "\x7F" "ELF" + GameBytes(2000, 1), publish_text::kNotAnExecutable},
      {"empty", "", publish_text::kNotAnExecutable},
  };
  for (const Case& c : cases) EXPECT_EQ(GuiExecutableProblem(c.bytes), c.problem) << c.name;
}

// Publishing, checking and making a key are separate modes. --check takes only --jobs and
// --release-key beside it, --new-key takes nothing, and --new-key decides the message when both
// are given. The two launcher options must come together. Versions stop at the largest 32-bit int,
// so 2147483648 is one too many, and numbers are decimal only, so 0x2 is refused.
TEST(PublishCommandLineThreads, AcceptsWhatItDocumentsAndNamesWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;  // empty: accepted
  } cases[] = {
      {{"--game", "g", "--out", "o", "--version", "12"}, ""},
      {{"--game", "g", "--out", "o", "--version", "1", "--launcher", "l.exe", "--launcher-version", "3",
        "--exclude", "*.log", "--exclude", "Cache", "--jobs", "4"},
       ""},
      {{"--check", "o"}, ""},
      {{"--check", "o", "--jobs", "2"}, ""},
      {{"--out", "o", "--version", "1"}, publish_text::kMissingGame},
      {{"--game", "g", "--version", "1"}, publish_text::kMissingOut},
      {{"--game", "g", "--out", "o"}, publish_text::kMissingVersion},
      {{"--game", "g", "--out", "o", "--version", "1", "--launcher", "l.exe"}, publish_text::kLauncherPair},
      {{"--game", "g", "--out", "o", "--version", "1", "--launcher-version", "3"}, publish_text::kLauncherPair},
      {{"--game", "g", "--out", "o", "--version", "-1"}, "Número inválido para --version: -1"},
      {{"--game", "g", "--out", "o", "--version", "2147483648"},
       "Número inválido para --version: 2147483648"},
      {{"--game", "g", "--out", "o", "--version", "1", "--jobs", "0x2"},
       "Número inválido para --jobs: 0x2"},
      // Each thread costs address space in a 32-bit program.
      {{"--game", "g", "--out", "o", "--version", "1", "--jobs", "64"}, ""},
      {{"--game", "g", "--out", "o", "--version", "1", "--jobs", "65"},
       "Número inválido para --jobs: 65"},
      {{"--game", "g", "--out"}, "Falta el valor de --out"},
      {{"--gmae", "g"}, "Opción desconocida: --gmae"},
      {{"--check", "o", "--game", "g"}, publish_text::kCheckAlone},
      {{"--game", "g", "--out", "o", "--version", "1", "--force"}, ""},
      {{"--check", "o", "--force"}, publish_text::kCheckAlone},
      {{"--game", "g", "--out", "o", "--version", "1", "--sign-key", "k.pem"}, ""},
      {{"--check", "o", "--sign-key", "k.pem"}, publish_text::kCheckAlone},
      {{"--check", "o", "--release-key", "k.pub", "--jobs", "2"}, ""},
      {{"--game", "g", "--out", "o", "--version", "1", "--release-key", "k.pub"}, publish_text::kReleaseKeyWithCheck},
      {{"--new-key", "k.pem"}, ""},
      {{"--new-key", "k.pem", "--jobs", "2"}, publish_text::kNewKeyAlone},
      {{"--new-key", "k.pem", "--game", "g", "--out", "o", "--version", "1"}, publish_text::kNewKeyAlone},
      {{"--check", "o", "--new-key", "k.pem"}, publish_text::kNewKeyAlone},
      {{"--new-key"}, "Falta el valor de --new-key"},
  };
  // Both objects are new for each row, so an error or a value from one command line cannot pass
  // for the result of the next. An accepted line must also leave the error empty.
  for (const Case& c : cases) {
    PublishCommand command;
    std::string error;
    EXPECT_EQ(ParsePublishCommand(c.arguments, &command, &error), c.error.empty()) << c.arguments[0] << " " << error;
    EXPECT_EQ(error, c.error);
  }
  PublishCommand command;
  std::string error;
  // Takes the second row of the table, the one with launcher, excludes and jobs, so that row has
  // to stay at index 1. The excludes keep the order in which they were given.
  ASSERT_TRUE(ParsePublishCommand(cases[1].arguments, &command, &error));
  EXPECT_EQ(command.publish.version, 1);
  EXPECT_EQ(command.publish.launcherVersion, 3);
  EXPECT_EQ(command.publish.jobs, 4);
  EXPECT_EQ(command.publish.excludes, (std::vector<std::string>{"*.log", "Cache"}));
  EXPECT_FALSE(command.publish.force);
  PublishCommand forced;
  // --force takes no value: placed first, it must not swallow the --game that follows it.
  ASSERT_TRUE(ParsePublishCommand({"--force", "--game", "g", "--out", "o", "--version", "1"}, &forced, &error));
  EXPECT_TRUE(forced.publish.force);
}

TEST(PublishCommandThreads, ThreadsAreCappedAtTwiceTheCores) {
  int cores = DefaultJobCount();
  // With 4 cores the cap is 8, unless kMaxJobs is lower.
  int cap = cores * 2 < kMaxJobs ? cores * 2 : kMaxJobs;
  // Zero stands for no number given and yields the default, one thread per core as DefaultJobCount
  // reports them, not the cap.
  EXPECT_EQ(UsefulJobCount(0), cores);
  EXPECT_EQ(UsefulJobCount(1), 1);
  EXPECT_EQ(UsefulJobCount(kMaxJobs), cap);
  // A number above kMaxJobs is lowered to the cap here; refusing it is left to the command line's
  // own parsing.
  EXPECT_EQ(UsefulJobCount(1000), cap);
}

TEST(PublishCommandThreads, HelpAndVersionAnswerOnStandardOutput) {
  struct Case {
    const char* argument;
    const char* starts;
  } cases[] = {{"--help", "uso: corvane-publish"}, {"--version", "corvane-publish (launcher v"}};
  for (const Case& c : cases) {
    // New for each argument, so the text checked below comes from this run alone.
    CapturedOutput output;
    EXPECT_EQ(RunPublishCommand({c.argument}, output.out(), output.err(), false), kExitDone) << c.argument;
    // rfind with position 0 can match only at the start, so this is a prefix check; the version
    // number after the "v" may change without touching the test.
    EXPECT_EQ(output.OutText().rfind(c.starts, 0), 0u) << output.OutText();
    EXPECT_EQ(output.ErrText(), "") << c.argument;
  }
  // With a number --version is the release's, and a publish still needs its folders.
  CapturedOutput output;
  // The 3 turns this into a publish command that lacks --game and --out, so it ends as a usage
  // error instead of printing the program's version.
  EXPECT_EQ(RunPublishCommand({"--version", "3"}, output.out(), output.err(), false), kExitUsage);
}

}  // namespace
