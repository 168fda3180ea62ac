#include "net/https_connection.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include <mbedtls/error.h>

// The client speaks TLS 1.2 only: with 1.3 compiled in, nginx would negotiate it and every thread
// would need PSA set up first. scripts/build-deps.sh switches it off; this stops a build whose
// mbedTLS configuration was not edited as it expects.
#if defined(MBEDTLS_SSL_PROTO_TLS1_3)
#error "mbedTLS must be built without TLS 1.3 (MBEDTLS_SSL_PROTO_TLS1_3)"
#endif

#include "net/certificate_message.h"
#include "net/gcm.h"
#include "net/messages.h"
#include "platform/clock.h"
#include "platform/socket_options.h"
#include "support/document_cap.h"
#include "support/format.h"

namespace {

static_assert(sizeof(CORVANE_DRBG_PERSONALIZATION) - 1 == 12,
              "the random generator's personalization setting must be 12 bytes");
constexpr char kPersonalization[] = CORVANE_DRBG_PERSONALIZATION;

// mbedTLS's own words for an error code, at most 199 bytes.
std::string CodeText(int code) {
  char text[200];
  mbedtls_strerror(code, text, sizeof text);
  return text;
}

std::string WithCode(const char* form, int code) { return FormatText(std::string_view(form), CodeText(code)); }

// Expired or not yet valid, and nothing else wrong.
bool FailedOnlyOnDates(uint32_t flags) {
  constexpr uint32_t kDateFlags = MBEDTLS_X509_BADCERT_EXPIRED | MBEDTLS_X509_BADCERT_FUTURE;
  return flags != 0 && (flags & ~kDateFlags) == 0;
}

std::string ClockMessage() {
  platform::LocalTime today = platform::LocalTimeNow();
  return FormatText(net_messages::kClockWrongFormat, today.day, today.month, today.year);
}

// The transport: mbedTLS's own socket calls, with a read-ahead buffer in front of the receive
// side. mbedTLS reads every TLS record in two steps (its header, then its body), each a wait and a
// read; served from the buffer, a 16 KiB record or a plain 16 KiB fill costs a fraction of a
// system call instead of two to four, a large share of the cost of receiving at full speed.
int SendOnSocket(void* context, const unsigned char* data, size_t length) {
  long sent = platform::SendSome(static_cast<HttpsConnectionState*>(context)->net.fd, data, length);
  if (sent > 0) return static_cast<int>(sent);
  return sent == 0 ? MBEDTLS_ERR_SSL_WANT_WRITE : MBEDTLS_ERR_NET_SEND_FAILED;
}

// One read into the read-ahead buffer, answered as mbedTLS's own receive with a time-out answers.
// The socket itself keeps the time-out where the system allows it: mbedTLS's receive waits in a
// select before every read, a second system call for each one, a large share of a fresh
// install's calls.
int ReceiveFromSocket(HttpsConnectionState& s, uint32_t timeoutMs) {
  if (!s.socketKeepsTimeout || timeoutMs != s.readTimeoutMs) {
    return mbedtls_net_recv_timeout(&s.net, s.readAhead.get(), kReadAheadSize, timeoutMs);
  }
  long got = platform::ReceiveSome(s.net.fd, s.readAhead.get(), kReadAheadSize);
  if (got >= 0) return static_cast<int>(got);
  switch (got) {
    case platform::kReceiveTimedOut: return MBEDTLS_ERR_SSL_TIMEOUT;
    case platform::kReceiveInterrupted: return MBEDTLS_ERR_SSL_WANT_READ;
    case platform::kReceiveReset: return MBEDTLS_ERR_NET_CONN_RESET;
    default: return MBEDTLS_ERR_NET_RECV_FAILED;
  }
}

// Every byte from the socket passes here, during the handshake as well as for the records and the
// plain reads after it, so this is where the speed floor is judged. mbedTLS asks again, each time
// with a fresh time-out, until a whole record (up to 16 KiB) has arrived: judged only above it, a
// server that drips a record or its handshake would never be cut. The floor's cut reads as a
// time-out, which mbedTLS hands back unchanged.
int ReceiveAhead(void* context, unsigned char* buffer, size_t length, uint32_t timeoutMs) {
  HttpsConnectionState& s = *static_cast<HttpsConnectionState*>(context);
  if (s.aheadPos == s.aheadCount) {
    int got = ReceiveFromSocket(s, timeoutMs);
    if (got <= 0) return got;
    if (!s.pace.Received(static_cast<uint64_t>(got))) {
      s.belowFloor = true;
      return MBEDTLS_ERR_SSL_TIMEOUT;
    }
    s.aheadPos = 0;
    s.aheadCount = got;
  }
  size_t n = std::min(length, static_cast<size_t>(s.aheadCount - s.aheadPos));
  std::memcpy(buffer, s.readAhead.get() + s.aheadPos, n);
  s.aheadPos += static_cast<int32_t>(n);
  return static_cast<int>(n);
}

// The suites offered, best first, as measured on 16 KiB records (bench/gcm_bench.cpp). With the
// GCM of net/gcm.cpp on the processor's AES and carry-less multiply instructions, AES-GCM runs
// about eight times faster than ChaCha20-Poly1305. Without it (no such instructions, or the
// portable code forced) AES-GCM is mbedTLS's own, one block at a time, and ChaCha20-Poly1305 is
// the faster: by a third to a half where mbedTLS's AES-NI still helps, about four times where the
// processor has no AES instructions at all. Servers that follow the client's order (nginx does by
// default) then pick the faster one. The rest of mbedTLS's default list follows, in its order, so
// no server that took the defaults before is refused now.
constexpr int kAesGcmFirst[] = {
    MBEDTLS_TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256,       MBEDTLS_TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256,
    MBEDTLS_TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384,       MBEDTLS_TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384,
    MBEDTLS_TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256, MBEDTLS_TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256,
};
constexpr int kChaChaFirst[] = {
    MBEDTLS_TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256, MBEDTLS_TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256,
    MBEDTLS_TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256,       MBEDTLS_TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256,
    MBEDTLS_TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384,       MBEDTLS_TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384,
};

// The preferred suites, then every other default suite; zero-terminated, as mbedTLS wants it.
// Built once per process and never changed, so every configuration may point at it.
std::vector<int> OfferedSuites(std::span<const int> preferred) {
  std::vector<int> list(preferred.begin(), preferred.end());
  for (const int* suite = mbedtls_ssl_list_ciphersuites(); *suite != 0; ++suite) {
    if (std::find(list.begin(), list.end(), *suite) == list.end()) list.push_back(*suite);
  }
  list.push_back(0);
  return list;
}

const int* SuitesForThisProcessor() {
  static const std::vector<int> suites =
      GcmRunsOnInstructions() ? OfferedSuites(kAesGcmFirst) : OfferedSuites(kChaChaFirst);
  return suites.data();
}

// The response reader's source: the connection's receive side.
int ReceiveForResponse(void* context, unsigned char* buffer, size_t capacity) {
  return static_cast<HttpsConnection*>(context)->Receive(buffer, capacity);
}

}  // namespace

