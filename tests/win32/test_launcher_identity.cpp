// What makes a test launcher differ from the shipped one: its own build number, the local
// servers' test authority trusted beside the compiled-in anchors, so that it updates itself from
// the TLS server the tests start, and the tests' release key, so that it installs only releases
// the tests signed. Linked before the libraries, these definitions take the place of the library's
// own: LauncherVersion, SessionTrustAnchors and BuiltInReleaseKey are each defined alone in a file
// of their library for that reason. With -DCORVANE_TEST_AUTHORITY_DER=build/test-servers/certs/ca.der
// the Windows build knows the targets corvane-launcher-test2 and corvane-launcher-test3 (never
// built by default), launchers numbered 2 and 3; the test run builds them once the servers have
// made the authority, and checks that the shipped launcher carries neither it ("Corvane Test
// Authority") nor the tests' release key while a test launcher carries both.
#include <array>

#include "net/release_key.h"
#include "net/trust_anchors.h"
#include "support/launcher_version.h"
#include "test_authority.inc"
#include "test_release_key.inc"

const int32_t LauncherVersion = CORVANE_TEST_LAUNCHER_VERSION;

static_assert(IsReleaseKeyText(kTestReleaseKey), "the tests' release.pub is not a P-256 public key");
constinit const ReleaseKey BuiltInReleaseKey = ReleaseKeyFromText(kTestReleaseKey);

namespace {

const std::array<TrustAnchor, kTrustAnchorCount + 1> kAnchors = [] {
  std::array<TrustAnchor, kTrustAnchorCount + 1> all{};
  for (size_t i = 0; i < kTrustAnchorCount; ++i) all[i] = TrustAnchors[i];
  all[kTrustAnchorCount] = TrustAnchor{kTestAuthority, sizeof kTestAuthority};
  return all;
}();

}  // namespace

const std::span<const TrustAnchor> SessionTrustAnchors = kAnchors;
