// Decodes a whole .gz with the launcher's own decoder and, on top of it, checks the trailer's
// CRC-32 and length, which the launcher ignores: the tests' judge of what the publisher writes.
#pragma once
#include <string>

// False unless the input is exactly one complete gzip member.
bool Gunzip(const std::string& gz, std::string* plain);
