// What the processor offers beyond the baseline instruction set, asked once per process. Code with
// a faster path for these instructions picks it at run time, so one executable serves old and new
// PCs alike.
#pragma once

struct CpuFeatures {
  bool sha = false;     // SHA-256 message and round instructions (with SSE4.1 and SSSE3 beside them)
  bool aes = false;     // AES rounds
  bool pclmul = false;  // carry-less multiply (with SSSE3 beside it), the other half of a fast AES-GCM
};

// Read from CPUID on the first call; all false on a processor that is not x86.
const CpuFeatures& ProcessorFeatures();

// True when the environment variable holds any value: the switch that makes a process take the
// portable code in place of the instructions (tests and benchmarks measure both roads). Callers
// read it once, so that every piece of work of the process takes the same road.
bool PortableCodeForced(const char* variable);
