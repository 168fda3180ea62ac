#include "pipeline/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Every case runs on both codes: mbedTLS's portable one and the processor's SHA instructions.
class Sha256OnEachEngine : public testing::TestWithParam<Sha256Engine> {
 protected:
  void SetUp() override {
    if (GetParam() == Sha256Engine::ShaInstructions && !ProcessorHasShaInstructions()) {
      GTEST_SKIP() << "this processor has no SHA instructions";
    }
  }
};

std::string Name(const testing::TestParamInfo<Sha256Engine>& info) {
  return info.param == Sha256Engine::Portable ? "Portable" : "ShaInstructions";
}

INSTANTIATE_TEST_SUITE_P(Sha256, Sha256OnEachEngine,
                         testing::Values(Sha256Engine::Portable, Sha256Engine::ShaInstructions), Name);

TEST_P(Sha256OnEachEngine, KnownAnswersInLowercase) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
       "nopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      // 55, 56 and 64 bytes: the padding fits the last block, just misses it, or needs a new one.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  Sha256 hash(GetParam());
  ASSERT_EQ(hash.UsesShaInstructions(), GetParam() == Sha256Engine::ShaInstructions);
  for (const Case& c : cases) {
    hash.Restart();  // one object for every case, as a worker keeps one for all its files
    hash.Update(c.input.data(), c.input.size());
    EXPECT_EQ(hash.FinishHex(), c.digest) << c.input.size() << " bytes";
  }
}

TEST_P(Sha256OnEachEngine, LongMessagesInPieces) {
  struct Case {
    std::string text;
    size_t piece;
    const char* digest;
  } cases[] = {
      {std::string(1000000, 'a'), 4093, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::string(1000000, 'a'), 1000000, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::string(1000000, 'a'), 1, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    Sha256 hash(GetParam());
    for (size_t i = 0; i < c.text.size(); i += c.piece) {
      hash.Update(c.text.data() + i, std::min(c.piece, c.text.size() - i));
    }
    EXPECT_EQ(hash.FinishHex(), c.digest) << "pieces of " << c.piece;
  }
}

// Every length up to three blocks and every split point into two updates, against the portable
// code fed in one piece.
TEST_P(Sha256OnEachEngine, EverySplitMatchesThePortableWhole) {
  std::string data;
  for (int i = 0; i < 200; ++i) data.push_back(static_cast<char>(i * 37 + 11));
  Sha256 hash(GetParam());
  Sha256 reference(Sha256Engine::Portable);
  for (size_t length = 0; length <= data.size(); ++length) {
    reference.Restart();
    reference.Update(data.data(), length);
    std::string expected = reference.FinishHex();
    for (size_t split = 0; split <= length; ++split) {
      hash.Restart();
      hash.Update(data.data(), split);
      hash.Update(data.data() + split, length - split);
      ASSERT_EQ(hash.FinishHex(), expected) << length << " bytes split at " << split;
    }
  }
}

// Two messages fed side by side give the digests each gets alone, against the portable code:
// with and without bytes of an incomplete block already held by either hash, for lengths around
// a block, and with the other hash on the other code.
TEST_P(Sha256OnEachEngine, SideBySideMatchesEachAlone) {
  std::string first;
  std::string second;
  for (int i = 0; i < 1000; ++i) {
    first.push_back(static_cast<char>(i * 37 + 11));
    second.push_back(static_cast<char>(i * 101 + 7));
  }
  struct Case {
    size_t firstLead;   // fed to the first hash alone before
    size_t secondLead;  // fed to the second hash alone before
    size_t together;    // then fed to both side by side
  } cases[] = {
      {0, 0, 0},   {0, 0, 1},  {0, 0, 63},  {0, 0, 64},   {0, 0, 65},   {0, 0, 640},
      {0, 0, 703}, {64, 0, 128}, {0, 128, 200}, {5, 0, 128}, {0, 70, 300}, {63, 1, 129},
  };
  for (Sha256Engine other : {Sha256Engine::Portable, GetParam()}) {
    for (const Case& c : cases) {
      Sha256 a(GetParam());
      Sha256 b(other);
      a.Update(first.data(), c.firstLead);
      b.Update(second.data(), c.secondLead);
      UpdateSideBySide(a, first.data() + c.firstLead, b, second.data() + c.secondLead, c.together);
      // The hashes go on alone afterwards, as a file outlasting its partner does.
      a.Update(first.data() + c.firstLead + c.together, 7);
      b.Update(second.data() + c.secondLead + c.together, 70);
      Sha256 reference(Sha256Engine::Portable);
      reference.Update(first.data(), c.firstLead + c.together + 7);
      EXPECT_EQ(a.FinishHex(), reference.FinishHex()) << c.firstLead << "+" << c.together;
      reference.Restart();
      reference.Update(second.data(), c.secondLead + c.together + 70);
      EXPECT_EQ(b.FinishHex(), reference.FinishHex()) << c.secondLead << "+" << c.together;
    }
  }
}

// The test program runs once more with the portable code forced; this shows which run this is.
TEST(Sha256, AutomaticTakesTheInstructionsUnlessForced) {
  const char* forced = std::getenv(kForcePortableSha256Variable);
  bool expectInstructions = ProcessorHasShaInstructions() && (forced == nullptr || forced[0] == '\0');
  EXPECT_EQ(Sha256().UsesShaInstructions(), expectInstructions);
  EXPECT_FALSE(Sha256(Sha256Engine::Portable).UsesShaInstructions());
}

TEST(Sha256, DigestToHexWritesHighNibbleFirst) {
  const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(DigestToHex(bytes, 4), "000fa0ff");
  EXPECT_EQ(DigestToHex(bytes, 0), "");
}

}  // namespace
