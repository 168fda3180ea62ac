// AES-GCM, the record cipher of the update connections. mbedTLS's own GCM makes one block call and
// one carry-less multiply per 16 bytes: 250 to 320 MB/s on 16 KiB records even with AES-NI, below
// ChaCha20-Poly1305's 400 to 490. So this build of mbedTLS takes its whole GCM from net/gcm.cpp
// (scripts/build-deps.sh sets MBEDTLS_GCM_ALT; the context is laid out by net/mbedtls/gcm_alt.h):
// on a processor with AES and carry-less multiply instructions (asked once through CPUID,
// support/cpu_features.h) an AES key runs on them, eight counter blocks per step and one GHASH
// reduction per eight blocks, 3 to 4 GB/s (net/gcm_instructions.cpp, the only code compiled for
// them, so the same 32-bit executable still runs on PCs without them). Every other context (older
// processors, Camellia and ARIA keys, the forced portable runs) goes to mbedTLS's own GCM, compiled
// into the library under the names corvane_portable_gcm_* (net/mbedtls/gcm_portable.c); both
// follow mbedTLS's rules call for call and give the same bytes and tags for everything.
//
// CORVANE_FORCE_PORTABLE_GCM, set to any value, makes the whole process take mbedTLS's GCM and
// offer ChaCha20-Poly1305 first; the test run repeats the GCM, TLS and HTTP tests that way.
// tests/gcm_test.cpp holds both codes to the published vectors (McGrew and Viega's test cases and
// NIST's), tampered records and the counter's wrap; fuzz/gcm_fuzz holds them to the same bytes and
// tags for every key, IV, additional data and text, in one call or cut anywhere; bench/gcm_bench
// measures the ciphers on 16 KiB records. The build stops when the mbedTLS it finds was built with
// another gcm_alt.h: rebuild the dependencies.
#pragma once
#include <cstdint>

#include <mbedtls/gcm.h>

// Which code a context runs on. Automatic is what mbedtls_gcm_init asks for, so it is what the TLS
// records, and everything else in mbedTLS, get.
enum class GcmEngine : unsigned char {
  Automatic,     // the instructions when the processor has them, unless the portable code is forced
  Portable,      // mbedTLS's own GCM, for every processor
  Instructions,  // the instructions; falls back to the portable code on a processor without them
};

// Set to any non-empty value, this environment variable makes Automatic choose the portable code
// for the whole process; only tests and benchmarks use it, to cover the path old PCs take.
inline constexpr char kForcePortableGcmVariable[] = "CORVANE_FORCE_PORTABLE_GCM";

// True when the processor has AES and carry-less multiply (whatever the variable says).
bool ProcessorHasGcmInstructions();
// True when the variable above was set when the process first asked.
bool PortableGcmForced();
// True when Automatic takes the instructions in this process: AES-GCM is then the fastest record
// cipher the client has.
bool GcmRunsOnInstructions();

// mbedtls_gcm_init with a choice of code; mbedtls_gcm_setkey then settles it for the key.
void GcmInitWithEngine(mbedtls_gcm_context* context, GcmEngine engine);
// True when the context's key runs on the instructions (after mbedtls_gcm_setkey).
bool GcmUsesInstructions(const mbedtls_gcm_context& context);

// Messages (one mbedtls_gcm_starts each, a TLS record being one) processed so far in this process
// by each code: what shows that a connection's records really went the way the choice says.
struct GcmMessageCounts {
  uint64_t instructions = 0;
  uint64_t portable = 0;
};
GcmMessageCounts GcmMessagesSoFar();
