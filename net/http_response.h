// Reading one HTTP/1.1 response from a source of bytes: the status line, the header block and a
// body framed by Content-Length, the chunked coding or the end of the connection, streamed into
// the caller's sink piece by piece. The connection feeds it from its socket; anything that hands
// out bytes in order can (a test's or a fuzzer's buffer).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int32_t kReceiveBufferSize = 16384;

// Receives a response body piece by piece (each piece 1 to kReceiveBufferSize bytes, in order).
// False stops the transfer. A null sink discards the body.
using BodySink = bool (*)(void* context, const char* data, size_t length);

// Bytes put into buffer (1 to capacity), 0 when the peer ended the connection in order,
// kReceiveBelowFloor when the source cut a transfer slower than its speed floor
// (net/speed_floor.h), another negative error (a time-out included) otherwise.
using ReceiveFunction = int (*)(void* context, unsigned char* buffer, size_t capacity);
// Outside the range of mbedTLS's error codes.
constexpr int kReceiveBelowFloor = -0x10000;

// Where a response is read from: a buffer of kReceiveBufferSize bytes, refilled by receive once
// everything in it is taken.
struct ResponseInput {
  ReceiveFunction receive = nullptr;
  void* context = nullptr;
  unsigned char* buffer = nullptr;
  int32_t readPos = 0;  // 0 <= readPos <= fillCount <= kReceiveBufferSize
  int32_t fillCount = 0;
  bool tooSlow = false;  // the last failed read was the speed floor's cut
};

// Longer lines (status, header, trailer) count as a dropped connection.
constexpr size_t kMaxLineBytes = 16384;
// The lines around a chunk's data (its size line with any extensions, and the line end after the
// data) are a few bytes in every server's answer; longer ones count as a dropped connection.
constexpr size_t kMaxChunkLineBytes = 256;
// The framing of a chunked body (its size lines and line ends) may take this many bytes more than
// the data it carries. The callers' caps count data, so a body of one-byte chunks with long lines
// around each would otherwise stream many times those caps through the connection.
constexpr uint64_t kMaxChunkFramingBytes = 65536;
// A header block, or a trailer block, longer than this is not a response the launcher reads.
constexpr size_t kMaxHeadBytes = 65536;
// The body of an answer other than 200 is read past so the connection can serve the next request,
// up to this many bytes; a longer one ends the connection instead.
constexpr int64_t kMaxSkippedBodyBytes = 65536;

// Forgets what the previous response left in the record; called as the request goes out.
void StartResponse(ResponseInput* in);

// One line without its line end (LF or CRLF). False when the input ended, failed or was too slow
// before the line feed, or the line is longer than maxBytes.
bool ReadResponseLine(ResponseInput* in, std::string* line, size_t maxBytes = kMaxLineBytes);

// The rest of a response whose first line is statusLine. Returns the HTTP status (the body went to
// the sink only for 200), kOutcomeNoAnswer with *error set when the response is broken or cut, or
// kOutcomeStopped with "cancelado" when the sink refused. *closeAfter is set when the connection
// cannot carry another request after this one (always after a failure).
int ReadResponse(ResponseInput* in, const std::string& statusLine, BodySink sink, void* context, bool* closeAfter,
                 std::string* error);
