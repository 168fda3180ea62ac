// The publisher's messages name the system's reason for a failed file call.
#pragma once
#include <string>

// The system's text for the last failed file call, as UTF-8.
std::string LastSystemError();

// A "... %s: %s" form filled with the subject and the system's text: how the publisher words a
// failed file call.
std::string SystemFailure(const char* form, const std::string& subject);
