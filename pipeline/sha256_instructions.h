// The SHA-256 block function on the processor's SHA instructions. Only Sha256 calls it, and only
// after the processor said it has them.
#pragma once
#include <cstddef>
#include <cstdint>

// Folds `blocks` 64-byte blocks into state (the eight words a to h of FIPS 180-4).
void Sha256BlocksWithInstructions(uint32_t state[8], const unsigned char* data, size_t blocks);
