// Gzip files for the tests, written and read by the launcher's own code. Gunzip decodes a whole
// .gz with the launcher's own decoder and, on top of it, checks the trailer's
// CRC-32 and length, which the launcher ignores: the tests' judge of what the publisher writes.
// The trailer is checked with the same GzipTrailer the writer uses; the writer's exact bytes,
// trailer included, are pinned on their own by PublishGzip.BytesAreTheSameOnEveryTarget.
#pragma once
#include <string>

// False unless the input is exactly one complete gzip member.
bool Gunzip(const std::string& gz, std::string* plain);

// One whole gzip member of plain, as the publisher's streaming writer makes it: 10-byte header,
// DEFLATE data, 8-byte trailer.
std::string Gzip(const std::string& plain);
