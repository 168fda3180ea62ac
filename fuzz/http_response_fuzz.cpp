// Reads responses from arbitrary bytes delivered in arbitrary pieces: status line, header block,
// bodies by length, chunked (extensions, trailers) or to the end, one after another as on a
// kept-alive connection. Checks that the sink gets only what the reader's contract allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_pieces.h"
#include "net/http_response.h"

namespace {

int ReceivePiece(void* context, unsigned char* buffer, size_t capacity) {
  FuzzPieces& pieces = *static_cast<FuzzPieces*>(context);
  size_t length = NextPieceLength(&pieces, capacity);
  std::memcpy(buffer, pieces.data + pieces.offset, length);
  pieces.offset += length;
  return static_cast<int>(length);
}

struct BodyCheck {
  uint64_t total = 0;
  uint64_t refuseAfter = 0;  // the sink says no once this many bytes came (0: never)
};

bool CheckingSink(void* context, const char* data, size_t length) {
  BodyCheck& check = *static_cast<BodyCheck*>(context);
  if (data == nullptr || length == 0 || length > static_cast<size_t>(kReceiveBufferSize)) std::abort();
  check.total += length;
  return check.refuseAfter == 0 || check.total < check.refuseAfter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzPieces pieces = SplitFuzzInput(data, size);
  unsigned char buffer[kReceiveBufferSize];
  ResponseInput in;
  in.receive = ReceivePiece;
  in.context = &pieces;
  in.buffer = buffer;
  BodyCheck check;
  check.refuseAfter = (pieces.state & 0xF00) == 0 ? (pieces.state >> 12) % 5000 : 0;

  for (int response = 0; response < 8; ++response) {
    StartResponse(&in);
    std::string line;
    if (!ReadResponseLine(&in, &line)) break;
    if (line.size() > kMaxLineBytes) std::abort();
    bool closeAfter = false;
    std::string error;
    uint64_t before = check.total;
    int status = ReadResponse(&in, line, CheckingSink, &check, &closeAfter, &error);
    if (in.readPos < 0 || in.readPos > in.fillCount || in.fillCount > kReceiveBufferSize) std::abort();
    // Only a 200's body reaches the sink.
    if (status != 200 && status != -2 && status != -1 && check.total != before) std::abort();
    if (status < 0 && (error.empty() || !closeAfter)) std::abort();
    if (status == -2 && check.refuseAfter == 0) std::abort();
    if (status < 0 || closeAfter) break;
  }
  return 0;
}
