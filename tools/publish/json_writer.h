// The writing half of JSON that the publisher needs: quoted strings. Numbers are plain decimal
// integers, written with the standard formatting.
#pragma once
#include <string>
#include <string_view>

// Appends the text as a JSON string: quote, backslash and control characters escaped, every other
// byte (UTF-8 included) kept as it is.
void AppendJsonString(std::string* out, std::string_view text);
