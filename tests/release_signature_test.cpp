/*
 * Exercises release signing and record reading in memory: keys made by SigningKey are printed as
 * text, parsed back by ParseReleaseKeyText and used to verify signatures over a record's exact
 * bytes. The record tests then feed JSON to ParseReleaseRecord and separate the defects that
 * refuse a whole record from those that only drop an optional part. Cases sit in tables, and
 * SCOPED_TRACE puts the row's name into a failure message. Parsed keys and records are declared
 * inside the loops, so nothing read for one row can carry over to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/release_key.h"
#include "records/release_record.h"
#include "tools/publish/release_signing.h"

namespace {

// The curve's generator is a point of the curve: the compile-time check accepts it here, or this
// file does not build.
constexpr char kGenerator[] =
    "046b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296"
    "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5";
static_assert(IsReleaseKeyText(kGenerator));

// The text with one hex digit changed at index i (to the next digit, 'f' to '0').
std::string WithDigitChanged(std::string text, size_t i) {
  char& c = text[i];
  // In the character set 'a' does not follow '9', so that step is spelled out: '3' becomes '4',
  // '9' becomes 'a' and 'f' wraps to '0'. A lower-case hex digit thus stays one, and the changed
  // text is still well formed.
  c = c == 'f' ? '0' : c == '9' ? 'a' : (char)(c + 1);
  return text;
}

struct GeneratedKey {
  SigningKey signer;
  std::string text;
  GeneratedKey() {
    // EXPECT_TRUE and not ASSERT_TRUE, which returns from the enclosing function in a form that a
    // constructor does not allow. If Generate fails, the failure is recorded and the test goes on.
    EXPECT_TRUE(signer.Generate());
    text = ReleaseKeyText(signer.PublicKey());
  }
};

TEST(ReleaseKey, TextForms) {
  GeneratedKey generated;
  const std::string& good = generated.text;
  std::string upper = good;
  // The cast matters because toupper is undefined for a negative char other than EOF.
  for (char& c : upper) c = (char)toupper((unsigned char)c);
  const std::string p = "ffffffff00000001000000000000000000000000ffffffffffffffffffffffff";
  // A good text has 130 characters: "04", 64 digits of x from index 2 and 64 digits of y from
  // index 66. So substr(0, 129) is one digit short, index 129 is the last digit of y, and "04" + p
  // + good.substr(66) replaces x alone.
  struct Case {
    const char* name;
    std::string text;
    bool point;   // IsReleaseKeyText
    bool parsed;  // ParseReleaseKeyText, which also forgives white space around the key
  };
  const Case cases[] = {
      {"generated", good, true, true},
      {"generator", kGenerator, true, true},
      {"upper case", upper, true, true},
      {"line feed after", good + "\n", false, true},
      {"spaces around", "  " + good + "\r\n", false, true},
      {"compressed prefix", "02" + good.substr(2), false, false},
      {"one digit short", good.substr(0, 129), false, false},
      {"one digit more", good + "0", false, false},
      {"not hex", good.substr(0, 129) + "g", false, false},
      {"y changed: off the curve", WithDigitChanged(good, 129), false, false},
      {"x changed: off the curve", WithDigitChanged(good, 2), false, false},
      {"x is the prime", "04" + p + good.substr(66), false, false},
      {"all zero", "04" + std::string(128, '0'), false, false},
      {"empty", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsReleaseKeyText(c.text), c.point);
    ReleaseKey key;
    EXPECT_EQ(ParseReleaseKeyText(c.text, &key), c.parsed);
    // A refused text must leave the key marked as absent, so that present alone tells whether
    // there is a key.
    EXPECT_EQ(key.present, c.parsed);
    // Read back in the one form the publisher prints.
    if (c.parsed && c.text != kGenerator) {
      // Upper-case and padded texts must come back as the lower-case 130 characters of good. The
      // generator is left out because it is another point, with its own text.
      EXPECT_EQ(ReleaseKeyText(key), good);
    }
  }
}

TEST(ReleaseKey, Signatures) {
  GeneratedKey generated;
  GeneratedKey other;
  ReleaseKey key;
  ASSERT_TRUE(ParseReleaseKeyText(generated.text, &key));
  ReleaseKey otherKey;
  ASSERT_TRUE(ParseReleaseKeyText(other.text, &otherKey));

  const std::string record = R"({"format":1,"version":7})";
  std::string signature;
  ASSERT_TRUE(generated.signer.Sign(record, &signature));
  std::string again;
  ASSERT_TRUE(generated.signer.Sign(record, &again));
  EXPECT_EQ(again, signature) << "signing the same bytes twice must give the same signature";
  // A genuine signature by the same key, so its row is refused for the differing bytes and not for
  // a malformed signature.
  std::string ofOther;
  ASSERT_TRUE(generated.signer.Sign(R"({"format":1,"version":8})", &ofOther));

  struct Case {
    const char* name;
    // A reference, so the rows share the two parsed keys. The temporary ReleaseKey{} of the "no
    // key" row lives as long as the array because Case is an aggregate initialized with braces;
    // with a constructor in Case it would dangle.
    const ReleaseKey& key;
    std::string data;
    std::string signature;
    bool valid;
  };
  // In the "bit flipped" row, replace(10, 1, 1, c) puts one character in place of the one at index
  // 10, with its lowest bit inverted. The length stays the same, so only the content can give it
  // away.
  const Case cases[] = {
      {"good", key, record, signature, true},
      {"another key", otherKey, record, signature, false},
      {"other bytes", key, record + " ", signature, false},
      {"signature of other bytes", key, record, ofOther, false},
      {"truncated", key, record, signature.substr(0, signature.size() - 1), false},
      {"padded", key, record, signature + std::string(1, '\0'), false},
      {"bit flipped", key, record, std::string(signature).replace(10, 1, 1, (char)(signature[10] ^ 1)), false},
      {"empty", key, record, "", false},
      {"no key", ReleaseKey{}, record, signature, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VerifyReleaseSignature(c.key, c.data, c.signature), c.valid);
  }
}

TEST(ReleaseKey, KeyFileRoundTrip) {
  GeneratedKey generated;
  std::string pem = generated.signer.PemText();
  ASSERT_NE(pem.find("PRIVATE KEY"), std::string::npos);
  SigningKey read;
  ASSERT_TRUE(read.Read(pem));
  EXPECT_EQ(ReleaseKeyText(read.PublicKey()), generated.text);
  std::string a, b;
  ASSERT_TRUE(read.Sign("x", &a));
  ASSERT_TRUE(generated.signer.Sign("x", &b));
  // Signing is repeatable, so equal signatures show that the private half survived the round trip;
  // the equal public texts above do not show that by themselves.
  EXPECT_EQ(a, b);

  // The public key's text is refused as well, since a key file has to hold the private key. The
  // last entry keeps the start of a real PEM text but loses its end.
  const std::string refused[] = {"", "not a key", generated.text, pem.substr(0, pem.size() / 2)};
  for (const std::string& text : refused) {
    SigningKey key;
    EXPECT_FALSE(key.Read(text)) << text;
    std::string signature;
    // After a refused Read the object must hold no key, so signing has to fail instead of
    // producing a signature.
    EXPECT_FALSE(key.Sign("x", &signature));
  }
}

TEST(ReleaseRecord, Reading) {
  const std::string digest(64, 'a');
  // This and launcher are bare members without outer braces, so that each row can join them with
  // commas inside its own object.
  const std::string manifest = R"("manifest":{"sha256":")" + digest + R"(","size":10})";
  const std::string launcher = R"("launcher":{"version":3,"sha256":")" + digest + R"(","size":5,"file":"l.exe"})";
  struct Case {
    const char* name;
    std::string text;
    bool read;
    bool hasLauncher;
  };
  // A launcher member that is not an object costs only the launcher: the record is still read,
  // with hasLauncher false. A wrong format, or a missing or malformed manifest, refuses the
  // record.
  const Case cases[] = {
      {"manifest only", R"({"format":1,"version":4,)" + manifest + "}", true, false},
      {"with the launcher", R"({"format":1,"version":4,)" + manifest + "," + launcher + "}", true, true},
      {"unknown members ignored", R"({"later":[1,{"x":2}],"format":1,"version":4,)" + manifest + "}", true, false},
      {"launcher not an object", R"({"format":1,"version":4,)" + manifest + R"(,"launcher":3})", true, false},
      {"another format", R"({"format":2,"version":4,)" + manifest + "}", false, false},
      {"no format", R"({"version":4,)" + manifest + "}", false, false},
      {"no manifest", R"({"format":1,"version":4})", false, false},
      {"upper-case digest", R"({"format":1,"manifest":{"sha256":")" + std::string(64, 'A') + R"(","size":1}})",
       false, false},
      {"short digest", R"({"format":1,"manifest":{"sha256":"abc","size":1}})", false, false},
      {"size 0", R"({"format":1,"manifest":{"sha256":")" + digest + R"(","size":0}})", false, false},
      {"not an object", "[1]", false, false},
      {"trailing text", R"({"format":1,)" + manifest + "} x", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseRecord record;
    EXPECT_EQ(ParseReleaseRecord(c.text, &record), c.read);
    // The fields are compared only for accepted records. A row with read set to true must
    // therefore use version 4, size 10 and the shared digest.
    if (!c.read) continue;
    EXPECT_EQ(record.manifestSha256, digest);
    EXPECT_EQ(record.manifestSize, 10);
    EXPECT_EQ(record.version, 4);
    EXPECT_EQ(record.hasLauncher, c.hasLauncher);
    if (c.hasLauncher) {
      EXPECT_EQ(record.launcher.version, 3);
      EXPECT_EQ(record.launcher.file, "l.exe");
      EXPECT_TRUE(IsCompleteLauncherRecord(record.launcher));
    }
  }
}


TEST(ReleaseRecord, ManifestGzipMember) {
  const std::string digest(64, 'b');
  struct Case {
    const char* name;
    // Starts with its own comma unless empty: ,"gzip":512 makes the object end in
    // "size":10,"gzip":512}.
    std::string extra;  // after the manifest's size, inside its object
    int64_t gzip;       // what the reader makes of it; 0: no compressed manifest
  };
  const Case cases[] = {
      {"none", "", 0},
      {"a size", R"(,"gzip":512)", 512},
      {"larger than the manifest (a gzip of noise may be)", R"(,"gzip":11)", 11},
      {"before the other members", R"(,"gzip":7,"later":{"x":1})", 7},
      {"zero", R"(,"gzip":0)", 0},
      {"negative", R"(,"gzip":-3)", 0},
      {"a text", R"(,"gzip":"512")", 0},
      {"an object", R"(,"gzip":{"size":512})", 0},
      {"true", R"(,"gzip":true)", 0},
      {"null", R"(,"gzip":null)", 0},
      {"a fraction below one", R"(,"gzip":0.5)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text =
        R"({"format":1,"version":4,"manifest":{"sha256":")" + digest + R"(","size":10)" + c.extra + "}}";
    ReleaseRecord record;
    // The release is whole without the compressed manifest: a member that makes no sense is
    // ignored, never a reason to refuse the record.
    ASSERT_TRUE(ParseReleaseRecord(text, &record)) << text;
    // A size of 11 is kept although the manifest has 10 bytes, while -3, 0.5 and the text "512"
    // all read as 0.
    EXPECT_EQ(record.manifestGzipSize, c.gzip);
    EXPECT_EQ(record.manifestSize, 10);
    EXPECT_EQ(record.manifestSha256, digest);
  }
}

}  // namespace
