/*
 * Scrambles literals at compile time and checks that unscrambling restores them exactly, and that
 * pieces of the token's plain text are absent from the stored bytes.
 */
#include "net/scrambled_text.h"

#include <gtest/gtest.h>

#include "net/access_token.h"

namespace {

TEST(ScrambledText, ComesBackUnchangedAndIsNotStoredPlain) {
  constexpr auto empty = Scramble("");
  constexpr auto token = Scramble("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
  // Embedded zeros must count towards the length; stopping at the first would return an empty
  // string.
  constexpr auto zeros = Scramble("\0\0\0\0");
  EXPECT_EQ(Unscramble(empty), "");
  EXPECT_EQ(Unscramble(token), "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
  EXPECT_EQ(Unscramble(zeros), std::string(4, '\0'));
  std::string stored(token.begin(), token.end());
  EXPECT_EQ(stored.find("0123"), std::string::npos);
  EXPECT_EQ(stored.find("abcd"), std::string::npos);
  EXPECT_EQ(AccessToken(), CORVANE_ACCESS_TOKEN);
}

}  // namespace
