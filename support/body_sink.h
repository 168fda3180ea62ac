// The in-memory sink for the two small documents fetched from the server (the manifest and the
// launcher's update record). A body larger than the cap is refused, which stops the transfer.
#pragma once
#include <cstddef>
#include <string>

constexpr size_t kMaxDocumentBytes = 67108864;  // 64 MiB

// False, leaving the buffer unchanged, when the buffer would grow past kMaxDocumentBytes.
bool AppendBodyCapped(std::string* buffer, const char* data, size_t length);
