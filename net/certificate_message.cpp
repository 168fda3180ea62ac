#include "net/certificate_message.h"

#include <cstring>

#include <mbedtls/x509_crt.h>

#include "net/messages.h"
#include "support/format.h"

std::string CertificateMessage(uint32_t flags) {
  char reasons[256] = {};
  // A negative result only says the reasons did not all fit; the buffer still holds those that
  // did, cut and terminated, and a cut reason tells the player more than none.
  mbedtls_x509_crt_verify_info(reasons, sizeof reasons, "", flags);
  return FormatText(net_messages::kCertificateInvalid, std::string_view(reasons, strnlen(reasons, sizeof reasons - 1)));
}
