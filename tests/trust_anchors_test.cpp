/*
 * Checks the root certificates built into the program against a separately written list and
 * against a real X.509 parser. The first test goes through TrustAnchors and kPublished side by
 * side, comparing size, digest and outer DER framing, so a changed, swapped or truncated root
 * shows up by its number. The second hands the same bytes to mbedTLS and looks at the parsed
 * fields. Adding, removing or reordering a root means changing both lists together.
 */
#include "net/trust_anchors.h"

#include <gtest/gtest.h>

#include <cstring>

#include <mbedtls/x509_crt.h>

#include "pipeline/sha256.h"

namespace {

// One expected root; the digest is lower-case hex, compared as text with what FinishHex returns.
// The array below is sized by kTrustAnchorCount: a surplus row does not compile, while a missing
// one would be left with length 0 and a null digest.
struct PublishedAnchor {
  uint32_t length;
  const char* sha256;
};

// The published list: DER size and SHA-256 fingerprint of every root, in the list's order.
constexpr PublishedAnchor kPublished[kTrustAnchorCount] = {
      {955, "3e9099b5015e8f486c00bcea9d111ee721faba355a89bcf1df69561e3dc6325c"},
      {959, "5c58468d55f58e497e743982d2b50010b6d165374acf83a7d4a32db768c4408e"},
      {526, "71cca5391f9e794b04802530b363e121da8a3043bb26662fea4dca7fc951a4bd"},
      {1506, "e793c9b02fd8aa13e21c31228accb08119643b749c898964b1746d46c3d4cbd2"},
      {969, "45140b3247eb9cc8c5b4f0d7b53091f73292089e6e5a63e2749dd3aca9198eda"},
      {664, "22a2c1f7bded704cc1e701b5f408c310880fe956b5de2a4a44f99c873a25a7c8"},
      {969, "7431e5f4c3c1ce4690774f0b61e05440883ba9a01ed00ba6abd7806ed3b118cf"},
      {1452, "c741f70f4b2a8d88bf2e71c14122ef53ef10eba0cfa5e64cfa20f418853073e0"},
      {1519, "2e7bf16cc22485a7bbe2aa8696750761b0ae39be3b2fe9d0cc6d4ef73491425c"},
      {579, "31ad6648f8104138c738f39ea4320133393e3a18cc02296ef97c2ac9ef6731d0"},
      {1415, "2cabeafe37d06ca22aba7391c0033d25982952c453647349763a3ab5ad6ccf69"},
      {1090, "43df5774b03e7fef5fe40d931a7bedf1bb2e6b42738c4e6d3841103d3aa7f339"},
      {1011, "568d6905a2c88708a4b3025190edcfedb1974a606a13c6e5290fcb2ae63edab5"},
      {653, "1793927a0614549789adce2f8f34f7f0b66d0f3ae3a3b84d21ec15dbba4fadc7"},
      {947, "4348a0e9444c78cb265e058d5e8944b4d84f9662bd26db257f8934a443c70161"},
      {1422, "7bb647a62aeeac88bf257aa522d01ffea395e0ab45c73f93f65654ec38f25a06"},
      {1500, "52f0e1c4e58ec629291b60317f074671b85d7ea80d5b07273463534b32b40234"},
      {889, "ebd41040e4bb3ec742c9e381d31ef2a41a48b6685c96e7cef3c1df6cd4331c99"},
      {993, "2ce1cb0bf9d2f9e102993fbe215152c3b2dd0cabde1c68e5319b839154dbb7f5"},
      {1505, "85666a562ee0be5ce925c1d8890a6f76a87ec16d4d7d5f29ea7419cf20123b69"},
      {657, "3417bb06cc6007da1b961c920b8ab4ce3fad820e4aa30b9acbc4a74ebdcebc65"},
      {1391, "96bcec06264976f37460779acf28c5a7cfe8a3c0aae11a8ffcee05c0bddf08c6"},
      {659, "4ff460d54b9c86dabfbcfc5712e0400d2bed3fbc4d4fbdaa86e06adcd2a9ad7a"},
      {1494, "b676f2eddae8775cd36cb0f63cd1d4603961f49e6265ba013a2f0307b6d0b804"},
      {867, "cbb522d7b7f127ad6a0113865bdf1cd4102e7d0759af635a7cf4720dc963c53b"},
      {1428, "552f7bdcf1a7af9e6ce672017f4f12abf77240c78e761ac203d1d9d20ac89988"},
      {914, "cb3ccbb76031e5e0138f8dd39a23f9de47ffc35e43c1144cea27d46a5ab1cb5f"},
      {1380, "5d56499be4d2e08bcfcad08a3e38723d50503bde706948e42f55603019e528ae"},
      {1471, "55926084ec963a64b96e2abe01ce0ba86a64fbfebcc7aab5afc155b37fd76066"},
};

TEST(TrustAnchors, HoldThePublishedRootsInOrder) {
  for (size_t i = 0; i < kTrustAnchorCount; ++i) {
    const TrustAnchor& anchor = TrustAnchors[i];
    EXPECT_EQ(anchor.length, kPublished[i].length) << "anchor " << i + 1;
    // A new hash for each root, so no digest carries over bytes of the one before.
    Sha256 hash;
    hash.Update(anchor.data, anchor.length);
    EXPECT_EQ(hash.FinishHex(), kPublished[i].sha256) << "anchor " << i + 1;
    // One DER sequence with a two-byte length: the stored length is exactly the outer sequence.
    ASSERT_GE(anchor.length, 4u);
    // 0x30 is the DER tag of a sequence, and 0x82 says that the length follows in two bytes, high
    // byte first.
    EXPECT_EQ(anchor.data[0], 0x30);
    EXPECT_EQ(anchor.data[1], 0x82);
    // The 4 is the tag, the length marker and the two length bytes. For the first root, 955 bytes,
    // the length bytes must read 0x03B7, which is 951, and 951 + 4 = 955. Bytes missing from the
    // end or added there break the sum.
    EXPECT_EQ(4u + (anchor.data[2] << 8 | anchor.data[3]), anchor.length) << "anchor " << i + 1;
  }
}

TEST(TrustAnchors, EveryOneParsesAsASelfSignedAuthority) {
  for (size_t i = 0; i < kTrustAnchorCount; ++i) {
    mbedtls_x509_crt crt;
    // Must come before the parse, so that the free at the end of the loop is valid even when
    // parsing fails. The checks between them are EXPECT and not ASSERT for the same reason: an
    // early return would skip the free.
    mbedtls_x509_crt_init(&crt);
    EXPECT_EQ(mbedtls_x509_crt_parse_der(&crt, TrustAnchors[i].data, TrustAnchors[i].length), 0) << "anchor " << i + 1;
    // mbedTLS stores the version counted from 1, so 3 here means an X.509 v3 certificate.
    EXPECT_EQ(crt.version, 3) << "anchor " << i + 1;
    // A root names itself as its issuer, so the two names are compared as raw DER bytes. The
    // lengths are compared first, which keeps memcmp inside both buffers.
    EXPECT_TRUE(crt.subject_raw.len == crt.issuer_raw.len &&
                std::memcmp(crt.subject_raw.p, crt.issuer_raw.p, crt.issuer_raw.len) == 0)
        << "anchor " << i + 1;
    mbedtls_x509_crt_free(&crt);
  }
}

}  // namespace
