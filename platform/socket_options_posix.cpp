#include "platform/socket_options.h"

#include <cerrno>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace platform {

bool SendWithoutDelay(int socketDescriptor) {
  int on = 1;
  return setsockopt(socketDescriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

long SendSome(int socketDescriptor, const void* data, size_t length) {
  // MSG_NOSIGNAL: a write to a reset connection would otherwise raise SIGPIPE and end the process.
  ssize_t sent = send(socketDescriptor, data, length, MSG_NOSIGNAL);
  if (sent >= 0) return static_cast<long>(sent);
  return errno == EINTR ? 0 : -1;
}

bool SetReceiveTimeout(int socketDescriptor, uint32_t milliseconds) {
  timeval limit{};
  limit.tv_sec = static_cast<time_t>(milliseconds / 1000);
  limit.tv_usec = static_cast<suseconds_t>(milliseconds % 1000 * 1000);
  return setsockopt(socketDescriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0;
}

long ReceiveSome(int socketDescriptor, void* buffer, size_t capacity) {
  ssize_t got = recv(socketDescriptor, buffer, capacity, 0);
  if (got >= 0) return static_cast<long>(got);
  // A blocking socket whose receive time-out ran out answers as a non-blocking one with no data.
  if (errno == EAGAIN || errno == EWOULDBLOCK) return kReceiveTimedOut;
  if (errno == EINTR) return kReceiveInterrupted;
  if (errno == ECONNRESET || errno == EPIPE) return kReceiveReset;
  return kReceiveFailed;
}

}  // namespace platform
