// Options and sends on a connected socket that mbedTLS's socket layer opened (its descriptor, as
// mbedTLS keeps it).
#pragma once
#include <cstddef>

namespace platform {

// Sends small writes at once instead of holding them until the previous one is acknowledged.
// mbedTLS writes each TLS 1.2 handshake message on its own; with the usual coalescing, the peer's
// delayed acknowledgement stalls every handshake (40 ms on Linux, up to 200 ms on Windows).
// False when the system refused; the connection works either way, only slower.
bool SendWithoutDelay(int socketDescriptor);

// Sends what the system takes at once: the count sent (> 0), 0 when a signal interrupted the call
// before anything went (call again), -1 when the connection failed. A connection the peer reset
// is an ordinary failure here, never a signal that ends the process.
long SendSome(int socketDescriptor, const void* data, size_t length);

}  // namespace platform
