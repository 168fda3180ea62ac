// AES-GCM on the processor's AES and carry-less multiply instructions. Only net/gcm.cpp calls
// these, and only for a context whose key it gave them, after the processor said it has them.
// Blocks are whole 16-byte blocks; the bytes of unfinished blocks are net/gcm.cpp's business.
#pragma once
#include <cstddef>

#include <mbedtls/gcm.h>

// Lays out the round keys of a 128-, 192- or 256-bit AES key and the hash key's powers, and sets
// the number of rounds.
void GcmSetKeyWithInstructions(mbedtls_gcm_context* context, const unsigned char* key, unsigned keyBits);
// out := AES(key, in) for one block.
void GcmEncryptBlockWithInstructions(const mbedtls_gcm_context& context, const unsigned char in[16],
                                     unsigned char out[16]);
// GHASH: for each block, hash := (hash xor block) times H.
void GcmHashWithInstructions(const mbedtls_gcm_context& context, unsigned char hash[16],
                             const unsigned char* data, size_t blocks);
// Counter mode from the block after context->counter (left at the last one used), with the
// ciphertext folded into context->hash; context->mode says which side is the ciphertext. input and
// output may be the same buffer.
void GcmCryptWithInstructions(mbedtls_gcm_context* context, const unsigned char* input,
                              unsigned char* output, size_t blocks);
