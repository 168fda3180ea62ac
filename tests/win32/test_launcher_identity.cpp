// What makes a test launcher differ from the shipped one: its own build number, and the local
// servers' test authority trusted beside the compiled-in anchors, so that it updates itself from
// the TLS server the tests start. Linked before the libraries, these definitions take the place
// of the library's own.
#include <array>

#include "net/trust_anchors.h"
#include "support/launcher_version.h"
#include "test_authority.inc"

const int32_t LauncherVersion = CORVANE_TEST_LAUNCHER_VERSION;

namespace {

const std::array<TrustAnchor, kTrustAnchorCount + 1> kAnchors = [] {
  std::array<TrustAnchor, kTrustAnchorCount + 1> all{};
  for (size_t i = 0; i < kTrustAnchorCount; ++i) all[i] = TrustAnchors[i];
  all[kTrustAnchorCount] = TrustAnchor{kTestAuthority, sizeof kTestAuthority};
  return all;
}();

}  // namespace

const std::span<const TrustAnchor> SessionTrustAnchors = kAnchors;
