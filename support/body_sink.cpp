/*
 * Grows a buffer up to a cap, checking length first so the subtraction cannot wrap.
 */
#include "support/body_sink.h"

bool AppendBodyCapped(std::string* buffer, const char* data, size_t length) {
  if (length > kMaxDocumentBytes || buffer->size() > kMaxDocumentBytes - length) return false;
  buffer->append(data, length);
  return true;
}
