// The record ciphers of a TLS connection on 16 KiB records, the size nginx sends a large body in:
// AES-GCM on the processor's instructions (net/gcm.cpp) and mbedTLS's own GCM (what PCs without
// them run, and what every PC ran before), both to seal and to open, against ChaCha20-Poly1305,
// which the client offers first whenever the fast GCM is not there. CORVANE_FORCE_PORTABLE_GCM has
// no effect here: each case names its code.
#include <benchmark/benchmark.h>
#include <mbedtls/chachapoly.h>

#include <vector>

#include "net/gcm.h"

namespace {

constexpr size_t kRecord = 16384;

// Record text per second of the thread's processor time, in decimal megabytes, like the other
// figures of the benchmarks.
void SetMegabytesPerSecond(benchmark::State& state) {
  state.counters["MB"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRecord / 1e6,
                                              benchmark::Counter::kIsRate);
}

// The fixed part of a TLS 1.2 AES-GCM nonce and record header: 12-byte IV, 13 bytes of data.
struct Record {
  std::vector<unsigned char> text = std::vector<unsigned char>(kRecord, 0x5a);
  std::vector<unsigned char> sealed = std::vector<unsigned char>(kRecord);
  unsigned char key[32] = {1, 2, 3};
  unsigned char iv[12] = {4, 5, 6};
  unsigned char aad[13] = {7};
  unsigned char tag[16] = {};
};

// Arguments: engine (0 portable, 1 instructions), key bits, open (1) or seal (0).
void AesGcm(benchmark::State& state) {
  const GcmEngine engine = state.range(0) == 0 ? GcmEngine::Portable : GcmEngine::Instructions;
  if (engine == GcmEngine::Instructions && !ProcessorHasGcmInstructions()) {
    state.SkipWithError("this processor has no AES and carry-less multiply instructions");
    return;
  }
  const unsigned keyBits = static_cast<unsigned>(state.range(1));
  const bool open = state.range(2) == 1;
  Record r;
  mbedtls_gcm_context gcm;
  GcmInitWithEngine(&gcm, engine);
  mbedtls_gcm_setkey(&gcm, MBEDTLS_CIPHER_ID_AES, r.key, keyBits);
  mbedtls_gcm_crypt_and_tag(&gcm, MBEDTLS_GCM_ENCRYPT, kRecord, r.iv, sizeof r.iv, r.aad, sizeof r.aad,
                            r.text.data(), r.sealed.data(), sizeof r.tag, r.tag);
  std::vector<unsigned char> out(kRecord);
  for (auto _ : state) {
    int rc = open ? mbedtls_gcm_auth_decrypt(&gcm, kRecord, r.iv, sizeof r.iv, r.aad, sizeof r.aad, r.tag,
                                             sizeof r.tag, r.sealed.data(), out.data())
                  : mbedtls_gcm_crypt_and_tag(&gcm, MBEDTLS_GCM_ENCRYPT, kRecord, r.iv, sizeof r.iv, r.aad,
                                              sizeof r.aad, r.text.data(), out.data(), sizeof r.tag, r.tag);
    if (rc != 0) {
      state.SkipWithError("a record was refused");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  SetMegabytesPerSecond(state);
  state.SetLabel(engine == GcmEngine::Portable ? "mbedTLS GCM" : "GCM on the instructions");
  mbedtls_gcm_free(&gcm);
}

// Argument: open (1) or seal (0).
void ChaChaPoly(benchmark::State& state) {
  const bool open = state.range(0) == 1;
  Record r;
  mbedtls_chachapoly_context context;
  mbedtls_chachapoly_init(&context);
  mbedtls_chachapoly_setkey(&context, r.key);
  mbedtls_chachapoly_encrypt_and_tag(&context, kRecord, r.iv, r.aad, sizeof r.aad, r.text.data(), r.sealed.data(),
                                     r.tag);
  std::vector<unsigned char> out(kRecord);
  for (auto _ : state) {
    int rc = open ? mbedtls_chachapoly_auth_decrypt(&context, kRecord, r.iv, r.aad, sizeof r.aad, r.tag,
                                                    r.sealed.data(), out.data())
                  : mbedtls_chachapoly_encrypt_and_tag(&context, kRecord, r.iv, r.aad, sizeof r.aad, r.text.data(),
                                                       out.data(), r.tag);
    if (rc != 0) {
      state.SkipWithError("a record was refused");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  SetMegabytesPerSecond(state);
  mbedtls_chachapoly_free(&context);
}

BENCHMARK(AesGcm)
    ->ArgNames({"instructions", "bits", "open"})
    ->ArgsProduct({{0, 1}, {128, 256}, {1, 0}});
BENCHMARK(ChaChaPoly)->ArgNames({"open"})->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
