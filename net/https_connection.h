// One client connection to the update server: TCP, wrapped in TLS 1.2 with full certificate
// verification for "https://" URLs, kept open between requests to the same server. Owned and used
// by one thread; never shared or copied. The HTTPS client is this connection, the URL it is given
// (net/url.h) and Get, one HTTP/1.1 GET whose body streams from the connection's 16 KiB receive
// buffer into the caller's BodySink; every text it hands its callers lives in net/messages.h.
//
// - TLS 1.2 only: mbedTLS is built without TLS 1.3, and the lowest and highest version are both
//   pinned to 1.2, so the client stays on 1.2 even when linked with a library that has 1.3. Curves
//   and extensions are mbedTLS's defaults. The suites are mbedTLS's default list with the ECDHE
//   suites with AEAD ciphers moved to the front, in the order this process runs fastest: AES-GCM
//   first when its GCM runs on the processor's instructions (net/gcm.h), ChaCha20-Poly1305 first
//   otherwise (nginx follows the client's order unless told to prefer its own). mbedTLS's AES-NI
//   code is compiled into every target (the dependency build keeps MBEDTLS_AESNI_C and
//   MBEDTLS_HAVE_ASM, and the test run checks that the 32-bit program holds the instructions) and
//   picks itself at run time.
// - The random generator's personalization is the build setting CORVANE_DRBG_PERSONALIZATION,
//   exactly 12 bytes (checked at compile time); the access token is net/access_token.h's.
// - New connections send without delay (TCP_NODELAY, platform/socket_options.h): mbedTLS writes
//   each handshake message separately, and with the default coalescing every handshake waited for
//   the server's delayed acknowledgement (40 ms on Linux, up to 200 ms on Windows).
// - mbedTLS reads each TLS record in two steps (header, then body), each a wait and a read. Both
//   transports read the socket through a 64 KiB read-ahead buffer per connection, so a 16 KiB
//   record or a plain 16 KiB fill costs a fraction of a system call instead of two to four. The
//   socket carries the read time-out itself (platform/socket_options.h), so a read is one system
//   call with no wait before it; mbedTLS's receive with its own wait is the fallback.
// - No read waits more than 30 seconds for data, and a transfer below the speed floor is cut
//   (net/speed_floor.h); the constructor takes both so that tests can shorten them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include "net/http_response.h"
#include "net/speed_floor.h"
#include "net/trust_anchors.h"
#include "net/url.h"
#include "support/outcome.h"

// Bytes taken from the socket at once: room for several full TLS records, so that mbedTLS's small
// reads (a record header, then its body) and the plain 16 KiB fills rarely reach the system.
constexpr int32_t kReadAheadSize = 65536;
// No read, handshake reads included, waits longer than this for data.
constexpr uint32_t kDefaultReadTimeoutMs = 30000;

// The sink for small documents held in memory: context is a std::string*, capped by
// AppendWithinDocumentCap.
bool DocumentBodySink(void* context, const char* data, size_t length);

struct HttpsConnectionState {
  HttpsConnectionState(SpeedFloor floor, LinkProgress* link) : pace(floor, link) {}

  mbedtls_net_context net;
  mbedtls_ssl_context ssl;
  mbedtls_ssl_config conf;
  mbedtls_x509_crt trustChain;
  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context drbg;
  bool tlsContextReady = false;  // ssl was set up once and must be reset before the next set-up
  bool tlsConfigured = false;    // conf, drbg and trustChain are ready
  bool isOpen = false;
  bool secure = true;  // transport, host and port of the current or last connection
  std::string host;
  int32_t port = 0;
  unsigned char receiveBuffer[kReceiveBufferSize];
  // Reads responses from receiveBuffer; its positions are both 0 while closed.
  ResponseInput input;
  // Bytes received from the socket but not yet passed on (to mbedTLS, or to receiveBuffer for a
  // plain connection); both 0 while closed.
  std::unique_ptr<unsigned char[]> readAhead;
  int32_t aheadPos = 0;
  int32_t aheadCount = 0;
  // The socket's own receive time-out is readTimeoutMs, so no read needs a wait before it.
  bool socketKeepsTimeout = false;
  // Fixed for the object's life: the certificates trusted and the longest wait for data.
  std::span<const TrustAnchor> anchors;
  uint32_t readTimeoutMs = kDefaultReadTimeoutMs;
  // The slowest transfer accepted, judged on every read from the socket from the handshake on;
  // belowFloor is set when it cut the connection (cleared by the next connect).
  PaceWatch pace;
  bool belowFloor = false;
};

class HttpsConnection {
 public:
  // The shipped program always uses the defaults: the compiled-in anchors, 30 seconds and the
  // speed floor's constants. link: the count shared with the other connections on the same link
  // (the floor judges them together); null when this connection is alone.
  explicit HttpsConnection(std::span<const TrustAnchor> anchors = TrustAnchors,
                           uint32_t readTimeoutMs = kDefaultReadTimeoutMs, SpeedFloor floor = {},
                           LinkProgress* link = nullptr);
  ~HttpsConnection();
  HttpsConnection(const HttpsConnection&) = delete;
  HttpsConnection& operator=(const HttpsConnection&) = delete;

  // Drops whatever was open and connects to the URL's server; for a secure URL the TLS handshake
  // completes too, under the speed floor. On failure the connection is closed and *error holds the
  // Spanish reason (a handshake cut by the floor fails as one that timed out).
  bool Connect(const ParsedUrl& url, std::string* error);
  // May be called on a closed connection.
  void Close();
  bool SendAll(const void* data, size_t length);
  // Bytes received (> 0), 0 when the peer ended the connection, kReceiveBelowFloor when the speed
  // floor cut it, an mbedTLS error (< 0) otherwise.
  int Receive(unsigned char* buffer, size_t capacity);

  // One GET of url.basePath + path (already percent-encoded, no leading slash). Returns the HTTP
  // status (the body went to the sink only for 200), kOutcomeNoAnswer with *error set when the
  // exchange failed, or kOutcomeStopped with "cancelado" when the sink refused. A kept-alive connection to the same server is
  // reused; if it turns out to have been closed by the server, the request is sent once more
  // over a new connection. A response that brings bytes beyond its own end is refused, and a
  // transfer slower than the speed floor is cut, as a dropped transfer.
  int Get(const ParsedUrl& url, const std::string& path, BodySink sink, void* context, std::string* error);

  const HttpsConnectionState& State() const { return *state_; }

 private:
  bool EnsureTlsSetup(std::string* error);
  // Received bytes of the HTTP stream not taken yet (decrypted ones, on a secure connection).
  bool HasUnreadBody() const;
  // Anything else waiting on an open connection: raw TLS bytes, or a readable socket (data, or
  // the peer's close).
  bool HasUnreadTransport();

  std::unique_ptr<HttpsConnectionState> state_;
};
