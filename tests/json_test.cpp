/*
 * Feeds small documents to the JSON reader and compares its verdict and the values it yields with
 * tables of expected results. The acceptance and size tests read each text twice, once into a
 * JsonValue tree and once through a bare JsonCursor that stores nothing, and want the same verdict
 * from both. Other tests look into the tree for decoded strings, converted numbers and member
 * lookups. The last one switches the process locale, which is shared state, and relies on a guard
 * object to put it back.
 */
#include "support/json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The text goes in as pointer and length, so a zero byte inside a document reaches the reader
// instead of ending the text.
bool Parse(const std::string& text, JsonValue* out) { return ParseDocument(text.data(), text.size(), out); }

// The document walked without its tree (as the manifest's reader walks it), keeping nothing: its
// verdict must be the tree's.
bool PassOver(const std::string& text) {
  // The cursor points into text without owning it, so text must outlive the walk.
  JsonCursor r{text.data(), text.data() + text.size()};
  // ReadJsonValue stops after one complete value. The end check is what refuses leftovers such as
  // the second list in "[1] [2]".
  return ReadJsonValue(r, nullptr) && AtJsonEnd(r);
}

// Nested(2) gives "[[]]"; the innermost list is empty, so depth equals the number of values.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReader, AcceptsAndRejectsDocuments) {
  struct Case {
    // A std::string rather than a char pointer, because one case holds a zero byte in the middle
    // of its 5 bytes and must be accepted whole.
    std::string text;
    bool ok;
  } cases[] = {
      {Nested(64), true},
      {Nested(65), false},
      {"[1,2,]", false},
      {"{\"a\":1,}", false},
      {"[]", true},
      {"{}", true},
      {" \t\r\n{ \"a\" : [ 1 , 2 ] , \"b\" : { } } \n", true},
      {"[1] [2]", false},
      {"{} x", false},
      {"truex", false},
      {"[true , false]", true},
      {"[0x10]", false},
      {"\"\\x\"", false},
      {"\"abc", false},
      {"", false},
      {"   ", false},
      {"[1,", false},
      {"{\"a\"}", false},
      {"{\"a\":}", false},
      {"{1:2}", false},
      {"\"\\u12G4\"", false},
      {"\"\\ud83d\\uZZZZ\"", false},
      {std::string("\"a\0b\"", 5), true},
      {"[nul]", false},
      {"{\"a\":[{\"b\":\"\\u00e9\\n\"},null,-1.5e3]}", true},
      {"{\"a\":[{\"b\":\"\\q\"}]}", false},
      {"{\"a\" 1}", false},
  };
  for (const Case& c : cases) {
    JsonValue v;
    EXPECT_EQ(Parse(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(PassOver(c.text), c.ok) << c.text;
  }
}

// open + items zeros separated by commas + close.
std::string Zeros(const std::string& open, size_t items, const std::string& close) {
  // With open "[" and 3 items the text grows to 1 + 6 - 1 = 6 bytes, "[,,,,,". Zeros then
  // overwrite indexes 1, 3 and 5, giving "[0,0,0" before close is added. items must be at least 1,
  // or the resize would cut into open.
  std::string text = open;
  text.reserve(open.size() + items * 2 + close.size());
  text.resize(open.size() + items * 2 - 1, ',');
  for (size_t i = open.size(); i < text.size(); i += 2) text[i] = '0';
  return text + close;
}

// What a document may hold is capped, wherever its values sit (elements, member values, the root),
// so that everything the download cap lets through also fits a 32-bit address space; one value
// more fails like a broken document. The last case is the document that brought the cap: tens of
// millions of values in 60 MB, more nodes than a 32-bit process can hold.
TEST(JsonReader, HoldsAtMostTheCapOfValues) {
  // The enclosing array counts as a value too, so cap - 1 zeros fill the cap exactly and cap zeros
  // exceed it by one. Member names do not count.
  const size_t cap = kMaxJsonValues;
  struct Case {
    const char* what;
    std::string open;
    size_t zeros;
    std::string close;
    bool ok;
  } cases[] = {
      {"array at the cap", "[", cap - 1, "]", true},
      {"array one past", "[", cap, "]", false},
      // The root, "a", the zeros and the value of "b".
      {"member's value one past", "{\"a\":[", cap - 2, "],\"b\":0}", false},
      {"60 MB of zeros", "[", 30000000, "]", false},
  };
  for (const Case& c : cases) {
    // The label stands in for the text in failure output, since the text can run to 60 MB.
    SCOPED_TRACE(c.what);
    std::string text = Zeros(c.open, c.zeros, c.close);
    JsonValue v;
    EXPECT_EQ(Parse(text, &v), c.ok);
    EXPECT_EQ(PassOver(text), c.ok);
    if (c.ok) {
      EXPECT_EQ(v.elements.size(), c.zeros);
    }
  }
}

TEST(JsonReader, ReadsValues) {
  JsonValue v;
  ASSERT_TRUE(Parse("[true , false, null, \"x\", 12]", &v));
  ASSERT_EQ(v.kind, JsonKind::Array);
  ASSERT_EQ(v.elements.size(), 5u);
  EXPECT_EQ(v.elements[0].kind, JsonKind::Bool);
  EXPECT_TRUE(v.elements[0].boolValue);
  EXPECT_EQ(v.elements[1].kind, JsonKind::Bool);
  EXPECT_FALSE(v.elements[1].boolValue);
  EXPECT_EQ(v.elements[2].kind, JsonKind::Null);
  EXPECT_EQ(v.elements[3].text, "x");
  EXPECT_EQ(v.elements[4].number, 12);
}

// A surrogate pair joins into one code point: d83d and de00 give 0x10000 + (0x3d << 10) + 0x200 =
// 0x1F600, four bytes in UTF-8. A high surrogate without its partner is not refused but written as
// three bytes of its own, and a raw control byte inside a string passes unchanged.
TEST(JsonReader, DecodesEscapes) {
  struct Case {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"\"\\u00e9\"", "\xC3\xA9"},
      {"\"\\u00E9\"", "\xC3\xA9"},
      {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
      {"\"\\ud83d\"", "\xED\xA0\xBD"},
      {"\"\\ud83dx\"", "\xED\xA0\xBDx"},
      {"\"\\u0041\\u07FF\\uFFFF\"", "A\xDF\xBF\xEF\xBF\xBF"},
      {"\"\\\"\\/\\\\\\b\\f\\n\\r\\t\"", "\"/\\\b\f\n\r\t"},
      {"\"\xC3\xB1\x01\"", "\xC3\xB1\x01"},
  };
  for (const Case& c : cases) {
    JsonValue v;
    ASSERT_TRUE(Parse(c.text, &v)) << c.text;
    EXPECT_EQ(v.kind, JsonKind::String);
    EXPECT_EQ(v.text, c.bytes) << c.text;
  }
}

// The run of number characters is consumed whole, but the value comes from the longest prefix
// strtod understands: "1-2" gives 1 and "--5" gives 0, both without an error. Overflow yields
// infinity and underflow yields 0, so callers must be ready for a non-finite number.
TEST(JsonReader, ConvertsNumbersLikeStrtodInTheCLocale) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"1e3", 1000},   {"-0.5", -0.5}, {"+5", 5},  {".5", 0.5},    {"1-2", 1},
      {"--5", 0},      {"e", 0},       {"12.9", 12.9}, {"1E2", 100}, {"-", 0},
      {"007", 7},      {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"1e-400", 0},
  };
  for (const Case& c : cases) {
    JsonValue v;
    ASSERT_TRUE(Parse(c.text, &v)) << c.text;
    EXPECT_EQ(v.kind, JsonKind::Number);
    EXPECT_EQ(v.number, c.value) << c.text;
  }
}

