#include "pipeline/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Sha256, KnownAnswersInLowercase) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const Case& c : cases) {
    Sha256 hash;
    hash.Update(c.input.data(), c.input.size());
    EXPECT_EQ(hash.FinishHex(), c.digest) << c.input;
  }
}

TEST(Sha256, PiecesGiveTheSameDigestAsTheWhole) {
  std::string text(1000000, 'a');
  Sha256 hash;
  for (size_t i = 0; i < text.size(); i += 4093) hash.Update(text.data() + i, std::min<size_t>(4093, text.size() - i));
  EXPECT_EQ(hash.FinishHex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, DigestToHexWritesHighNibbleFirst) {
  const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(DigestToHex(bytes, 4), "000fa0ff");
  EXPECT_EQ(DigestToHex(bytes, 0), "");
}

}  // namespace
