#include "platform/socket_options.h"

#include <cerrno>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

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

}  // namespace platform
