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

bool SetReceiveTimeout(int socketDescriptor, uint32_t milliseconds) {
  // Windows takes the time-out as a DWORD of milliseconds, not as a timeval.
  DWORD limit = milliseconds;
  return setsockopt(static_cast<SOCKET>(socketDescriptor), SOL_SOCKET, SO_RCVTIMEO,
                    reinterpret_cast<const char*>(&limit), sizeof limit) == 0;
}

long ReceiveSome(int socketDescriptor, void* buffer, size_t capacity) {
  int chunk = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
  int got = recv(static_cast<SOCKET>(socketDescriptor), static_cast<char*>(buffer), chunk, 0);
  if (got != SOCKET_ERROR) return got;
  // After a time-out Windows leaves the connection in no defined state; the caller closes it.
  switch (WSAGetLastError()) {
    case WSAETIMEDOUT:
    case WSAEWOULDBLOCK: return kReceiveTimedOut;
    case WSAEINTR: return kReceiveInterrupted;
    case WSAECONNRESET:
    case WSAECONNABORTED: return kReceiveReset;
    default: return kReceiveFailed;
  }
}

}  // namespace platform
