// The HTTPS client against a local nginx, side by side with what it is measured against:
//   - many small GETs over one kept-alive connection versus a new connection for each, plain and
//     TLS (what keep-alive saves);
//   - one large body, plain, versus curl fetching the same URL to /dev/null;
//   - the same body over TLS versus the decryption alone of as many bytes in 16 KiB records with
//     the connection's cipher (the ceiling): once with the suite the client and nginx agree on by
//     default (AES-128-GCM when the GCM of net/gcm.cpp runs on the processor's instructions,
//     ChaCha20-Poly1305 otherwise), once from a server that picks AES-256-GCM. Bulk TLS on one core
//     is the body's size over the client thread's processor time (goal: at least 1 GB/s).
// Run it with bench/net_compare.sh, which starts the servers and makes the large file; with
// CORVANE_FORCE_PORTABLE_GCM=1 it measures mbedTLS's own GCM instead, as PCs without the
// instructions run it.
#include <benchmark/benchmark.h>
#include <mbedtls/chachapoly.h>
#include <mbedtls/gcm.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "net/https_connection.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSmallRequests = 2000;
constexpr int kRounds = 5;  // best of

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Processor time this thread has used: on a loaded machine the wall clock also counts the time
// the client waited for nginx, which shares the processors.
double ThreadCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int PortFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  return text ? std::atoi(text) : 0;
}

ParsedUrl Url(bool secure, int port) {
  ParsedUrl url;
  url.Parse(std::string(secure ? "https://" : "http://") + "localhost:" + std::to_string(port) + "/");
  return url;
}

bool Count(void* context, const char*, size_t length) {
  *static_cast<int64_t*>(context) += static_cast<int64_t>(length);
  return true;
}

struct Setup {
  int http = 0;
  int https = 0;
  int httpsAesGcm = 0;
  std::string caDer;
  std::vector<TrustAnchor> anchors;
};

// Seconds for kSmallRequests GETs of the 4 KiB file; with reuse false every GET connects anew.
double SmallGets(const Setup& setup, bool secure, bool reuse) {
  HttpsConnection connection(setup.anchors);
  ParsedUrl url = Url(secure, secure ? setup.https : setup.http);
  std::string error;
  int64_t bytes = 0;
  Clock::time_point start = Clock::now();
  for (int i = 0; i < kSmallRequests; ++i) {
    if (!reuse) connection.Close();
    if (connection.Get(url, "small.bin", Count, &bytes, &error) != 200) {
      std::fprintf(stderr, "small GET failed: %s\n", error.c_str());
      std::exit(1);
    }
  }
  double seconds = Seconds(start);
  if (bytes != int64_t{kSmallRequests} * 4096) std::exit(1);
  return seconds;
}

// Seconds for one GET of big.bin; fills the body size, the cipher suite in use and the processor
// seconds the transfer took.
double LargeGet(const Setup& setup, int port, bool secure, int64_t* bytes, std::string* suite, double* cpu) {
  HttpsConnection connection(setup.anchors);
  ParsedUrl url = Url(secure, port);
  std::string error;
  // Connect first so that only the transfer is timed.
  if (!connection.Connect(url, &error)) {
    std::fprintf(stderr, "connect failed: %s\n", error.c_str());
    std::exit(1);
  }
  *bytes = 0;
  double cpuStart = ThreadCpuSeconds();
  Clock::time_point start = Clock::now();
  if (connection.Get(url, "big.bin", Count, bytes, &error) != 200) {
    std::fprintf(stderr, "large GET failed: %s\n", error.c_str());
    std::exit(1);
  }
  double seconds = Seconds(start);
  *cpu = ThreadCpuSeconds() - cpuStart;
  if (secure) *suite = mbedtls_ssl_get_ciphersuite(&connection.State().ssl);
  return seconds;
}

// curl's own measure of the transfer (its time_total), so that starting the process is not counted.
double CurlGet(int port) {
  std::string command =
      "curl -s -o /dev/null -w '%{time_total}' http://localhost:" + std::to_string(port) + "/big.bin";
  FILE* output = popen(command.c_str(), "r");
  double seconds = 0;
  if (!output || std::fscanf(output, "%lf", &seconds) != 1 || pclose(output) != 0 || seconds <= 0) {
    std::fprintf(stderr, "curl failed\n");
    std::exit(1);
  }
  return seconds;
}

double GcmDecrypt(int64_t bytes, unsigned keyBits);
double ChaChaPolyDecrypt(int64_t bytes);

// Seconds for mbedTLS to authenticate and decrypt `bytes` in TLS-sized records with the suite's
// cipher; *cipher names it. Negative for a suite that is neither.
double CeilingDecrypt(int64_t bytes, const std::string& suite, std::string* cipher) {
  if (suite.find("CHACHA20-POLY1305") != std::string::npos) {
    *cipher = "ChaCha20-Poly1305";
    return ChaChaPolyDecrypt(bytes);
  }
  if (suite.find("AES-128-GCM") != std::string::npos) {
    *cipher = "AES-128-GCM";
    return GcmDecrypt(bytes, 128);
  }
  if (suite.find("AES-256-GCM") != std::string::npos) {
    *cipher = "AES-256-GCM";
    return GcmDecrypt(bytes, 256);
  }
  return -1;
}

