// Content for the files of test releases.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The SHA-256 digest text of the bytes.
std::string Digest(const std::string& bytes);

// Deterministic bytes that compress a little, like most game data.
std::string GameBytes(size_t size, uint32_t seed);

// The headers a Windows program's file starts with, then GameBytes up to size (at least 512).
// By default a 32-bit (PE32, i386) program with a window, as a launcher is; each field can be
// given otherwise.
struct ProgramHeader {
  uint16_t machine = 0x014C;          // i386
  uint16_t characteristics = 0x0102;  // an executable image for 32-bit machines
  uint16_t magic = 0x010B;            // PE32
  uint16_t subsystem = 2;             // Windows GUI
};
std::string WindowsProgramBytes(size_t size, uint32_t seed, const ProgramHeader& header = ProgramHeader());
