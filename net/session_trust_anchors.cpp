// The only definition in this file: a program that defines SessionTrustAnchors itself never
// pulls this object from the library.
#include "net/trust_anchors.h"

const std::span<const TrustAnchor> SessionTrustAnchors = TrustAnchors;
