// The slowest transfer the client puts up with. A read time-out alone never ends a server (or a
// middlebox) that passes one byte just before every time-out; the floor does: while a connection
// waits for the server, from the TLS handshake to the last byte of a body, the bytes that reach
// the socket are counted over windows of windowMs, and a window that brought fewer than
// bytesPerSecond a second cuts the connection ("Se cortó la descarga"): by default less than
// 1 KiB a second over a minute. It is judged where the socket is read, because mbedTLS asks the
// socket again, each time with a fresh time-out, until a whole handshake message or record is
// there, so a check above it would never see a server that drips one. A handshake cut by the
// floor fails as one that timed out.
//
// The floor judges the player's link, not one connection: the connections that share a link (the
// download workers of one session) count their bytes together, so sixteen transfers sharing a
// slow but moving line are never cut for being one sixteenth of it each.
#pragma once
#include <atomic>
#include <cstdint>

constexpr uint32_t kSpeedFloorBytesPerSecond = 1024;
constexpr uint32_t kSpeedFloorWindowMs = 60000;

// Tests shorten the window; a window of 0 turns the floor off.
struct SpeedFloor {
  uint32_t bytesPerSecond = kSpeedFloorBytesPerSecond;
  uint32_t windowMs = kSpeedFloorWindowMs;
};

// The bytes received by every connection on one link, counted together.
struct LinkProgress {
  std::atomic<uint64_t> bytes{0};
};

// One connection's watch over the floor. Its windows are its own (each starts when the connection
// begins to wait for the server); the bytes it judges them by are the link's.
class PaceWatch {
 public:
  // link null: this connection is alone on its link.
  PaceWatch(SpeedFloor floor, LinkProgress* link) : floor_(floor), link_(link) {}
  PaceWatch(const PaceWatch&) = delete;
  PaceWatch& operator=(const PaceWatch&) = delete;

  // Starts a window now: the client begins to wait for the server.
  void Restart();
  // Counts bytes just received on this connection. False when a window has closed in which the
  // link brought less than the floor asks for.
  bool Received(uint64_t count);

 private:
  LinkProgress& Link() { return link_ ? *link_ : own_; }

  SpeedFloor floor_;
  LinkProgress* link_;
  LinkProgress own_;
  uint64_t windowStartMs_ = 0;
  uint64_t windowStartBytes_ = 0;
};
