#include "tools/publish/system_error.h"

#include "platform/files.h"
#include "support/format.h"
#include "support/text.h"

std::string LastSystemError() { return WideToUtf8(WindowsErrorText(platform::LastErrorCode())); }

std::string SystemFailure(const char* lead, const std::string& subject) { return lead + subject + ": " + LastSystemError(); }