bool DocumentBodySink(void* context, const char* data, size_t length) {
  return AppendWithinDocumentCap(static_cast<std::string*>(context), data, length);
}

HttpsConnection::HttpsConnection(std::span<const TrustAnchor> anchors, uint32_t readTimeoutMs, SpeedFloor floor,
                                 LinkProgress* link)
    : state_(std::make_unique<HttpsConnectionState>(floor, link)) {
  HttpsConnectionState& s = *state_;
  s.anchors = anchors;
  s.readTimeoutMs = readTimeoutMs;
  s.input.receive = ReceiveForResponse;
  s.input.context = this;
  s.input.buffer = s.receiveBuffer;
  mbedtls_net_init(&s.net);
  mbedtls_ssl_init(&s.ssl);
  mbedtls_ssl_config_init(&s.conf);
  mbedtls_x509_crt_init(&s.trustChain);
  mbedtls_entropy_init(&s.entropy);
  mbedtls_ctr_drbg_init(&s.drbg);
}

HttpsConnection::~HttpsConnection() {
  Close();
  HttpsConnectionState& s = *state_;
  mbedtls_ssl_free(&s.ssl);
  mbedtls_ssl_config_free(&s.conf);
  mbedtls_x509_crt_free(&s.trustChain);
  mbedtls_ctr_drbg_free(&s.drbg);
  mbedtls_entropy_free(&s.entropy);
}

