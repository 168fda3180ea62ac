#include "net/http_response.h"

#include <cstdlib>
#include <cstring>

#include "net/messages.h"
#include "support/outcome.h"

namespace {

void ToLowerAscii(std::string* text) {
  for (char& c : *text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

// Negative, absurd or missing status codes are not HTTP statuses; they would also collide with
// kOutcomeNoAnswer and kOutcomeStopped.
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
  bool badLength = false;
};

// Decimal digits and nothing else (white space around them aside). A sign or a letter would
// otherwise read as 0 or as a body running to the end of the connection.
bool ParseContentLength(const std::string& value, int64_t* length) {
  size_t end = value.find_last_not_of(" \t");
  if (end == std::string::npos) return false;
  int64_t result = 0;
  for (size_t i = 0; i <= end; ++i) {
    if (value[i] < '0' || value[i] > '9') return false;
    if (result > (INT64_MAX - 9) / 10) return false;
    result = result * 10 + (value[i] - '0');
  }
  *length = result;
  return true;
}

void ReadHeader(const std::string& line, ResponseHead* head) {
  size_t colon = line.find(':');
  if (colon == std::string::npos) return;
  std::string name = line.substr(0, colon);
  ToLowerAscii(&name);
  size_t start = line.find_first_not_of(" \t", colon + 1);
  std::string value = start == std::string::npos ? std::string() : line.substr(start);
  if (name == "content-length") {
    if (!ParseContentLength(value, &head->length)) head->badLength = true;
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

// Bytes available in the buffer (> 0), 0 for the peer's orderly end, negative for an error, a
// time-out or a transfer below the speed floor.
int Fill(ResponseInput* in) {
  if (in->readPos < in->fillCount) return in->fillCount - in->readPos;
  int got = in->receive(in->context, in->buffer, kReceiveBufferSize);
  if (got == kReceiveBelowFloor) in->tooSlow = true;
  if (got <= 0) return got;
  in->readPos = 0;
  in->fillCount = got;
  return got;
}

// 1 complete, 0 refused by the sink, -1 the connection ended early. A negative count reads until
// the peer ends the connection in order; a time-out or a receive error cuts the body.
int ReadBody(ResponseInput* in, int64_t count, BodySink sink, void* context) {
  while (count != 0) {
    if (int filled = Fill(in); filled <= 0) {
      // Without a length only the peer's orderly close ends the body: a stalled or broken
      // connection must not pass for a complete document.
      return count < 0 && filled == 0 ? 1 : -1;
    }
    int64_t n = in->fillCount - in->readPos;
    if (count > 0 && n > count) n = count;
    const char* piece = reinterpret_cast<const char*>(in->buffer + in->readPos);
    in->readPos += static_cast<int32_t>(n);
    if (sink && !sink(context, piece, static_cast<size_t>(n))) return 0;
    if (count > 0) count -= n;
  }
  return 1;
}

// The sink for the body of an answer other than 200: counts, and stops at the cap.
bool SkipSink(void* context, const char*, size_t length) {
  int64_t& skipped = *static_cast<int64_t*>(context);
  skipped += static_cast<int64_t>(length);
  return skipped <= kMaxSkippedBodyBytes;
}

// Header lines up to the empty line that ends the block; 1, -1 the input ended, -3 too long.
int ReadFieldBlock(ResponseInput* in, size_t used, ResponseHead* head) {
  std::string line;
  for (;;) {
    if (!ReadResponseLine(in, &line)) return -1;
    if (line.empty()) return 1;
    used += line.size() + 2;
    if (used > kMaxHeadBytes) return -3;
    if (head) ReadHeader(line, head);
  }
}

// 1 complete, 0 refused by the sink, -1 cut, -3 not a chunked body, -4 more framing than data
// (kMaxChunkFramingBytes).
int ReadChunkedBody(ResponseInput* in, BodySink sink, void* context) {
  std::string line;
  uint64_t data = 0;
  uint64_t framing = 0;  // each line with its line end
  for (;;) {
    if (!ReadResponseLine(in, &line, kMaxChunkLineBytes)) return -1;
    framing += line.size() + 2;
    int64_t size = 0;
    if (!ParseChunkSize(line, &size)) return -3;
    if (size == 0) return ReadFieldBlock(in, 0, nullptr);  // trailer fields, discarded
    int outcome = ReadBody(in, size, sink, context);
    if (outcome != 1) return outcome;
    data += static_cast<uint64_t>(size);
    // The line end that closes the chunk's data; its content is not examined.
    if (!ReadResponseLine(in, &line, kMaxChunkLineBytes)) return -1;
    framing += line.size() + 2;
    if (framing > data + kMaxChunkFramingBytes) return -4;
  }
}

}  // namespace

void StartResponse(ResponseInput* in) { in->tooSlow = false; }

bool ReadResponseLine(ResponseInput* in, std::string* line, size_t maxBytes) {
  line->clear();
  for (;;) {
    if (Fill(in) <= 0) return false;
    // Take everything up to the line feed (or the end of the buffer) in one step.
    const unsigned char* start = in->buffer + in->readPos;
    size_t available = static_cast<size_t>(in->fillCount - in->readPos);
    const void* feed = std::memchr(start, '\n', available);
    size_t take = feed ? static_cast<size_t>(static_cast<const unsigned char*>(feed) - start) : available;
    line->append(reinterpret_cast<const char*>(start), take);
    in->readPos += static_cast<int32_t>(take + (feed ? 1 : 0));
    if (line->size() > maxBytes) return false;
    if (feed) break;
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

int ReadResponse(ResponseInput* in, const std::string& statusLine, BodySink sink, void* context, bool* closeAfter,
                 std::string* error) {
  *closeAfter = true;
  int status = 0;
  if (!ParseStatusLine(statusLine, &status)) {
    *error = net_messages::kInvalidResponse;
    return kOutcomeNoAnswer;
  }

  ResponseHead head;
  int outcome = ReadFieldBlock(in, statusLine.size() + 2, &head);
  if (outcome == 1 && head.badLength && !head.chunked) outcome = -3;
  if (outcome != 1) {
    *error = outcome == -3 ? net_messages::kInvalidResponse
             : in->tooSlow ? net_messages::kTransferCut
                           : net_messages::kConnectionDropped;
    return kOutcomeNoAnswer;
  }

  // Only a 200's body is the document; any other body is read past, up to a cap, so the
  // connection can serve the next request.
  int64_t skipped = 0;
  if (status != 200) {
    sink = SkipSink;
    context = &skipped;
  }
  if (head.chunked) {
    outcome = ReadChunkedBody(in, sink, context);
  } else if (head.length >= 0) {
    outcome = ReadBody(in, head.length, sink, context);
  } else {
    outcome = ReadBody(in, -1, sink, context);
    head.closeAfter = true;
  }

  // The rest of a long answer, or of one padded with framing, is not waited for.
  if ((outcome == 0 || outcome == -4) && status != 200) return status;
  if (outcome < 0) {
    *error = outcome == -1 ? net_messages::kTransferCut : net_messages::kInvalidResponse;
    return kOutcomeNoAnswer;
  }
  if (outcome == 0) {
    *error = net_messages::kCancelled;
    return kOutcomeStopped;
  }
  *closeAfter = head.closeAfter;
  return status;
}
