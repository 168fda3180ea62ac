#include "platform/socket_options.h"

#include <climits>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace platform {

bool SendWithoutDelay(int socketDescriptor) {
  // mbedTLS stores the SOCKET handle in an int; Windows socket handles fit in 32 bits.
  BOOL on = TRUE;
  return setsockopt(static_cast<SOCKET>(socketDescriptor), IPPROTO_TCP, TCP_NODELAY,
                    reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

long SendSome(int socketDescriptor, const void* data, size_t length) {
  int chunk = length > INT_MAX ? INT_MAX : static_cast<int>(length);
  int sent = send(static_cast<SOCKET>(socketDescriptor), static_cast<const char*>(data), chunk, 0);
  if (sent != SOCKET_ERROR) return sent;
  return WSAGetLastError() == WSAEINTR ? 0 : -1;
}

}  // namespace platform