bool HttpsConnection::Connect(const ParsedUrl& url, std::string* error) {
  HttpsConnectionState& s = *state_;
  Close();
  s.secure = url.secure;
  s.host = url.host;
  s.port = url.port;

  int rc = mbedtls_net_connect(&s.net, s.host.c_str(), std::to_string(s.port).c_str(), MBEDTLS_NET_PROTO_TCP);
  if (rc != 0) {
    if (rc == MBEDTLS_ERR_NET_UNKNOWN_HOST) {
      *error = FormatText(net_messages::kUnknownHost, s.host);
    } else {
      *error = FormatText(net_messages::kConnectFailed, s.host);
    }
    Close();
    return false;
  }
  platform::SendWithoutDelay(s.net.fd);  // see there: handshakes would stall otherwise
  s.socketKeepsTimeout = platform::SetReceiveTimeout(s.net.fd, s.readTimeoutMs);
  if (!s.readAhead) s.readAhead = std::make_unique<unsigned char[]>(kReadAheadSize);
  s.belowFloor = false;
  s.pace.Restart();
  if (!s.secure) {
    s.isOpen = true;
    return true;
  }

  if (!EnsureTlsSetup(error)) {
    Close();
    return false;
  }
  // A fresh session for every connection; no resumption.
  if (s.tlsContextReady) {
    mbedtls_ssl_free(&s.ssl);
    mbedtls_ssl_init(&s.ssl);
    s.tlsContextReady = false;
  }
  rc = mbedtls_ssl_setup(&s.ssl, &s.conf);
  if (rc != 0) {
    *error = WithCode(net_messages::kTlsSessionFailed, rc);
    Close();
    return false;
  }
  s.tlsContextReady = true;
  rc = mbedtls_ssl_set_hostname(&s.ssl, s.host.c_str());
  if (rc != 0) {
    *error = WithCode(net_messages::kTlsSessionFailed, rc);
    Close();
    return false;
  }
  mbedtls_ssl_set_bio(&s.ssl, &s, SendOnSocket, nullptr, ReceiveAhead);

  do {
    rc = mbedtls_ssl_handshake(&s.ssl);
  } while (rc == MBEDTLS_ERR_SSL_WANT_READ || rc == MBEDTLS_ERR_SSL_WANT_WRITE);
  if (rc == 0) {
    s.isOpen = true;
    return true;
  }

  uint32_t flags = mbedtls_ssl_get_verify_result(&s.ssl);
  if (rc == MBEDTLS_ERR_X509_CERT_VERIFY_FAILED && FailedOnlyOnDates(flags)) {
    *error = ClockMessage();
  } else if (rc == MBEDTLS_ERR_X509_CERT_VERIFY_FAILED) {
    *error = CertificateMessage(flags);
  } else {
    *error = WithCode(net_messages::kHandshakeFailed, rc);
  }
  Close();
  return false;
}

