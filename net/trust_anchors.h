// The only root certificates the launcher trusts, compiled into the program from net/anchors/
// (29 DER files, in the order of anchors.tsv, which lists each with its size and SHA-256
// fingerprint). At build time net/embed_anchors.cmake checks every file against its row and
// generates the table (build/*/generated/net/trust_anchors_data.cpp). Nothing is added at run
// time: there is no setting, file or variable for it, and nothing is read from the PC's
// certificate store or from disk. Only tests hand a connection another list (its constructor
// argument) to trust their own test authority.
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