double GcmDecrypt(int64_t bytes, unsigned keyBits) {
  constexpr size_t kRecord = 16384;
  std::vector<unsigned char> plain(kRecord, 0x5a), cipher(kRecord), out(kRecord);
  unsigned char key[32] = {1, 2, 3}, iv[12] = {4, 5, 6}, aad[13] = {7}, tag[16];
  mbedtls_gcm_context gcm;
  mbedtls_gcm_init(&gcm);
  mbedtls_gcm_setkey(&gcm, MBEDTLS_CIPHER_ID_AES, key, keyBits);
  mbedtls_gcm_crypt_and_tag(&gcm, MBEDTLS_GCM_ENCRYPT, kRecord, iv, sizeof iv, aad, sizeof aad, plain.data(),
                            cipher.data(), sizeof tag, tag);
  Clock::time_point start = Clock::now();
  for (int64_t done = 0; done < bytes; done += kRecord) {
    if (mbedtls_gcm_auth_decrypt(&gcm, kRecord, iv, sizeof iv, aad, sizeof aad, tag, sizeof tag, cipher.data(),
                                 out.data()) != 0) {
      std::exit(1);
    }
    benchmark::DoNotOptimize(out.data());
  }
  double seconds = Seconds(start);
  mbedtls_gcm_free(&gcm);
  return seconds;
}

double ChaChaPolyDecrypt(int64_t bytes) {
  constexpr size_t kRecord = 16384;
  std::vector<unsigned char> plain(kRecord, 0x5a), cipher(kRecord), out(kRecord);
  unsigned char key[32] = {1, 2, 3}, nonce[12] = {4, 5, 6}, aad[13] = {7}, tag[16];
  mbedtls_chachapoly_context context;
  mbedtls_chachapoly_init(&context);
  mbedtls_chachapoly_setkey(&context, key);
  mbedtls_chachapoly_encrypt_and_tag(&context, kRecord, nonce, aad, sizeof aad, plain.data(), cipher.data(), tag);
  Clock::time_point start = Clock::now();
  for (int64_t done = 0; done < bytes; done += kRecord) {
    if (mbedtls_chachapoly_auth_decrypt(&context, kRecord, nonce, aad, sizeof aad, tag, cipher.data(), out.data()) != 0) {
      std::exit(1);
    }
    benchmark::DoNotOptimize(out.data());
  }
  double seconds = Seconds(start);
  mbedtls_chachapoly_free(&context);
  return seconds;
}

}  // namespace

int main() {
  Setup setup;
  setup.http = PortFromEnvironment("CORVANE_TEST_HTTP_PORT");
  setup.https = PortFromEnvironment("CORVANE_TEST_HTTPS_PORT");
  setup.httpsAesGcm = PortFromEnvironment("CORVANE_TEST_AES_GCM_PORT");
  const char* ca = std::getenv("CORVANE_TEST_CA_DER");
  if (!setup.http || !setup.https || !setup.httpsAesGcm || !ca) {
    std::fprintf(stderr, "the test servers are not running; use bench/net_compare.sh\n");
    return 1;
  }
  std::ifstream file(ca, std::ios::binary);
  setup.caDer.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  setup.anchors.assign(TrustAnchors.begin(), TrustAnchors.end());
  setup.anchors.push_back({reinterpret_cast<const unsigned char*>(setup.caDer.data()),
                           static_cast<uint32_t>(setup.caDer.size())});

  std::printf("%d GETs of 4 KiB from nginx on loopback (best of %d)\n", kSmallRequests, kRounds);
  for (bool secure : {false, true}) {
    double kept = 1e9, fresh = 1e9;
    for (int round = 0; round < kRounds; ++round) {
      kept = std::min(kept, SmallGets(setup, secure, true));
      fresh = std::min(fresh, SmallGets(setup, secure, false));
    }
    std::printf("  %-5s kept-alive %7.0f req/s   new connection each %7.0f req/s   keep-alive is %.1fx faster\n",
                secure ? "TLS" : "plain", kSmallRequests / kept, kSmallRequests / fresh, fresh / kept);
  }

  int64_t bytes = 0;
  std::string suite;
  double ours = 1e9, curl = 1e9, cpu = 0;
  for (int round = 0; round < kRounds; ++round) {
    ours = std::min(ours, LargeGet(setup, setup.http, false, &bytes, &suite, &cpu));
    curl = std::min(curl, CurlGet(setup.http));
  }
  double mb = static_cast<double>(bytes) / 1e6;
  std::printf("one body of %.0f MB, plain HTTP (best of %d)\n", mb, kRounds);
  std::printf("  client %7.0f MB/s   curl -s -o /dev/null %7.0f MB/s   client/curl speed %.2f (goal >= 1)\n",
              mb / ours, mb / curl, curl / ours);

  for (int port : {setup.https, setup.httpsAesGcm}) {
    double tls = 1e9, tlsCpu = 1e9, ceiling = 1e9;
    std::string cipher;
    // Interleaved, so that both meet the same load from whatever else the machine runs.
    for (int round = 0; round < kRounds; ++round) {
      tls = std::min(tls, LargeGet(setup, port, true, &bytes, &suite, &cpu));
      tlsCpu = std::min(tlsCpu, cpu);
      ceiling = std::min(ceiling, CeilingDecrypt(bytes, suite, &cipher));
    }
    std::printf("the same body over TLS 1.2, %s (best of %d)\n", suite.c_str(), kRounds);
    if (ceiling < 0) {
      std::printf("  client %7.0f MB/s   (no ceiling measured for this suite)\n", mb / tls);
      continue;
    }
    std::printf("  client %7.0f MB/s   %s decryption alone %7.0f MB/s   client time / ceiling %.2f (goal <= 1.25)\n",
                mb / tls, cipher.c_str(), mb / ceiling, tls / ceiling);
    std::printf("  client processor time %.3f s   ceiling %.3f s   ratio %.2f\n", tlsCpu, ceiling, tlsCpu / ceiling);
    std::printf("  TLS bulk on one core %7.0f MB/s of client processor time (goal >= 1000)\n", mb / tlsCpu);
  }
  return 0;
}