// One number takes at most 63 characters. The 64th digit stays unread and the document then fails
// for having text after its value.
TEST(JsonReader, NumberLongerThanItsBufferLeavesTheRestBehind) {
  JsonValue v;
  EXPECT_TRUE(Parse(std::string(63, '1'), &v));
  EXPECT_FALSE(Parse(std::string(64, '1'), &v));
}

// Integers are truncated toward zero, so -7.9 gives -7, not -8. A member of the wrong kind reads
// like a missing one, as 0 or an empty string. The first of two equal keys wins, case matters, and
// looking up a name in an array finds nothing.
TEST(JsonReader, LooksUpMembers) {
  JsonValue v;
  ASSERT_TRUE(Parse(R"({"a":7.9,"b":-7.9,"s":"7","n":3,"k":1,"k":2})", &v));
  EXPECT_EQ(v.GetInteger("a"), 7);
  EXPECT_EQ(v.GetInteger("b"), -7);
  EXPECT_EQ(v.GetInteger("s"), 0);
  EXPECT_EQ(v.GetInteger("missing"), 0);
  EXPECT_EQ(v.GetString("n"), "");
  EXPECT_EQ(v.GetString("s"), "7");
  ASSERT_NE(v.FindMember("k"), nullptr);
  EXPECT_EQ(v.FindMember("k")->number, 1);
  EXPECT_EQ(v.FindMember("K"), nullptr);

  JsonValue array;
  ASSERT_TRUE(Parse(R"([{"k":1}])", &array));
  EXPECT_EQ(array.FindMember("k"), nullptr);
  EXPECT_EQ(array.GetInteger("k"), 0);
}

// A comparison that stopped at the zero byte would take the first key for "a" and return 1.
TEST(JsonReader, KeyComparisonIsByteExact) {
  JsonValue v;
  ASSERT_TRUE(Parse(R"({"a\u0000b":1,"a":2})", &v));
  EXPECT_EQ(v.GetInteger("a"), 2);
}

}  // namespace

namespace {

// A locale whose decimal separator is a comma must not change how numbers read.
class CommaLocale {
 public:
  // Locale names differ between systems, so several are tried and the first one installed is used.
  // A failed setlocale changes nothing, which leaves active_ false and the locale as it was.
  CommaLocale() {
    const char* names[] = {"de_DE.UTF-8", "es_ES.UTF-8", "German_Germany.1252", "Spanish_Spain.1252", "de-DE", "es-ES"};
    for (const char* name : names) {
      if (setlocale(LC_ALL, name)) {
        active_ = true;
        break;
      }
    }
  }
  // The locale belongs to the whole process; without this, later tests would run with a decimal
  // comma.
  ~CommaLocale() { setlocale(LC_ALL, "C"); }
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

TEST(JsonReader, NumbersIgnoreTheUserLocale) {
  CommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no comma-decimal locale on this machine";
  char probe[16];
  snprintf(probe, sizeof probe, "%.1f", 1.5);
  // Proves that the comma is really in force. Otherwise the check below could pass without having
  // tested anything.
  ASSERT_STREQ(probe, "1,5") << "the locale is active but does not use a comma";
  JsonValue v;
  // A conversion that obeyed this locale would stop at the point and give 12.
  ASSERT_TRUE(ParseDocument("12.9", 4, &v));
  EXPECT_EQ(v.number, 12.9);
}

}  // namespace
