#include "support/cpu_features.h"

#include <cstdlib>

// CPUID is an instruction the compiler offers as an intrinsic, not a service of the system, so it
// is asked here rather than behind platform/.
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

CpuFeatures AskProcessor() {
  CpuFeatures found;
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return found;
  const bool ssse3 = (ecx & bit_SSSE3) != 0;
  const bool sse41 = (ecx & bit_SSE4_1) != 0;
  found.aes = (ecx & bit_AES) != 0;
  found.pclmul = (ecx & bit_PCLMUL) != 0 && ssse3;
  // Leaf 7 exists only when the highest leaf reaches it; __get_cpuid_count checks that.
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
    found.sha = (ebx & bit_SHA) != 0 && ssse3 && sse41;
  }
#endif
  return found;
}

}  // namespace

const CpuFeatures& ProcessorFeatures() {
  static const CpuFeatures features = AskProcessor();
  return features;
}

bool PortableCodeForced(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}
