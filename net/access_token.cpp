/*
 * Holds a build setting scrambled and unscrambles it on request.
 */
#include "net/access_token.h"

#include "net/scrambled_text.h"

namespace {

// Being constexpr, this is scrambled during compilation, not at startup.
constexpr auto kScrambledToken = Scramble(CORVANE_ACCESS_TOKEN);

}  // namespace

std::string AccessToken() { return Unscramble(kScrambledToken); }
