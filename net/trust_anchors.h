// The only root certificates the launcher trusts, compiled into the program from net/anchors/
// (DER, in the order of anchors.tsv). Nothing is read from the PC's certificate store or from disk.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct TrustAnchor {
  const unsigned char* data;
  uint32_t length;
};

constexpr size_t kTrustAnchorCount = 29;
extern const std::array<TrustAnchor, kTrustAnchorCount> TrustAnchors;

// What the update sessions of this program trust: the compiled-in anchors. Defined alone in
// net/session_trust_anchors.cpp, so that a test launcher that also trusts the local servers'
// authority links its own definition instead; the shipped programs never carry one.
extern const std::span<const TrustAnchor> SessionTrustAnchors;
