// AES-GCM, the record cipher of the update connections. This build of mbedTLS takes its whole GCM
// from net/gcm.cpp (MBEDTLS_GCM_ALT; the context is laid out by net/mbedtls/gcm_alt.h): on a
// processor with AES and carry-less multiply instructions an AES key runs on them, eight blocks per
// step (net/gcm_instructions.cpp); every other context (older processors, other block ciphers, the
// forced portable runs) goes to mbedTLS's own GCM, compiled into the library under other names.
// Both give the same bytes and tags for everything; the tests and the fuzzer hold them to that.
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
