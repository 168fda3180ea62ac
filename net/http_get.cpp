// The HTTP/1.1 exchange over an HttpsConnection: one GET, then the response read from the
// connection's receive buffer (net/http_response.h), its body streamed into the caller's sink.
#include <cstdint>

#include "net/access_token.h"
#include "support/launcher_version.h"
#include "net/https_connection.h"
#include "net/messages.h"
#include "support/outcome.h"

namespace {

std::string BuildRequest(const ParsedUrl& url, const std::string& path) {
  // The Host line never carries the port, whatever the URL says.
  std::string request = "GET " + url.basePath + path + " HTTP/1.1\r\nHost: " + url.host +
                         "\r\nUser-Agent: CorvaneLauncherWin7/" + std::to_string(LauncherVersion) +
                         "\r\nAccept-Encoding: identity\r\nConnection: keep-alive\r\n";
  if (std::string token = AccessToken(); !token.empty()) request += "X-Corvane-Token: " + token + "\r\n";
  request += "\r\n";
  return request;
}

}  // namespace

int HttpsConnection::Get(const ParsedUrl& url, const std::string& path, BodySink sink, void* context,
                         std::string* error) {
  HttpsConnectionState& s = *state_;
  const std::string request = BuildRequest(url, path);

  std::string line;
  for (int attempt = 0;; ++attempt) {
    bool reused = s.isOpen && s.host == url.host && s.port == url.port && s.secure == url.secure;
    // Whatever arrived on an idle connection answers none of our requests (the tail of a body
    // longer than its length, say); it must never be read as the next response.
    if (reused && (HasUnreadBody() || HasUnreadTransport())) {
      Close();
      reused = false;
    }
    if (!reused && !Connect(url, error)) return kOutcomeNoAnswer;
    StartResponse(&s.input);
    s.pace.Restart();  // the speed floor's window starts as the client begins to wait
    if (SendAll(request.data(), request.size()) && ReadResponseLine(&s.input, &line)) break;
    bool tooSlow = s.input.tooSlow;
    Close();
    if (tooSlow) {
      *error = net_messages::kTransferCut;
      return kOutcomeNoAnswer;
    }
    // The one retry is for a kept-alive connection that the server closed while it was idle.
    if (!reused || attempt > 0) {
      *error = net_messages::kConnectionDropped;
      return kOutcomeNoAnswer;
    }
  }

  bool closeAfter = true;
  int status = ReadResponse(&s.input, line, sink, context, &closeAfter, error);
  // Bytes already here after a response that framed its own end: the body was longer than it
  // said, so neither it nor what follows can be trusted.
  if (status >= 0 && !closeAfter && HasUnreadBody()) {
    Close();
    *error = net_messages::kInvalidResponse;
    return kOutcomeNoAnswer;
  }
  if (closeAfter) Close();
  return status;
}
