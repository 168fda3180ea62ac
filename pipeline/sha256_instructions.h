// The SHA-256 block functions on the processor's SHA instructions. Only Sha256 calls it, and only
// after the processor said it has them.
#pragma once
#include <cstddef>
#include <cstdint>

// Folds `blocks` 64-byte blocks into state (the eight words a to h of FIPS 180-4).
void Sha256BlocksWithInstructions(uint32_t state[8], const unsigned char* data, size_t blocks);
// The same for two messages at once, `blocks` blocks of each: about 1.4 times the bytes per second
// of one message on one core, where the one message's rounds wait on each other.
void Sha256BlocksSideBySideWithInstructions(uint32_t firstState[8], const unsigned char* firstData,
                                            uint32_t secondState[8], const unsigned char* secondData, size_t blocks);
