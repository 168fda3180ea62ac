/*
 * Turns the environment's description of the local test servers into the ports, paths and trust
 * anchors a test uses. SetUp reads everything first, then skips or fails if a piece is missing,
 * and only after that loads the test authority's certificate and extends the anchors with it.
 * Tests pass those anchors to their connections and get addresses from LocalUrl.
 */
#include "helpers/test_servers.h"

#include <cstdlib>

#include "helpers/temp_folder.h"
#include "support/text.h"

namespace {

int PortFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  // Zero stands for a port that is not described: atoi also gives 0 for text that does not begin
  // with a number, and SetUp treats both alike.
  return text ? std::atoi(text) : 0;
}

std::string TextFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  return text ? text : "";
}

}  // namespace

std::u16string UnixPathToLocal(const std::string& unixPath) {
  std::u16string local = Utf8ToWide(unixPath);
  for (char16_t& c : local) {
    if (c == u'/') c = u'\\';
  }
#ifdef _WIN32
  // The slashes are already turned here, so "/srv/www" has become "\srv\www" and ends as
  // "Z:\srv\www".
  local = u"Z:" + local;  // Wine maps the Unix root to drive Z:
#endif
  return local;
}

ParsedUrl LocalUrl(bool secure, const char* host, int port) {
  ParsedUrl url;
  url.Parse(std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(port) + "/");
  return url;
}

void ServerTest::SetUp() {
  servers_.http = PortFromEnvironment("CORVANE_TEST_HTTP_PORT");
  servers_.https = PortFromEnvironment("CORVANE_TEST_HTTPS_PORT");
  servers_.expired = PortFromEnvironment("CORVANE_TEST_EXPIRED_PORT");
  servers_.otherName = PortFromEnvironment("CORVANE_TEST_OTHERNAME_PORT");
  servers_.untrusted = PortFromEnvironment("CORVANE_TEST_UNTRUSTED_PORT");
  servers_.idleHttp = PortFromEnvironment("CORVANE_TEST_IDLE_HTTP_PORT");
  servers_.idleHttps = PortFromEnvironment("CORVANE_TEST_IDLE_HTTPS_PORT");
  servers_.aesGcm = PortFromEnvironment("CORVANE_TEST_AES_GCM_PORT");
  servers_.scripted = PortFromEnvironment("CORVANE_TEST_SCRIPTED_PORT");
  servers_.silent = PortFromEnvironment("CORVANE_TEST_SILENT_PORT");
  servers_.scriptedTls = PortFromEnvironment("CORVANE_TEST_SCRIPTED_TLS_PORT");
  servers_.dripHandshake = PortFromEnvironment("CORVANE_TEST_DRIP_HANDSHAKE_PORT");
  servers_.dripRecord = PortFromEnvironment("CORVANE_TEST_DRIP_RECORD_PORT");
  std::string ca = TextFromEnvironment("CORVANE_TEST_CA_DER");
  std::string www = TextFromEnvironment("CORVANE_TEST_WWW");
  // One missing entry is enough to make the description incomplete, so a new server needs its port
  // read above and tested here too.
  bool complete = servers_.http && servers_.https && servers_.expired && servers_.otherName &&
                  servers_.untrusted && servers_.idleHttp && servers_.idleHttps && servers_.aesGcm && servers_.scripted &&
                  servers_.silent && servers_.scriptedTls && servers_.dripHandshake && servers_.dripRecord &&
                  !ca.empty() && !www.empty();
  if (!complete) {
    std::string unavailable = TextFromEnvironment("CORVANE_TEST_SERVERS_UNAVAILABLE");
    // The skip and the failure below both return from SetUp, and GoogleTest then does not run the
    // test's body, so no test sees half-filled servers_ or empty anchors_.
    if (!unavailable.empty()) GTEST_SKIP() << "test servers unavailable: " << unavailable;
    FAIL() << "the test servers are not described in the environment; run ./test.sh, or "
              "`source tests/servers/start.sh` before running the tests";
  }
  servers_.caDer = UnixPathToLocal(ca);
  servers_.www = UnixPathToLocal(www);
  caDerBytes_ = ReadTestFile(servers_.caDer);
  // An empty result means the certificate could not be used; stopping here names its path instead
  // of leaving each TLS test to fail on its own.
  ASSERT_FALSE(caDerBytes_.empty()) << ca;
  anchors_.assign(TrustAnchors.begin(), TrustAnchors.end());
  // The new anchor points into caDerBytes_ and does not copy it, so the bytes must be loaded
  // before this and stay unchanged while anchors_ is in use. That is why they are a member and not
  // a local.
  anchors_.push_back({reinterpret_cast<const unsigned char*>(caDerBytes_.data()),
                      static_cast<uint32_t>(caDerBytes_.size())});
}
