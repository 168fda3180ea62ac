#include "platform/socket_options.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace platform {

bool SendWithoutDelay(int socketDescriptor) {
  // mbedTLS stores the SOCKET handle in an int; Windows socket handles fit in 32 bits.
  BOOL on = TRUE;
  return setsockopt(static_cast<SOCKET>(socketDescriptor), IPPROTO_TCP, TCP_NODELAY,
                    reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

}  // namespace platform
