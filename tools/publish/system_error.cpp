/*
 * Both functions read the last error when called, so call them before another call replaces it.
 */
#include "tools/publish/system_error.h"

#include "support/format.h"
#include "support/text.h"

std::string LastSystemError() { return WideToUtf8(LastSystemErrorText()); }

std::string SystemFailure(const char* form, const std::string& subject) {
  return FormatText(form, subject, LastSystemError());
}
