// Decodes a whole .gz with zlib's own gzip reader, which also checks the trailer's CRC and length:
// an independent judge of what the publisher writes.
#pragma once
#include <string>

// False unless the input is exactly one complete gzip member.
bool Gunzip(const std::string& gz, std::string* plain);
