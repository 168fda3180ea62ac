// Content for the files of test releases.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The SHA-256 digest text of the bytes.
std::string Digest(const std::string& bytes);

// Deterministic bytes that compress a little, like most game data.
std::string GameBytes(size_t size, uint32_t seed);
