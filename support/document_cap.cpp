/*
 * Collects a document piece by piece; one of exactly kMaxDocumentBytes still fits.
 */
#include "support/document_cap.h"

bool AppendWithinDocumentCap(std::string* document, const char* data, size_t length) {
  if (length > kMaxDocumentBytes || document->size() > kMaxDocumentBytes - length) return false;
  document->append(data, length);
  return true;
}