bool HttpsConnection::EnsureTlsSetup(std::string* error) {
  HttpsConnectionState& s = *state_;
  if (s.tlsConfigured) return true;

  // A failed earlier attempt may have left a seeded generator or parsed certificates behind.
  mbedtls_ctr_drbg_free(&s.drbg);
  mbedtls_ctr_drbg_init(&s.drbg);
  mbedtls_x509_crt_free(&s.trustChain);
  mbedtls_x509_crt_init(&s.trustChain);
  mbedtls_ssl_config_free(&s.conf);
  mbedtls_ssl_config_init(&s.conf);

  int rc = mbedtls_ctr_drbg_seed(&s.drbg, mbedtls_entropy_func, &s.entropy,
                                 reinterpret_cast<const unsigned char*>(kPersonalization),
                                 sizeof kPersonalization - 1);
  if (rc != 0) {
    *error = WithCode(net_messages::kRandomSeedFailed, rc);
    return false;
  }

  // A certificate this build cannot parse is left out; the others still count.
  int parsed = 0;
  for (const TrustAnchor& anchor : s.anchors) {
    if (mbedtls_x509_crt_parse_der(&s.trustChain, anchor.data, anchor.length) == 0) ++parsed;
  }
  if (parsed == 0) {
    *error = net_messages::kNoTrustAnchors;
    return false;
  }

  rc = mbedtls_ssl_config_defaults(&s.conf, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM,
                                   MBEDTLS_SSL_PRESET_DEFAULT);
  if (rc != 0) {
    *error = WithCode(net_messages::kTlsConfigFailed, rc);
    return false;
  }
  mbedtls_ssl_conf_authmode(&s.conf, MBEDTLS_SSL_VERIFY_REQUIRED);
  mbedtls_ssl_conf_ca_chain(&s.conf, &s.trustChain, nullptr);
  mbedtls_ssl_conf_rng(&s.conf, mbedtls_ctr_drbg_random, &s.drbg);
  mbedtls_ssl_conf_read_timeout(&s.conf, s.readTimeoutMs);
  // TLS 1.2 both ways: the library is built without 1.3 as well, and pinning the top here keeps
  // the client on 1.2 even with a library that has it.
  mbedtls_ssl_conf_min_tls_version(&s.conf, MBEDTLS_SSL_VERSION_TLS1_2);
  mbedtls_ssl_conf_max_tls_version(&s.conf, MBEDTLS_SSL_VERSION_TLS1_2);
  mbedtls_ssl_conf_ciphersuites(&s.conf, SuitesForThisProcessor());

  s.tlsConfigured = true;
  return true;
}

void HttpsConnection::Close() {
  HttpsConnectionState& s = *state_;
  if (s.isOpen && s.secure && s.tlsContextReady) mbedtls_ssl_close_notify(&s.ssl);
  mbedtls_net_free(&s.net);  // shuts down both ways, closes, and marks the context as no socket
  s.isOpen = false;
  s.input.readPos = 0;
  s.input.fillCount = 0;
  s.aheadPos = 0;
  s.aheadCount = 0;
}

bool HttpsConnection::SendAll(const void* data, size_t length) {
  HttpsConnectionState& s = *state_;
  if (!s.isOpen) return length == 0;
  const unsigned char* next = static_cast<const unsigned char*>(data);
  while (length > 0) {
    int rc = s.secure ? mbedtls_ssl_write(&s.ssl, next, length) : SendOnSocket(&s, next, length);
    if (rc == MBEDTLS_ERR_SSL_WANT_READ || rc == MBEDTLS_ERR_SSL_WANT_WRITE) continue;
    if (rc <= 0) return false;
    next += rc;
    length -= static_cast<size_t>(rc);
  }
  return true;
}

int HttpsConnection::Receive(unsigned char* buffer, size_t capacity) {
  HttpsConnectionState& s = *state_;
  if (!s.isOpen) return MBEDTLS_ERR_NET_INVALID_CONTEXT;
  int rc;
  do {
    rc = s.secure ? mbedtls_ssl_read(&s.ssl, buffer, capacity)
                  : ReceiveAhead(&s, buffer, capacity, s.readTimeoutMs);
  } while (rc == MBEDTLS_ERR_SSL_WANT_READ || rc == MBEDTLS_ERR_SSL_WANT_WRITE);
  if (rc < 0 && s.belowFloor) return kReceiveBelowFloor;
  return rc == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY ? 0 : rc;
}

bool HttpsConnection::HasUnreadBody() const {
  const HttpsConnectionState& s = *state_;
  if (!s.isOpen) return false;
  if (s.input.readPos < s.input.fillCount) return true;
  if (s.secure) return s.tlsContextReady && mbedtls_ssl_get_bytes_avail(&s.ssl) > 0;
  return s.aheadPos < s.aheadCount;
}

bool HttpsConnection::HasUnreadTransport() {
  HttpsConnectionState& s = *state_;
  if (!s.isOpen) return false;
  if (s.aheadPos < s.aheadCount) return true;
  return mbedtls_net_poll(&s.net, MBEDTLS_NET_POLL_READ, 0) > 0;
}
