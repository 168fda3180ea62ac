// Options and sends on a connected socket that mbedTLS's socket layer opened (its descriptor, as
// mbedTLS keeps it).
#pragma once
#include <cstddef>
#include <cstdint>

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

// What ReceiveSome hands back besides a count of bytes (> 0) or the peer's orderly end (0).
constexpr long kReceiveFailed = -1;
constexpr long kReceiveInterrupted = -2;  // a signal came first: call again
constexpr long kReceiveTimedOut = -3;     // nothing arrived within the socket's receive time-out
constexpr long kReceiveReset = -4;        // the peer reset the connection

// Makes every later receive on the socket wait at most this long for data (0: no limit), so that
// a receive needs no wait of its own before it: one system call per read instead of two. False
// when the system refused; the caller then waits before each read itself.
bool SetReceiveTimeout(int socketDescriptor, uint32_t milliseconds);

// Receives what has arrived, waiting for the first byte no longer than the receive time-out.
long ReceiveSome(int socketDescriptor, void* buffer, size_t capacity);

}  // namespace platform
