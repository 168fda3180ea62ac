// The HTTP/1.1 exchange over an HttpsConnection: one GET, the response head, and the body streamed
// from the receive buffer straight into the caller's sink.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/access_token.h"
#include "support/launcher_version.h"
#include "net/https_connection.h"
#include "net/messages.h"

namespace {

// Longer lines count as a dropped connection.
constexpr size_t kMaxLineBytes = 16384;

std::string BuildRequest(const ParsedUrl& url, const std::string& path) {
  // The Host line never carries the port, whatever the URL says.
  std::string request = "GET " + url.basePath + path + " HTTP/1.1\r\nHost: " + url.host +
                         "\r\nUser-Agent: CorvaneLauncherWin7/" + std::to_string(LauncherVersion) +
                         "\r\nAccept-Encoding: identity\r\nConnection: keep-alive\r\n";
  if (std::string token = AccessToken(); !token.empty()) request += "X-Corvane-Token: " + token + "\r\n";
  request += "\r\n";
  return request;
}

void ToLowerAscii(std::string* text) {
  for (char& c : *text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

// Negative, absurd or missing status codes are not HTTP statuses; they would also collide with the
// transport (-1) and cancel (-2) results.
bool ParseStatusLine(const std::string& line, int* status) {
  if (line.compare(0, 5, "HTTP/") != 0) return false;
  size_t space = line.find(' ');
  if (space == std::string::npos) return false;
  long long value = std::strtoll(line.c_str() + space + 1, nullptr, 10);
  if (value < 0 || value > INT32_MAX) return false;
  *status = static_cast<int>(value);
  return true;
}

struct ResponseHead {
  int64_t length = -1;  // negative: the body runs to the end of the connection
  bool chunked = false;
  bool closeAfter = false;
};

void ReadHeader(const std::string& line, ResponseHead* head) {
  size_t colon = line.find(':');
  if (colon == std::string::npos) return;
  std::string name = line.substr(0, colon);
  ToLowerAscii(&name);
  size_t start = line.find_first_not_of(" \t", colon + 1);
  std::string value = start == std::string::npos ? std::string() : line.substr(start);
  if (name == "content-length") {
    head->length = std::strtoll(value.c_str(), nullptr, 10);
  } else if (name == "transfer-encoding") {
    ToLowerAscii(&value);
    if (value.find("chunked") != std::string::npos) head->chunked = true;
  } else if (name == "connection") {
    ToLowerAscii(&value);
    if (value.find("close") != std::string::npos) head->closeAfter = true;
  }
}

// A chunk-size line: hex digits, then optionally white space and extensions after ';'. A sign, a
// "0x" or anything else is not a size; read as one, "-5" would stream the rest of the connection
// into the sink as if it were this chunk.
bool ParseChunkSize(const std::string& line, int64_t* size) {
  constexpr int64_t kMaxChunk = INT64_MAX >> 4;
  int64_t value = 0;
  size_t i = 0;
  for (; i < line.size(); ++i) {
    char c = line[i];
    int digit = c >= '0' && c <= '9' ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
    if (digit < 0) break;
    if (value > kMaxChunk) return false;
    value = value * 16 + digit;
  }
  if (i == 0) return false;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i < line.size() && line[i] != ';') return false;
  *size = value;
  return true;
}

}  // namespace

bool HttpsConnection::ReadLine(std::string* line) {
  HttpsConnectionState& s = *state_;
  line->clear();
  for (;;) {
    if (!FillBuffer()) return false;
    // Take everything up to the line feed (or the end of the buffer) in one step.
    const unsigned char* start = s.receiveBuffer + s.readPos;
    size_t available = static_cast<size_t>(s.fillCount - s.readPos);
    const void* feed = std::memchr(start, '\n', available);
    size_t take = feed ? static_cast<size_t>(static_cast<const unsigned char*>(feed) - start) : available;
    line->append(reinterpret_cast<const char*>(start), take);
    s.readPos += static_cast<int32_t>(take + (feed ? 1 : 0));
    if (line->size() > kMaxLineBytes) return false;
    if (feed) break;
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

int HttpsConnection::ReadBody(int64_t count, BodySink sink, void* context) {
  HttpsConnectionState& s = *state_;
  while (count != 0) {
    if (int filled = Fill(); filled <= 0) {
      // Without a length only the peer's orderly close ends the body: a stalled or broken
      // connection must not pass for a complete document.
      return count < 0 && filled == 0 ? 1 : -1;
    }
    int64_t n = s.fillCount - s.readPos;
    if (count > 0 && n > count) n = count;
    const char* piece = reinterpret_cast<const char*>(s.receiveBuffer + s.readPos);
    s.readPos += static_cast<int32_t>(n);
    if (sink && !sink(context, piece, static_cast<size_t>(n))) return 0;
    if (count > 0) count -= n;
  }
  return 1;
}

int HttpsConnection::Get(const ParsedUrl& url, const std::string& path, BodySink sink, void* context,
                         std::string* error) {
  HttpsConnectionState& s = *state_;
  const std::string request = BuildRequest(url, path);

  std::string line;
  for (int attempt = 0;; ++attempt) {
    bool reused = s.isOpen && s.host == url.host && s.port == url.port && s.secure == url.secure;
    if (!reused && !Connect(url, error)) return -1;
    if (SendAll(request.data(), request.size()) && ReadLine(&line)) break;
    Close();
    // The one retry is for a kept-alive connection that the server closed while it was idle.
    if (!reused || attempt > 0) {
      *error = net_messages::kConnectionDropped;
      return -1;
    }
  }

  int status = 0;
  if (!ParseStatusLine(line, &status)) {
    Close();
    *error = net_messages::kInvalidResponse;
    return -1;
  }

  ResponseHead head;
  for (;;) {
    if (!ReadLine(&line)) {
      Close();
      *error = net_messages::kConnectionDropped;
      return -1;
    }
    if (line.empty()) break;
    ReadHeader(line, &head);
  }

  // Only a 200's body is the document; any other body is read past so the connection can serve
  // the next request.
  if (status != 200) sink = nullptr;
  int outcome;
  if (head.chunked) {
    outcome = 1;
    for (;;) {
      if (!ReadLine(&line)) {
        outcome = -1;
        break;
      }
      int64_t size = 0;
      if (!ParseChunkSize(line, &size)) {
        outcome = -3;
        break;
      }
      if (size == 0) {
        do {
          if (!ReadLine(&line)) outcome = -1;  // trailer fields, discarded
        } while (outcome == 1 && !line.empty());
        break;
      }
      outcome = ReadBody(size, sink, context);
      if (outcome != 1) break;
      if (!ReadLine(&line)) {  // the line end that closes the chunk's data
        outcome = -1;
        break;
      }
    }
  } else if (head.length >= 0) {
    outcome = ReadBody(head.length, sink, context);
  } else {
    outcome = ReadBody(-1, sink, context);
    head.closeAfter = true;
  }

  if (outcome == -1 || outcome == -3) {
    Close();
    *error = outcome == -1 ? net_messages::kTransferCut : net_messages::kInvalidResponse;
    return -1;
  }
  if (outcome == 0) {
    Close();
    *error = net_messages::kCancelled;
    return -2;
  }
  if (head.closeAfter) Close();
  return status;
}
