// The only root certificates the launcher trusts, compiled into the program from net/anchors/
// (DER, in the order of anchors.tsv). Nothing is read from the PC's certificate store or from disk.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

struct TrustAnchor {
  const unsigned char* data;
  uint32_t length;
};

constexpr size_t kTrustAnchorCount = 29;
extern const std::array<TrustAnchor, kTrustAnchorCount> TrustAnchors;
