// The message for a server certificate that failed verification for reasons other than its dates.
#pragma once
#include <cstdint>
#include <string>

// The lead-in followed by mbedTLS's reasons for the verification flags, one line each, at most
// 255 bytes of them: when the reasons are longer, the first 255 bytes are kept.
std::string CertificateMessage(uint32_t flags);
