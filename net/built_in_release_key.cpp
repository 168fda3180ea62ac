// The only definition in this file: a program that defines BuiltInReleaseKey itself never pulls
// this object from the library.
#include "net/release_key.h"

namespace {

constexpr std::string_view kKeyText = CORVANE_RELEASE_PUBLIC_KEY;
static_assert(kKeyText.empty() || IsReleaseKeyText(kKeyText),
              "CORVANE_RELEASE_PUBLIC_KEY is not a P-256 public key: give the 130 hex digits that "
              "corvane-publish --new-key prints, or leave it empty");

}  // namespace

constinit const ReleaseKey BuiltInReleaseKey = kKeyText.empty() ? ReleaseKey{} : ReleaseKeyFromText(kKeyText);
