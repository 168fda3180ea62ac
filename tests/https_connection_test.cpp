#include "net/https_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <thread>

#include <mbedtls/error.h>

#include "helpers/test_servers.h"
#include "net/certificate_message.h"
#include "net/gcm.h"

namespace {

int ChainLength(const mbedtls_x509_crt& chain) {
  int n = 0;
  for (const mbedtls_x509_crt* c = &chain; c != nullptr && c->raw.len > 0; c = c->next) ++n;
  return n;
}

std::string MbedtlsText(int code) {
  char text[200];
  mbedtls_strerror(code, text, sizeof text);
  return text;
}

std::string TodayAsShown() {
  std::time_t now = std::time(nullptr);
  std::tm* local = std::localtime(&now);
  char text[48];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", local->tm_mday, local->tm_mon + 1, local->tm_year + 1900);
  return text;
}

using TlsConnectionThreadsGcm = ServerTest;

TEST_F(TlsConnectionThreadsGcm, VerifiesTheServerAndSetsUpOnlyOnce) {
  HttpsConnection connection(anchors_);
  std::string error;
  ParsedUrl url = LocalUrl(true, "localhost", servers_.https);
  ASSERT_TRUE(connection.Connect(url, &error)) << error;
  const HttpsConnectionState& state = connection.State();
  EXPECT_TRUE(state.isOpen);
  EXPECT_TRUE(state.tlsConfigured);
  EXPECT_EQ(ChainLength(state.trustChain), static_cast<int>(kTrustAnchorCount) + 1);
  EXPECT_EQ(mbedtls_ssl_get_version_number(&state.ssl), MBEDTLS_SSL_VERSION_TLS1_2);

  // A second connect makes a new session with the same configuration and anchors.
  ASSERT_TRUE(connection.Connect(url, &error)) << error;
  EXPECT_EQ(ChainLength(state.trustChain), static_cast<int>(kTrustAnchorCount) + 1);
  EXPECT_EQ(mbedtls_ssl_get_version_number(&state.ssl), MBEDTLS_SSL_VERSION_TLS1_2);
  connection.Close();
  EXPECT_FALSE(state.isOpen);
  EXPECT_TRUE(state.tlsConfigured);
  EXPECT_EQ(state.host, "localhost");
  EXPECT_EQ(state.port, servers_.https);
}

// nginx follows the client's order, so the suite it picks shows which one the client put first: the
// one this process runs fastest, AES-GCM only when its GCM runs on the processor's instructions
// (the test program runs once more with the portable code forced). A server that allows a single
// suite from further down the list is still served.
TEST_F(TlsConnectionThreadsGcm, OffersFirstTheSuiteTheProcessorAccelerates) {
  const char* forced = std::getenv(kForcePortableGcmVariable);
  const bool fastGcm = ProcessorHasGcmInstructions() && (forced == nullptr || forced[0] == '\0');
  struct Case {
    int port;
    const char* suite;
  } cases[] = {
      {servers_.https, fastGcm ? "TLS-ECDHE-ECDSA-WITH-AES-128-GCM-SHA256"
                               : "TLS-ECDHE-ECDSA-WITH-CHACHA20-POLY1305-SHA256"},
      {servers_.aesGcm, "TLS-ECDHE-ECDSA-WITH-AES-256-GCM-SHA384"},
  };
  for (const Case& c : cases) {
    HttpsConnection connection(anchors_);
    std::string error;
    ASSERT_TRUE(connection.Connect(LocalUrl(true, "localhost", c.port), &error)) << error;
    EXPECT_STREQ(mbedtls_ssl_get_ciphersuite(&connection.State().ssl), c.suite) << "port " << c.port;
  }
}

TEST_F(TlsConnectionThreadsGcm, CertificateFailingOnlyOnItsDatesBlamesThePcClock) {
  HttpsConnection connection(anchors_);
  std::string error = "previous";
  EXPECT_FALSE(connection.Connect(LocalUrl(true, "localhost", servers_.expired), &error));
  EXPECT_EQ(error, "La fecha de tu PC está mal (" + TodayAsShown() +
                       "). Corregí la fecha y la hora de Windows y volvé a abrir el launcher.");
  EXPECT_FALSE(connection.State().isOpen);
}

TEST_F(TlsConnectionThreadsGcm, OtherCertificateFailuresGiveMbedtlsReasons) {
  struct Case {
    const char* what;
    int port;
    bool withTestAuthority;
    std::vector<std::string> reasons;
  } cases[] = {
      {"another name", servers_.otherName, true, {"CN"}},
      // Expired as well, but an unknown authority is not a clock problem.
      {"unknown authority", servers_.untrusted, true, {"not correctly signed", "expired"}},
      // The shipped anchors alone do not know the test authority.
      {"compiled-in anchors only", servers_.https, false, {"not correctly signed"}},
  };
  const std::string lead = "El certificado del servidor no es válido: ";
  for (const Case& c : cases) {
    HttpsConnection connection(c.withTestAuthority ? std::span<const TrustAnchor>(anchors_)
                                                   : std::span<const TrustAnchor>(TrustAnchors));
    std::string error;
    EXPECT_FALSE(connection.Connect(LocalUrl(true, "localhost", c.port), &error)) << c.what;
    EXPECT_EQ(error.compare(0, lead.size(), lead), 0) << c.what << ": " << error;
    for (const std::string& reason : c.reasons) {
      EXPECT_NE(error.find(reason), std::string::npos) << c.what << ": " << error;
    }
    EXPECT_EQ(error.back(), '\n') << c.what;
    EXPECT_LE(error.size(), lead.size() + 255) << c.what;
    EXPECT_FALSE(connection.State().isOpen) << c.what;
    // The set-up itself succeeded, with every anchor of the list in the chain.
    EXPECT_TRUE(connection.State().tlsConfigured) << c.what;
    EXPECT_EQ(ChainLength(connection.State().trustChain),
              static_cast<int>(kTrustAnchorCount) + (c.withTestAuthority ? 1 : 0)) << c.what;
  }
}

TEST(CertificateMessage, ReasonsAreKeptUpTo255Bytes) {
  const std::string lead = "El certificado del servidor no es válido: ";
  struct Case {
    const char* what;
    uint32_t flags;
  } cases[] = {
      {"one reason", MBEDTLS_X509_BADCERT_CN_MISMATCH},
      // Every reason mbedTLS knows: far more than 255 bytes of text.
      {"every reason", 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    std::string message = CertificateMessage(c.flags);
    ASSERT_EQ(message.compare(0, lead.size(), lead), 0) << c.what;
    std::string reasons = message.substr(lead.size());
    EXPECT_GT(reasons.size(), 20u) << c.what;
    EXPECT_LE(reasons.size(), 255u) << c.what;
    EXPECT_NE(reasons.find("The certificate"), std::string::npos) << c.what << ": " << reasons;
  }
  EXPECT_EQ(CertificateMessage(0xFFFFFFFFu).size(), lead.size() + 255);
}

// A reset under a TLS session (a router dropping an idle connection, a server dying mid-body)
// must end in an error result; writing the closing alert or the next request into the reset
// connection must not end the process.
TEST_F(TlsConnectionThreadsGcm, ResetConnectionFailsWithoutEndingTheProcess) {
  ParsedUrl url = LocalUrl(true, "localhost", servers_.scriptedTls);
  {
    HttpsConnection connection(anchors_);
    std::string error;
    EXPECT_EQ(connection.Get(url, "reset-mid-body", nullptr, nullptr, &error), kOutcomeNoAnswer);
    EXPECT_FALSE(connection.State().isOpen);
    connection.Close();
  }
  {
    HttpsConnection connection(anchors_);
    std::string error;
    ASSERT_EQ(connection.Get(url, "reset-when-idle", nullptr, nullptr, &error), 200) << error;
    ASSERT_TRUE(connection.State().isOpen);
#ifdef SIGPIPE
    // mbedTLS's connect ignores the signal for the whole process as a side effect; the sends must
    // not depend on that (anything else in the process may restore the default).
    auto previous = std::signal(SIGPIPE, SIG_DFL);
#endif
    // Let the reset arrive, then send into it: the silent retry opens a new connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(connection.Get(url, "zero", nullptr, nullptr, &error), 200) << error;
    connection.Close();
#ifdef SIGPIPE
    std::signal(SIGPIPE, previous);
#endif
  }
}

TEST_F(TlsConnectionThreadsGcm, HandshakeWithoutAnswerTimesOut) {
  HttpsConnection connection(anchors_, 300);
  std::string error;
  EXPECT_FALSE(connection.Connect(LocalUrl(true, "localhost", servers_.silent), &error));
  EXPECT_EQ(error, "Falló la conexión segura (" + MbedtlsText(MBEDTLS_ERR_SSL_TIMEOUT) + ")");
  EXPECT_FALSE(connection.State().isOpen);
}

// A server (or a box on the way) that passes one byte every 50 ms never trips the read time-out, and
// mbedTLS asks the socket again and again until its handshake message or record is whole. The
// speed floor is judged where the socket is read, so it cuts a dripped handshake (as a handshake
// that timed out) and a dripped record (before any of it reaches the HTTP reader). A server at
// full speed passes under the same floor.
TEST_F(TlsConnectionThreadsGcm, DrippedHandshakeOrRecordIsCutByTheSpeedFloor) {
  struct Case {
    const char* what;
    int port;
    const char* path;
    int result;
    std::string error;
  } cases[] = {
      {"handshake dripped", servers_.dripHandshake, "zero", kOutcomeNoAnswer,
       "Falló la conexión segura (" + MbedtlsText(MBEDTLS_ERR_SSL_TIMEOUT) + ")"},
      {"record dripped", servers_.dripRecord, "zero", kOutcomeNoAnswer, "Se cortó la descarga"},
      {"full speed", servers_.https, "large.bin", 200, "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpsConnection connection(anchors_, 2000, SpeedFloor{1024, 500});
    std::string error = "untouched";
    EXPECT_EQ(connection.Get(LocalUrl(true, "localhost", c.port), c.path, nullptr, nullptr, &error), c.result);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(connection.State().isOpen, c.result == 200);
  }
}

TEST_F(TlsConnectionThreadsGcm, DamagedAnchorsAreSkipped) {
  std::vector<unsigned char> damaged(TrustAnchors[4].data, TrustAnchors[4].data + TrustAnchors[4].length);
  damaged[1] ^= 0x01;  // the DER length form of the outer sequence
  std::vector<TrustAnchor> anchors = anchors_;
  anchors[4] = {damaged.data(), static_cast<uint32_t>(damaged.size())};
  HttpsConnection connection(anchors);
  std::string error;
  ASSERT_TRUE(connection.Connect(LocalUrl(true, "localhost", servers_.https), &error)) << error;
  EXPECT_EQ(ChainLength(connection.State().trustChain), static_cast<int>(kTrustAnchorCount));

  const TrustAnchor onlyDamaged[] = {{damaged.data(), static_cast<uint32_t>(damaged.size())}};
  HttpsConnection unusable(onlyDamaged);
  error = "previous";
  EXPECT_FALSE(unusable.Connect(LocalUrl(true, "localhost", servers_.https), &error));
  EXPECT_EQ(error, "No se pudieron cargar los certificados raiz");
  EXPECT_FALSE(unusable.State().isOpen);
  EXPECT_FALSE(unusable.State().tlsConfigured);
  // The set-up runs again on the next attempt, and again finds nothing.
  EXPECT_FALSE(unusable.Connect(LocalUrl(true, "localhost", servers_.https), &error));
  EXPECT_EQ(error, "No se pudieron cargar los certificados raiz");
}

TEST_F(TlsConnectionThreadsGcm, PlainConnectionLeavesTlsAlone) {
  HttpsConnection connection(anchors_);
  std::string error;
  ASSERT_TRUE(connection.Connect(LocalUrl(false, "127.0.0.1", servers_.http), &error)) << error;
  const HttpsConnectionState& state = connection.State();
  EXPECT_TRUE(state.isOpen);
  EXPECT_FALSE(state.secure);
  EXPECT_FALSE(state.tlsConfigured);
  EXPECT_FALSE(state.tlsContextReady);
  EXPECT_EQ(ChainLength(state.trustChain), 0);
  connection.Close();
  connection.Close();
  EXPECT_FALSE(state.isOpen);
  EXPECT_EQ(state.input.readPos, 0);
  EXPECT_EQ(state.input.fillCount, 0);
}

TEST(ConnectionThreads, UnknownHostAndRefusedConnectionHaveTheirOwnMessages) {
  struct Case {
    const char* url;
    const char* error;
  } cases[] = {
      {"https://no-such-host.invalid/", "No se encontró el servidor no-such-host.invalid (revisá tu conexión a internet)"},
      {"http://no-such-host.invalid:8080/", "No se encontró el servidor no-such-host.invalid (revisá tu conexión a internet)"},
      {"https://127.0.0.1:1/", "No se pudo conectar con 127.0.0.1 (revisá tu conexión o el firewall)"},
      {"http://127.0.0.1:1/", "No se pudo conectar con 127.0.0.1 (revisá tu conexión o el firewall)"},
      {"http://127.0.0.1:70000/", "No se pudo conectar con 127.0.0.1 (revisá tu conexión o el firewall)"},
  };
  for (const Case& c : cases) {
    ParsedUrl url;
    ASSERT_TRUE(url.Parse(c.url));
    HttpsConnection connection;
    std::string error;
    EXPECT_FALSE(connection.Connect(url, &error)) << c.url;
    EXPECT_EQ(error, c.error) << c.url;
    EXPECT_FALSE(connection.State().isOpen) << c.url;
    EXPECT_FALSE(connection.State().tlsConfigured) << c.url;
  }
}

}  // namespace
