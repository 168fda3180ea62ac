// The cap on the two small documents fetched into memory from the server (the manifest and the
// launcher's update record). A body larger than the cap is refused, which stops the transfer.
#pragma once
#include <cstddef>
#include <string>

constexpr size_t kMaxDocumentBytes = 67108864;  // 64 MiB

// False, leaving the document unchanged, when it would grow past kMaxDocumentBytes.
bool AppendWithinDocumentCap(std::string* document, const char* data, size_t length);
