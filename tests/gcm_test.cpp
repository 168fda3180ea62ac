#include "net/gcm.h"

#include <gtest/gtest.h>

#include <mbedtls/aes.h>
#include <mbedtls/cipher.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes FromHex(const char* text) {
  Bytes bytes;
  for (size_t i = 0; text[i] != '\0' && text[i + 1] != '\0'; i += 2) {
    bytes.push_back(static_cast<unsigned char>(std::stoi(std::string(text + i, 2), nullptr, 16)));
  }
  return bytes;
}

// Bytes that differ from one position to the next and from one call to the next.
Bytes Pattern(size_t length, unsigned seed) {
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>((i * 131 + seed * 29 + (i >> 8)) & 0xff);
  return bytes;
}

// One GCM context on the code asked for, freed at the end.
class Gcm {
 public:
  explicit Gcm(GcmEngine engine) { GcmInitWithEngine(&context_, engine); }
  ~Gcm() { mbedtls_gcm_free(&context_); }
  Gcm(const Gcm&) = delete;
  Gcm& operator=(const Gcm&) = delete;
  mbedtls_gcm_context* operator->() { return &context_; }
  mbedtls_gcm_context* get() { return &context_; }

  int SetKey(const Bytes& key, mbedtls_cipher_id_t cipher = MBEDTLS_CIPHER_ID_AES) {
    return mbedtls_gcm_setkey(&context_, cipher, key.data(), static_cast<unsigned>(key.size() * 8));
  }

 private:
  mbedtls_gcm_context context_;
};

// A message sealed in one call: the text encrypted and its tag.
struct Sealed {
  Bytes text;
  Bytes tag;
};

Sealed Seal(Gcm& gcm, const Bytes& iv, const Bytes& aad, const Bytes& plain, size_t tagLength = 16) {
  Sealed sealed{Bytes(plain.size()), Bytes(tagLength)};
  EXPECT_EQ(mbedtls_gcm_crypt_and_tag(gcm.get(), MBEDTLS_GCM_ENCRYPT, plain.size(), iv.data(), iv.size(), aad.data(),
                                      aad.size(), plain.data(), sealed.text.data(), tagLength, sealed.tag.data()),
            0);
  return sealed;
}

// Opens `record` with its tag, in place as the TLS layer opens its records: it must give `plain`
// back, or, without one, be refused and leave zeros where the record was.
void ExpectOpened(Gcm& gcm, const Bytes& iv, const Bytes& aad, const Bytes& tag, Bytes record, const Bytes* plain) {
  int rc = mbedtls_gcm_auth_decrypt(gcm.get(), record.size(), iv.data(), iv.size(), aad.data(), aad.size(), tag.data(),
                                    tag.size(), record.data(), record.data());
  if (plain != nullptr) {
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(record, *plain);
  } else {
    EXPECT_EQ(rc, MBEDTLS_ERR_GCM_AUTH_FAILED);
    EXPECT_EQ(record, Bytes(record.size(), 0));
  }
}

// Every case runs on both codes: mbedTLS's portable one and the processor's instructions.
class GcmOnEachEngine : public testing::TestWithParam<GcmEngine> {
 protected:
  void SetUp() override {
    if (GetParam() == GcmEngine::Instructions && !ProcessorHasGcmInstructions()) {
      GTEST_SKIP() << "this processor has no AES and carry-less multiply instructions";
    }
  }
};

std::string Name(const testing::TestParamInfo<GcmEngine>& info) {
  return info.param == GcmEngine::Portable ? "Portable" : "Instructions";
}

INSTANTIATE_TEST_SUITE_P(Gcm, GcmOnEachEngine, testing::Values(GcmEngine::Portable, GcmEngine::Instructions), Name);

struct Vector {
  const char* source;
  mbedtls_cipher_id_t cipher;
  const char* key;
  const char* iv;
  const char* aad;
  const char* plain;
  const char* cipherText;
  const char* tag;
  bool authentic;  // false: the tag was forged, and decryption must refuse the message
};

// Published vectors: the test cases of McGrew and Viega's paper that defined GCM, for the three key
// sizes, with IVs of 12, 8 and 60 bytes and data and text that end inside a block; NIST's CAVP
// validation vectors, as mbedTLS's test suite carries them, with 16-byte IVs, eight whole blocks of
// data and of text, tags of 4 to 16 bytes and forged tags; and one Camellia vector of the
// Camellia-GCM draft, which always takes mbedTLS's own code.
const Vector kVectors[] = {
    {"test case 1: AES-128, IV 12, data 0, text 0", MBEDTLS_CIPHER_ID_AES,
     "00000000000000000000000000000000",
     "000000000000000000000000",
     "",
     "",
     "",
     "58e2fccefa7e3061367f1d57a4e7455a", true},
    {"test case 2: AES-128, IV 12, data 0, text 16", MBEDTLS_CIPHER_ID_AES,
     "00000000000000000000000000000000",
     "000000000000000000000000",
     "",
     "00000000000000000000000000000000",
     "0388dace60b6a392f328c2b971b2fe78",
     "ab6e47d42cec13bdf53a67b21257bddf", true},
    {"test case 3: AES-128, IV 12, data 0, text 64", MBEDTLS_CIPHER_ID_AES,
     "feffe9928665731c6d6a8f9467308308",
     "cafebabefacedbaddecaf888",
     "",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e24"
         "49a6b525b16aedf5aa0de657ba637b391aafd255",
     "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b25466931c7d8f6a5a"
         "ac84aa051ba30b396a0aac973d58e091473f5985",
     "4d5c2af327cd64a62cf35abd2ba6fab4", true},
    {"test case 4: AES-128, IV 12, data 20, text 60", MBEDTLS_CIPHER_ID_AES,
     "feffe9928665731c6d6a8f9467308308",
     "cafebabefacedbaddecaf888",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e24"
         "49a6b525b16aedf5aa0de657ba637b39",
     "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b25466931c7d8f6a5a"
         "ac84aa051ba30b396a0aac973d58e091",
     "5bc94fbc3221a5db94fae95ae7121a47", true},
    {"test case 5: AES-128, IV 8, data 20, text 60", MBEDTLS_CIPHER_ID_AES,
     "feffe9928665731c6d6a8f9467308308",
     "cafebabefacedbad",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e24"
         "49a6b525b16aedf5aa0de657ba637b39",
     "61353b4c2806934a777ff51fa22a4755699b2a714fcdc6f83766e5f97b6c742373806900e49f24b22b097544"
         "d4896b424989b5e1ebac0f07c23f4598",
     "3612d2e79e3b0785561be14aaca2fccb", true},
    {"test case 6: AES-128, IV 60, data 20, text 60", MBEDTLS_CIPHER_ID_AES,
     "feffe9928665731c6d6a8f9467308308",
     "9313225df88406e555909c5aff5269aa6a7a9538534f7da1e4c303d2a318a728c3c0c95156809539fcf0e242"
         "9a6b525416aedbf5a0de6a57a637b39b",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e24"
         "49a6b525b16aedf5aa0de657ba637b39",
     "8ce24998625615b603a033aca13fb894be9112a5c3a211a8ba262a3cca7e2ca701e4a9a4fba43c90ccdcb281"
         "d48c7c6fd62875d2aca417034c34aee5",
     "619cc5aefffe0bfa462af43c1699d050", true},
    {"test case 7: AES-192, IV 12, data 0, text 0", MBEDTLS_CIPHER_ID_AES,
     "000000000000000000000000000000000000000000000000",
     "000000000000000000000000",
     "",
     "",
     "",
     "cd33b28ac773f74ba00ed1f312572435", true},
    {"test case 8: AES-192, IV 12, data 0, text 16", MBEDTLS_CIPHER_ID_AES,
     "000000000000000000000000000000000000000000000000",
     "000000000000000000000000",
     "",
     "00000000000000000000000000000000",
     "98e7247c07f0fe411c267e4384b0f600",
     "2ff58d80033927ab8ef4d4587514f0fb", true},
    {"test case 9: AES-192, IV 12, data 0, text 64", MBEDTLS_CIPHER_ID_AES,
     "feffe9928665731c6d6a8f9467308308feffe9928665731c",
     "cafebabefacedbaddecaf888",
     "",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e24"
         "49a6b525b16aedf5aa0de657ba637b391aafd255",
     "3980ca0b3c00e841eb06fac4872a2757859e1ceaa6efd984628593b40ca1e19c7d773d00c144c525ac619d18"
         "c84a3f4718e2448b2fe324d9ccda2710acade256",
     "9924a7c8587336bfb118024db8674a14", true},
    {"test case 10: AES-192, IV 12, data 20, text 60", MBEDTLS_CIPHER_ID_AES,
     "feffe9928665731c6d6a8f9467308308feffe9928665731c",
     "cafebabefacedbaddecaf888",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e24"
         "49a6b525b16aedf5aa0de657ba637b39",
     "3980ca0b3c00e841eb06fac4872a2757859e1ceaa6efd984628593b40ca1e19c7d773d00c144c525ac619d18"
         "c84a3f4718e2448b2fe324d9ccda2710",
     "2519498e80f1478f37ba55bd6d27618c", true},
    {"test case 11: AES-192, IV 8, data 20, text 60", MBEDTLS_CIPHER_ID_AES,
     "feffe9928665731c6d6a8f9467308308feffe9928665731c",
     "cafebabefacedbad",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e24"
         "49a6b525b16aedf5aa0de657ba637b39",
     "0f10f599ae14a154ed24b36e25324db8c566632ef2bbb34f8347280fc4507057fddc29df9a471f75c66541d4"
         "d4dad1c9e93a19a58e8b473fa0f062f7",
     "65dcc57fcf623a24094fcca40d3533f8", true},
    {"test case 12: AES-192, IV 60, data 20, text 60", MBEDTLS_CIPHER_ID_AES,
     "feffe9928665731c6d6a8f9467308308feffe9928665731c",
     "9313225df88406e555909c5aff5269aa6a7a9538534f7da1e4c303d2a318a728c3c0c95156809539fcf0e242"
         "9a6b525416aedbf5a0de6a57a637b39b",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e24"
         "49a6b525b16aedf5aa0de657ba637b39",
     "d27e88681ce3243c4830165a8fdcf9ff1de9a1d8e6b447ef6ef7b79828666e4581e79012af34ddd9e2f03758"
         "9b292db3e67c036745fa22e7e9b7373b",
     "dcf566ff291c25bbb8568fc3d376a6d9", true},
    {"test case 13: AES-256, IV 12, data 0, text 0", MBEDTLS_CIPHER_ID_AES,
     "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000",
     "",
     "",
     "",
     "530f8afbc74536b9a963b4f1c4cb738b", true},
    {"test case 14: AES-256, IV 12, data 0, text 16", MBEDTLS_CIPHER_ID_AES,
     "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000",
     "",
     "00000000000000000000000000000000",
     "cea7403d4d606b6e074ec5d3baf39d18",
     "d0d1c8a799996bf0265b98b5d48ab919", true},
    {"test case 15: AES-256, IV 12, data 0, text 64", MBEDTLS_CIPHER_ID_AES,
     "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
     "cafebabefacedbaddecaf888",
     "",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e24"
         "49a6b525b16aedf5aa0de657ba637b391aafd255",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b10"
         "56828838c5f61e6393ba7a0abcc9f662898015ad",
     "b094dac5d93471bdec1a502270e3cc6c", true},
    {"test case 16: AES-256, IV 12, data 20, text 60", MBEDTLS_CIPHER_ID_AES,
     "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
     "cafebabefacedbaddecaf888",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e24"
         "49a6b525b16aedf5aa0de657ba637b39",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b10"
         "56828838c5f61e6393ba7a0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b", true},
    {"test case 17: AES-256, IV 8, data 20, text 60", MBEDTLS_CIPHER_ID_AES,
     "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
     "cafebabefacedbad",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e24"
         "49a6b525b16aedf5aa0de657ba637b39",
     "c3762df1ca787d32ae47c13bf19844cbaf1ae14d0b976afac52ff7d79bba9de0feb582d33934a4f0954cc236"
         "3bc73f7862ac430e64abe499f47c9b1f",
     "3a337dbf46a792c45e454913fe2ea8f2", true},
    {"test case 18: AES-256, IV 60, data 20, text 60", MBEDTLS_CIPHER_ID_AES,
     "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
     "9313225df88406e555909c5aff5269aa6a7a9538534f7da1e4c303d2a318a728c3c0c95156809539fcf0e242"
         "9a6b525416aedbf5a0de6a57a637b39b",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e24"
         "49a6b525b16aedf5aa0de657ba637b39",
     "5a8def2f0c9e53f1f75d7853659e2a20eeb2b22aafde6419a058ab4f6f746bf40fc0c3b780f244452da3ebf1"
         "c5d82cdea2418997200ef82e44ae7e3f",
     "a44a8266ee1c8eb0c8b5d4cf5ae9f19a", true},
    {"CAVP: AES-128, IV 16, data 0, text 0, tag 16", MBEDTLS_CIPHER_ID_AES,
     "1014f74310d1718d1cc8f65f033aaf83",
     "6bb54c9fd83c12f5ba76cc83f7650d2c",
     "",
     "",
     "",
     "0b6b57db309eff920c8133b8691e0cac", true},
    {"CAVP: AES-128, IV 16, data 128, text 0, tag 12", MBEDTLS_CIPHER_ID_AES,
     "83f7631c4d4c466c9246cbc48e2dde6f",
     "f5d6c8c252cb687a931c38f58f74943c",
     "1f35e94a35d0f424bf690a15038126a41502593612efe6333cf94ea0565ca6acdefae8d74dae62df95e9261c"
         "6596c3397220e044c5b08cf39cccb27315d9b795da321204910274a93436bc0573fdba04ae6bb14c6ca955cf"
         "8b9e193a12e05796d7f4b397507614dabc457f1cd3ce19e439b6e62703f2189372938b29b7a542b9",
     "",
     "",
     "bb85dbd858ab7b752da7e53c", true},
    {"CAVP: AES-128, IV 16, data 0, text 128, tag 14", MBEDTLS_CIPHER_ID_AES,
     "47c807cd1cf181040a4e3b1d94659db8",
     "9963a3fb156beacd6dd88c15e83929df",
     "",
     "c4a52c1f1f0d32c21fb85fba21d1b358b332efa066c7893c566b2e859efdde99fc67bb6167cdb0485a8ed53d"
         "d1068d90bc990f360b044039791be6048ba0ee4ce1090c9fce602af59d69069f5bff8b6219aaaed5a9b1bfc8"
         "c5b7250c5a6cfe86586fa8064124d551da38d429a17696eb1a7a0341c363f010eafd26683eecdf82",
     "e784ab006de8a52de1d04bc2c680d847c5decdd777cb2475ad4ab1dc529882d9e51cff5451b14ea5ff9a9bab"
         "5c5474e8a331d79564acdb2ac8159e0f46e9019bf80650c481fdaf1680cadcb8c5de9f924760b376ce5736cc"
         "4970cb8715b5999f577436283a4c21469306840af36d1e069616157d1b9ce75de3adb13d201cdf1b",
     "51e8ce23f415a39be5991a7a925b", true},
    {"CAVP: AES-128, IV 16, data 0, text 128, tag 8", MBEDTLS_CIPHER_ID_AES,
     "bac83044f9d8fefcd24766644317c533",
     "1307cd0e6f9ba5570e9781fca9a4f577",
     "",
     "a72daba9de96bc03b5cd7449c2e97c858385475127b9614e37c197225d5789535b69f9123993c89a4815c1b4"
         "393bfe23754ddc6c01fc44cd2009b5f886988dc70a8cebb12664fa4a692db89acb91de6a9eda48542b044591"
         "49f59537e703e3e89f6d683ebb797fce3874c819d08676d926bf2da2f83a22449b89e204b5ece58a",
     "479cdb5f65b9baff52a96c75790e3b7e239125f94525068cd1d73a1b8475080f33451ec83789d7189f5ad6a9"
         "130e7aa4df10d71ecabb5ccd980d84d0fbfb342506edcf7298ccb310c0e297dd443ded77cf1d96fc49055534"
         "439f1af583217a5de36e4df036a3b640d0212658399b629193080d38aff0d4e8aecd6c8d8f48b44f",
     "ca192f8153aa5fb7", true},
    {"CAVP: AES-128, IV 16, data 128, text 128, tag 16", MBEDTLS_CIPHER_ID_AES,
     "839664bb6c352e64714254e4d590fb28",
     "5482db71d85039076a541aaba287e7f7",
     "4d75a10ff29414c74d945da046ed45dc02783da28c1ee58b59cbc6f953dd09788b6d513f7366be523e6c2d87"
         "7c36795942690ce9543050f7ab6f6f647d262360994f7f892e9f59941a8d440619fda8aa20350be14c13d792"
         "4c0451c1489da9a0cafd759c3798776245170ad88dbceb3cacde6ba122b656601ccb726e99d54115",
     "752c7e877663d10f90e5c96cce2686f4aa846a12272a0aba399e860f2838827c7c718365e704084fbe1e68ad"
         "b27ad18e993c800da2e05bcaf44b651944bde766e7b3ac22f068b525dd0b80b490b3498d7b7199f60faf69fe"
         "e338087f7a752fb52147034de8922a3ed73b512d9c741f7bac1206e9b0871a970271f50688038ab7",
     "c7ee1c32f8bc0181b53ce57f116e863481db6f21666ba3fa19bd99ce83eee2d573388a0459dfede92e701982"
         "a9cc93d697f313062dbea9866526f1d720a128ab97452a35f458637116f7d9294ffc76079539061dfeff9642"
         "a049db53d89f2480a6d74a05ff25d46d7048cc16d43f7888b5aff9957b5dc828973afccff63bd42a",
     "63c8aa731a60076725cd5f9973eeadb5", true},
    {"CAVP: AES-128, IV 16, data 128, text 128, tag 15", MBEDTLS_CIPHER_ID_AES,
     "1fc9bcc5aee350f1ef160346b642cc20",
     "910a81a5211ce0f542f1183c08ba96a7",
     "2dcf7492c4539d6abc3d259ba5970033ebc2e7ddfa1af8be11f81b459d7477f310be2171290bec2f2ae2cc51"
         "266f46e98c878dd2444afefdbdb73a417518f5fd4c116547bf442fa9a8cb2300c5ff563117b2641dcd650180"
         "81e62a7ce5c4d822563824e5eafea90cbceee788ed44e6c4f23fe8926603a15adfdb556f11a0be9a",
     "e0fb08cf7dc901bf698385a38e1a81acd4118f083e52aa52e1ded16ab1e840cc49fa1ead3292ce21096cc75c"
         "89dc3701102b0982fd3a6bfa55a7799e579aa7336edf365574a904bad924ec080b093a604994db4dcd8323d7"
         "d39c3c35750b0741b170481539d22551871d6a0e2ea17e4bebe8ce19ec3bc3bf4f6edae9cd7ab123",
     "514d27f8413d7ed59d96c14e7e74b9f3d4518486876c469b369f8c5734145f4aa52506c8f832d4811e5f981c"
         "aadedcf09875033c5b28a00f35605d773c7f9e1af7f0c795e3df1fa9b5a524f1f753836c1e2dc9edf1602d37"
         "ac120f3d8a5c093a5285dbe93957643a65f22995a2782bb455d23318f01bd18ae0d0813b01d233e5",
     "feb7a25a68b5f68000cf6245056a1f", true},
    {"CAVP: AES-128, IV 16, data 128, text 128, tag 13", MBEDTLS_CIPHER_ID_AES,
     "fe96eab10ff48c7942025422583d0377",
     "97ce3f848276783599c6875de324361e",
     "127628b6dcbce6fc8a8ef60798eb67b2088415635119697d20bb878c24d9c6f9c29e148521cb5e0feff892c7"
         "855d4f1c0bfb32ad33420976714dce87a0bbc18e4378bd1ef35197d0ca73051148f1199010f63caf122df5f7"
         "1ad8d9c71df3eb2fbe3b2529d0ba657570358d3776f687bdb9c96d5e0e9e00c4b42d5d7a268d6a08",
     "194c8bbbfae4a671386b8cd38f390f46f9df6b8661b470c310921a1c858a938045834bb10380037fbf5f5e00"
         "688554537be0fcafe8270b9b59068fa056ab1268fc166c2d729243a06650a171c929c7845c85330c04568d62"
         "977eedf3b1ba9dca13bdb8f9522817c8cb99e635e37465ec1c9f6f148d51437aa9f994a62e1bd013",
     "12495120056ca3cac70d583603a476821bac6c57c9733b81cfb83538dc9e850f8bdf46065069591c23ebcbc6"
         "d1e2523375fb7efc80c09507fa25477ed07cee54fc4eb90168b3ef988f651fc40652474a644b1b311decf899"
         "660aef2347bb081af48950f06ebf799911e37120de94c55c20e5f0a77119be06e2b6e557f872fa0f",
     "6bac793bdc2190a195122c9854", true},
    {"CAVP: AES-128, IV 16, data 128, text 128, tag 4", MBEDTLS_CIPHER_ID_AES,
     "2f54229167862034ef6c5ff4a1246697",
     "8168ef8ef278c832fc0ec846bc9f62e9",
     "abb9ed24137915265bddbd4b63f1d02efa2a99c8c373f19077c7e1c389feae36a7af42c661b0adc5dc8e4b55"
         "20d334e8e0e112d42c2977fa23485c0a85aef83f1e52d6749bd29cbebe14aea6ee1c1098aa96c6360b019289"
         "4bb2001c7c0fed7f00bb84953c23bfdda00818d1568fb94c1bd971982d6c01c12a35ef7af34f947f",
     "af2c89d3600329779abfbcf5be8bb83c357d4d2435fc8f4c413b956b898d22a8a889db9e2ff5e7229d749557"
         "6989695a0b52d796f9a23e9570b7caec6b46059749c29a293d31a6224baaf73711bc0e4a587abe9d0379adec"
         "6de04ce444676dfd8672e6660cfc79d7ee2e7625ce57dd4681bad66aa29bea2baf936122c3db17e7",
     "cd6dede25433fd3da6137001219b57aa54bdf6039a5a8d66138171b006194fe3e13d484e5cf57a1acdaa8e76"
         "f001df7bf41cbed2c5561a37a32113fa116d0918167c29dd9e7d46f7c18d9db33d7f1bc33ac21d159ddec57a"
         "2e158f0c0993c16dbf50582371100a8d7c55cd47c03473c5770ad562240f754c99d95ec593dca284",
     "4ab63349", true},
    {"CAVP: AES-128, IV 16, data 0, text 0, tag 4, forged", MBEDTLS_CIPHER_ID_AES,
     "b5fc7af605721a9cfe61c1ee6a4b3e22",
     "6b757d4055823d1035d01077666037d6",
     "",
     "",
     "",
     "e8c09ddd", false},
    {"CAVP: AES-128, IV 16, data 128, text 128, tag 16, forged", MBEDTLS_CIPHER_ID_AES,
     "45cc35311eedf0ba093bf901931a7036",
     "fed5084de3c348f5a0adf4c2fd4e848a",
     "6e210914e4aed188d576f5ad7fc7e4cf7dd8d82f34ea3bcbdb7267cfd9045f806978dbff3460c4e8ff8c4edb"
         "6ad2edba405a8d915729d89aab2116b36a70b54f5920a97f5a571977e0329eda6c696749be940eabfc6d8b0b"
         "bd6fbdb87657b3a7695da9f5d3a7384257f20e0becd8512d3705cc246ee6ca1e610921cf92603d79",
     "",
     "5dc8d7525eaad035c19714ae1b1e538cb66a4089027245351e0ad9297410fb3a0c1155407c10a8bb95a9ca62"
         "4a9c9925dac003ee78926c6e90ff4ccdba10e8a78bda1c4478162a0e302de5ff05fb0f94c89c3c7429fb9482"
         "8bdcd97d21333c2ee72963ee6f056ce272b8bab007e653a42b01d1d2041ba627f169c8c0d32e6dae",
     "266a895fc21da5176b44b446d7d1921d", false},
    {"CAVP: AES-192, IV 16, data 0, text 0, tag 16", MBEDTLS_CIPHER_ID_AES,
     "f8022b8988383d5cfd7d9e0e208146e7868d3d714fe85744",
     "5fccd8cb551cfc9c20998da4cb981d49",
     "",
     "",
     "",
     "1b5c6c9a28f5edfa4cf99176b0f14077", true},
    {"CAVP: AES-192, IV 16, data 128, text 0, tag 12", MBEDTLS_CIPHER_ID_AES,
     "bd02ff8cb540ba572af3431597bdf3f23e61665f96a19b4f",
     "7198af3f594a4f0597f45fb592edef50",
     "ef06de48bd34f362fdb425c6e35e37d0dfa1ea874df7d201b6a1c25b736c96e3cc8ed0915807fb7ed759482c"
         "a701d28c08cbf955be244bf887df37394d1ca4d2e7eace0dc61c807b714f3161f9d7f554c9f87ad674849c13"
         "6108cfd8f777997656489d3e993aad4a51b68616083876832b3085a5f8f154b83ea44702c70f2980",
     "",
     "",
     "43298281cd27a36e5cbac4b9", true},
    {"CAVP: AES-192, IV 16, data 0, text 128, tag 14", MBEDTLS_CIPHER_ID_AES,
     "dc2c5a020d3ea731362c29d559cb14aa4f8e3f6a554a5fee",
     "bd4d45d970085e0b2bfc9477f5cd0244",
     "",
     "8cf098cb6ad79e0f0eb4ca888da004dfe6431b5982bf1490c5f2d1486c288b5d50ea0a5a63cf9d097a713486"
         "32391b4bf962bf464419c2c971e76c03eedd09d069a070c86837e16a2c39a2cb8de3e2d3f274e03998a874fa"
         "98de0933b0856e076e7f575f351d7ecd024753781f51ef600405b304e37f326846b84692448d3f2f",
     "d44a4fd303e657670632da8dddb6a117f3e35d8afce245e7e6576711c663f36806b813ba6421ef9788681d97"
         "17a36d3eff4ae1789c242f686d8cf4ae81165191220e338bf204744c9fc70560683ec07c212846d257d924d5"
         "fc43a3d4297ac54428a32c8bb9d5137e0f4aaa42df8dec37793f3965ca658f22c866e259c80bcc59",
     "9c1d6c70e1457a8d67f81cb3dc8e", true},
    {"CAVP: AES-192, IV 16, data 0, text 128, tag 8", MBEDTLS_CIPHER_ID_AES,
     "4c23ed64375d42c3a402fdadd143336d2f6babf4d4ebc176",
     "daa6f68b3ce298310bcc2a7e0b2f9fec",
     "",
     "5541a219108ce3ce593cca8c6aa6504c84983a98851bf8610d71f79a38bdc21d5219266ad56e10ccba4898ea"
         "969815ed0d6df75312d657631e1e22e46f727a499696399a0955d94942a641383cadebc5328da2ac75bf0db7"
         "09000ba3277581e1318cb5825ba112df3ea9c453ad04d03eb29d1715412cc03dbce6c8e380b36167",
     "2a4e04101d4c822eba024dcea27d67eca7ba7f0ea6d5290ced9376049ae085ccae3ecb624c03eb5b2808982c"
         "88f0a5c4363a7271610b674317bbdf1538776f1fa2454c249a1b0d6c3e64bd4a356ac2aa2fd601a83d4fa762"
         "91f3ef1a9bfc858cc0aea10cff34ab9eb55411efec2a82a90af3fc80f3d8e2b56181630230890acc",
     "d408209fabf82a35", true},
    {"CAVP: AES-192, IV 16, data 128, text 128, tag 16", MBEDTLS_CIPHER_ID_AES,
     "263451f187b6dcab9d8dc4364217a483dd80c1d75f24fcea",
     "6c4552b3a03152aa464e88fd5b14356d",
     "435453a304fcd3c4bd6ab90d6ed8c54e6d21f75b9e56c9d48030499b04f6754cff628c4c9216f7d8a0abed5b"
         "8b7ca128c099a7deab74ecfe2c4a494b30d74833f837d254aa00d75aa963ce9c041f1916eb63d673a4af3f88"
         "817c65d4c86f5a3c28a67de2aaf75f08d1b628af333e518a7e99d980571db608407d3f447563f2df",
     "5e236c282eb4646fbd16a95eff2b27873f625a7e919237d75989a8a112ea80ce8db0b4aeaf5da59c3b22649d"
         "abb584284ab9673ba7edef59043eb8e99763643941a4788e7cf11bad63e13c9ef08644044b76beef68928dac"
         "22975481da4afc723b3ab3b498189542cbdffbc3f467d190cd02e9b36b6981122aa80cfa3aa3561f",
     "12dea5ea9b54957c689c7c9c6a711e2880645109a4057fafe3b32727a60ee1e24f8450310d6b8402c26b307b"
         "b0bf3cb7c6407270d95590efb938e6d77359666b11a7a3833a7122697e959645d8e9d835e0bd39bdc3039711"
         "5b4c348ea825c850c1e54a60a2522a6321e4b99fa2ad9215205628c595b07c6ffed939c779d23ab2",
     "585677e0f37ae13d886c38202c3860b7", true},
    {"CAVP: AES-192, IV 16, data 128, text 128, tag 15", MBEDTLS_CIPHER_ID_AES,
     "f6c3037a59e98a9a81094d65ca52752ad92f93bcfa671821",
     "43b4f15bbe525913a31a9adf23d1971e",
     "60826c97f0a99b88e7aeab774a3f2278f9d35b6c1a5fce49d9389a421543c99f68797224535dca4d70403133"
         "40da73982220040a063b045843a14f5d38763f95bdd26ef818f6e5171c8d5b47f183589afd6acd36e59b9946"
         "c1edf038ae285f500171e9850603cda36043c29860e75bfe03c21e0ef11a9aecc5d5c51bb2201d29",
     "26647f8f4092f80fc19f81f029c354c582b582516e8e27e97d50866e8ff755f50a8ae6422f4e996f0cf50826"
         "a68c007a5b16fd59002d368ed3285bbd04f8f9a5a524243cb8d5b3ffa184ba7384771bfc508f2e93abd2a1e7"
         "170d694d35cc0ff7f247e84ca8889efc820c3f6d9cd40afd56c5799972d7556c91cde50ac808652c",
     "e58df99cce5b2548cf39684df6a26b8f9b7969168ff21c410bc40b763842ab3b30cbb3c82e0b420c8100da61"
         "c9037a9f112db9563a3d069cdf2997e7f4dbb0b5d79b56f0e985cd8cb70355366f7afd211bd9909c48b142c6"
         "556326062d27f7f82d76b83c433f00f1716ebc95038cb57c550b5810b77788c8bf1e686a8a14b610",
     "ba6aa6d68a560642c266bf4469eaac", true},
    {"CAVP: AES-192, IV 16, data 128, text 128, tag 13", MBEDTLS_CIPHER_ID_AES,
     "75737e01a95c2ad9c860e72a57da646e01c2286a14dfec75",
     "1060d78543be384e7a9dc32a06bcd524",
     "528a6c34c3cb3aba402b856dd7c9677d0d88821686edd86287e7484b72248f949bbdfb640df27e3d1d6b6dc1"
         "293ea6c84be72c85e5ff497f5da74d796a21f2513385a177f29f2154b2362d5ac83c3897f368d06513333f29"
         "95b701fb3e5aabac559f6018fffd02cd6b65eba9cdc629067f15d1ae431d6a22811508cd913009f8",
     "fa749799afcf2242a6000c4fe1e0628db53933dde99d672e3c7b24b0cd6533b8002bb7aa8633322f4ee2e343"
         "db3a0067ad44edaa398cd90ebdb50c732e8bf95aceb4aaa4dfd1eaca617c30c30c1a18761a6d24c2de0790f5"
         "4f73e0802eb82ffc0124517ddafe8336f4ec6197219346deef4ce930e8ae20117e6ebe49a2582346",
     "7e8774cb73468ad9647f6946aea30e9468fac3850b5ff173c7b346891ecda32a78b58df8d835328615f36a12"
         "c18370f3abcf021ed723830b08627767272f769a2105e4786451db0512027ce0e3f770fbb0ee0e1850a5fc47"
         "9df4ad5ceff4fa3b2b9124c330c2e79d770e6f5e89acdc8d0ca9c758980dfefaaac41aaf6d472f8a",
     "6bc6632bb5b3296ede9e1c5fcd", true},
    {"CAVP: AES-192, IV 16, data 128, text 128, tag 4", MBEDTLS_CIPHER_ID_AES,
     "d3180703e1ec93b20d1ac4d64e85d5461d75f783bcd2f4fa",
     "916d72d515d3247ba48828d4113bda3b",
     "1002513035cb1d7e8b2710ff8c93cec55e2e2c2b56000d4c1182b5286736acd2d6f2fc9b82f71156dba6f774"
         "63805627e4bc38c96e091ecd945df7e996e7fc3bbfdae3d85ef1337fbce960fd1d60d06962a1669e9e8d20be"
         "151f6323cb38ef68ab5e838f02a0f379567f518f15d81b192cb25a42356807c1b9c02bef8309ff44",
     "b7b350db6fc0796e9fd0cb239f561bf7e27b2aa26b8e3e76d8b737caa1c1c5ad624a32f5709e4b751f8c2117"
         "2d4d0f4ba38ca4d1d0e2570c084cabdd0e8880b35140c84f775c3c301a9b260825e1fd75f9835777d6c0e23d"
         "359af1a5f7caef934b91bee521531582b639be2cca87c2991f5525f4a2f64c30a1453013d73c16cf",
     "d590f2afcd64c574ece12c675f509efdffc01e1404cbafbc923c4b44390eff66dd839e6d800df67bc06f49f7"
         "6911df3cec36a3a1521762d6d4a8ee602ebefde0178863443f918668fcde8a531f3b5ee0e4c379ecf3e75e7c"
         "59f753e41f4e39811bd3e7dd3d6bbaa1e81fdbf8bd976384a6c4505f7e4270321c7329bba7f15506",
     "22e50ed0", true},
    {"CAVP: AES-192, IV 16, data 0, text 0, tag 4, forged", MBEDTLS_CIPHER_ID_AES,
     "23b76efd0dbc8d501885ab7d43a7dacde91edd9cde1e1048",
     "75532d15e582e6c477b411e727d4171e",
     "",
     "",
     "",
     "76a0e017", false},
    {"CAVP: AES-192, IV 16, data 128, text 128, tag 16, forged", MBEDTLS_CIPHER_ID_AES,
     "a2d069b826455d5e79e65db4f1d2b6a29ae9f401bc623917",
     "6d40a0c7813bc0410ff73f19bb5d89c9",
     "9960376b1898618d98c327c1761959d045488cc6198238bbe72662f276d47b41e8aebc06dbce63da5adcb302"
         "a61ade140c72b9cf9f6dfad6ecedd7401c9509fae349d3c7debe35117776227ba167f2b75921d7321d79f4eb"
         "ca13d20af1638a1567043365f179f4162795fe4fd80b5d832e4ca70e7bf9830bc272b82182f70d2e",
     "",
     "acd6225dc5b9109d56ea565ab38dd4db432a7ec08f0db04f1c6b691c96d2eaaa6be62da7cc7fd75f931716c7"
         "f39705ea7cf828f1a5a325955e9b2c77e7fb2d562be6a89b3351b1b3d1355b43b73ed425049430314c16bf08"
         "36ed580e9390a3b8e2a652fddbfa939ca4c3c99765b09db7f30bf2ef88e1aa030e68958722cb0da3",
     "010195091d4e1684029e58439039d91e", false},
    {"CAVP: AES-256, IV 16, data 0, text 0, tag 16", MBEDTLS_CIPHER_ID_AES,
     "fb8094dd2eddb3d8004bb79134023ca2be4de9b668a9e4608abdf2130e8becb8",
     "491a14e13b591cf2f39da96b6882b5e5",
     "",
     "",
     "",
     "80883f2c925434a5edfcefd5b123d520", true},
    {"CAVP: AES-256, IV 16, data 128, text 0, tag 12", MBEDTLS_CIPHER_ID_AES,
     "d3981f0aa1ed8cb369d9b0d7b0e529ec6089ff2d226c542885b1bff55276e891",
     "7331f91bd1a67c21c9dd336a2a922839",
     "406d9cf45fc8618d564154241dc9c006ecdcd847406e5a6e7127ac96e7bb93f4c339ff612c514b6f66df95a0"
         "845035d7535212a2aaeeb0ee512d1f4375c9a527e4e499389c2d7f7f7439c913ea91580e7303767b989c4d61"
         "9df7888baf789efd489b08eda223f27da5e177cd704c638f5fc8bf1fecfcd1cab4f4adfbc9d1d8ba",
     "",
     "",
     "dbb7ec852c692c9a0e1a5acd", true},
    {"CAVP: AES-256, IV 16, data 0, text 128, tag 14", MBEDTLS_CIPHER_ID_AES,
     "66b40e2e671bdf244b45644d1a5adc63011b32156ba9f5e03dffacc1a9165061",
     "4e090871e889b4be36db5e1df1ea283d",
     "",
     "985546ee12ba89d95988ad8a4153c4f9d3c91c0e3633a95b4f9b588bba0032006c93210514357c91d574b436"
         "da13dc9f68194a981e7b65eb79e56be9cf1dabfdf531407727c034a3c7743bb22aa02b26f159c2eff3c7ed52"
         "027de2e8b8b2fefb72c04fbf20a1ffe10d6dda790a9812cdbe9f2ed6706d7a2639e851a42870efb8",
     "f93eebffeddfd16b4618b893d57b459b704b894b38a5eaf6cce54026c80090be8328e12261e1b10e81c73ac8"
         "261c2982bb25603c12f5ffff5c70b2199515c17200db2d950a3f2064d7b362607adbf3686f27420ec15e1846"
         "7e86faa1efa946a73c8888b8fdc825742b8fbec6e48cdabbb45f3cd2b6b6e536b6fbf3429aebe934",
     "ed88c856c41cac49f4767909ac79", true},
    {"CAVP: AES-256, IV 16, data 0, text 128, tag 8", MBEDTLS_CIPHER_ID_AES,
     "52c1a14b4ed57cbfa317fe0db87528f4c5551deb9ffc88932589e3255b1d3477",
     "36d02604b5b24f49b08bb01053a23425",
     "",
     "eb9081e19b63c94b5f3a696c5fc2c0b7f434e1574394d0b41dd67dfac28a73d4ba26c86b3728b2802fb9d093"
         "0c89586b09602900d33eddc5a00a4e98881b5acd5597aae9b80b1569ede74042948f2cd66c3eeae227ae1024"
         "1df001c85dfe8a5fda0aa21142ecade76290dfdd4a27b6ff3a932dacc0b5f461501239ae8d6d5f41",
     "12fbea9e2830ba28551b681c3c0b04ac242dbbde318f79e1cb52dba6bdde58f28f75f2fb378b89f53cef2534"
         "a72870a1f526b41619c4b9f811333e8ee639be1250a5c7e47ecbee215b6927ecffaf7d714327b2c4e8b362b1"
         "a4f018ff96f67557ca25799adfac04dd980e8e33f993051f975f14e05be8b7342578d0c9d45b237a",
     "01e6af272386cf1a", true},
    {"CAVP: AES-256, IV 16, data 128, text 128, tag 16", MBEDTLS_CIPHER_ID_AES,
     "cd8ec237009eab590dbd9b31e76513dfa3501701b1a706982944441d996e1839",
     "a3cae7aa59edb5f91ee21231002db8e2",
     "45fa52a0e8321d82caea95bd9506f7331923e2aa95e9238908f3ff30e17a96389dfea75e225e34e1605354ea"
         "af999a950f469c6e2e8722da5ad9daded6722baca00e5d1b8e63266ad1b42cae161b9c089f4ffdfbbaa2f1fb"
         "0245d1a4c306d46e215e8c6c6ae37652a8f6016f92adb7695d40bde8c202ab9c2d70a96220b4b01b",
     "9eef7c9a0fa3e9a7fcc4b2f9d210a97d6653ded7913f2fb2de825a0dfd78ae1cca68c040f2328009fffe6293"
         "7d630ee9d6e0e67bc12c38c0b3d035697d4c2311371aacf41cce0d523016ee436a47d93af0df77011131856d"
         "072c718c310f0995b71530d70a3da881481f46f21dda62e3e4c898bb9f819b22f816b7c4e2fb6729",
     "833d58f0bbd735c6164ecaa295e95ad1143c564d24817d5f6dded5d2d9b2bed2dc05da4a8a16e20fdf90f839"
         "370832f9ddc94e4e564db3ae647068537669b168cc418ea7d0e55b2bb8fd861f9f893a3fdba6aace498bc6af"
         "e400fea6b2a8c58924c71ce5db98cfce835161a5cf6187870aa32f522d406c52f91c30543ea6aa16",
     "c1df4ee60b10f79173032e9baaf04d3f", true},
    {"CAVP: AES-256, IV 16, data 128, text 128, tag 15", MBEDTLS_CIPHER_ID_AES,
     "ec566324ad9d4cd015821e2cd4ed4d3d507bdb3c65bd50acc85f690ef06740fa",
     "95c8a544c4b94e9fbfd76e66f40bb975",
     "fa6f38f8e562a54bb2281dc9a7cbe0b981292fb00dc0053185550a300661852179d0f2beb4e7759b81316fbf"
         "ead5c858e6fce73f3cd2c2462925dbb199a4e6c121d051b1b5ebf60e16d1e30f6973b19cf31830da30588fdf"
         "ff6115a4a1f6d977a72583379a56055724581be5232b0d1b0ae88bab5d4a031b058bc8d03078dcd5",
     "348d35768d7192415cbb92c5625f10edd79f24c56d4b821aaf80d7dc83e901ede6be94d1efe11a3acd16ac00"
         "aea8d0d4875c47522332fed11cdf0816b26978de431c89d2fe6d122b2d4980f1d53a97edc15e490a44e73cba"
         "9394ca4bbb871675c729c39de80d6678c71b1bd220e4647bfd20a7ddbefe2b7eec7276b87c92ba77",
     "8b4da79f3ae1ea35a80af2f52fc640055e6a3b92617ddfa79fe5d8a49f28ddf36a82a17ca0b3cdf1726700f7"
         "ffc09ae5b412d064fd52a90a76bacc74a0b89e38dc474e880a2b768ffa91fef34c47759a7b8fd7faa32a4fcb"
         "258349495e4438c7b2055a8f462729fa4e7223aa9b47087695e3aabf43afb32e272d536b257b748a",
     "b1faec277697add8f756391dd9c7f4", true},
    {"CAVP: AES-256, IV 16, data 128, text 128, tag 13", MBEDTLS_CIPHER_ID_AES,
     "4b92242268e598ddcf3a5a0de26d74356693c4dbca354e44be401f3d6804ea1e",
     "3c292bbcc16c94b0a263f4d22f328915",
     "167dfab08aac8350574693b31210138f6b99cfb61ba7ade2e2abffe2255837a913c9afe332e8fc4b2463310d"
         "f46492e7d982dcb70fdda2a8b03911e6be9a5c5621d0ae8ecd1cb390910b6702aad33394c25d1160b86687e2"
         "5bb6cdc4811e3158bb85ba75548329dacc19287d9c004a0473029b77ca290fc47c1f96d9583bcd67",
     "72dc75bc4c8f5bbbd9c639fbdb34afbb84706404c9e67eaee1959aa4b51eac0db4f975cb3ed8d8ca27f72f61"
         "c8562ec953a7b8745826121a7016e60e877dcdb046f236af3826c1ddf5b929c5bd9a92b0d5c23cf8983bf245"
         "9ced6595882b3dd0cd25da7eba981bba122623dae22dbdce05cf4e5d82d2cc54eb4f68e9e8eff02b",
     "c2dd42ab9bf3fda78032f73cbf7d28dd8e32c582a3b7ee79795551f133234d62ea6571a466b8e1af0b3d354b"
         "71a6582c9c8013d5f8a2c34eb3e848360adac1d5005cede58eae7784f32a31c40eec5a3f03cc1e7263d8515b"
         "36225b3515ebcf8dca2a77172c797d347ed3921ca0bc73e8ae56347134a6a2a06ae084f1ebb7b0fe",
     "02fb002d8e4a1d11bb0f0b64d7", true},
    {"CAVP: AES-256, IV 16, data 128, text 128, tag 4", MBEDTLS_CIPHER_ID_AES,
     "cadef353122cec1fdbc236c0ab195fc4d732655cef444c00b6cba5c61e01c614",
     "d765b5954e5b486885dc78ce6801516e",
     "ba0405745971eaec5d337fd22e0ad287551e7084f1c9c38231d675719e3980356e183a99a3c760ecf7a8ede5"
         "e0dac8d2bc13e135570ff6e91a854ea3b457263b0e77896fdf7bdf0b53c8276cfd1ea3e8e22450ff2665eacd"
         "24e5fb2be89373349fc9e2967763d43cbd7adc9a376b1b4ab956ddf8b1a56d9385fb7e861bc34df7",
     "a3d5e55fa3110a268cf1414a483adab6d58ec8762a6e6be81269c0369e8840333503bc3688c7be001cdb84d1"
         "63fa1dfb05f3b01ffff31151f1af780c796822e3d564f785964a546bcc2a320d81a2bc61058652a8594ae9b9"
         "b0917400e08d4a99fa161376ac53cba54c92889fd3497e233aff4e12cd85d57375c7c89e92cdf5f5",
     "9b99f984ae26f9cad5b3c8058757a0a5caef0fb86b8ecef0c1bca6b99bc72b0d5345a00ae75e37d4e651008b"
         "b733105d2172edaaf5bda4ad950a49de55a514e882a470dca7c7bbfddde40d38fef4e1f3864fd7e212bbc038"
         "3d0bc29ab2303c8935d49c35d7d73df2fba0daeb5f37f9ab0d541766da71b33da1018a3f287ba312",
     "c374cd77", true},
    {"CAVP: AES-256, IV 16, data 0, text 0, tag 4, forged", MBEDTLS_CIPHER_ID_AES,
     "02ca6d8a862e25db9d68e4404abc107e700135df4157cfb135ce98eaa33151c9",
     "7b722fdd43cff20832812f9baf2d6791",
     "",
     "",
     "",
     "72dea6cc", false},
    {"CAVP: AES-256, IV 16, data 128, text 128, tag 16, forged", MBEDTLS_CIPHER_ID_AES,
     "b56f0c980acf7875cf7f27d53ad4a276adc126d0b93a5774ac4277eecad4309e",
     "b004c049decfb43d6f3ec13c56f839ef",
     "b2045b97fbb52a5fc6ff03d74e59dd696f3f442c0b555add8e6d111f835df420f45e970c4b32a84f0c45ba37"
         "10b5cd574001862b073efa5c9c4bd50127b2ce72d2c736c5e2723956da5a0acb82041a609386d07b50551c1d"
         "1fa4678886bac54b0bd080cc5ef607dca2a0d6a1e71f0e3833678bf8560bc059dae370ec94d43af6",
     "",
     "2c94299e36b7c4a825ecbc5a7809061e0a6761764a5a655ffdb0c20e5c3fcb10f4e93c68aa0a38c2acc5d06f"
         "2b7c4ff4fcf814b551bfefa248dbe06a09a0f153213538a31fa7cf7d646b5b53908d8978f514c9c4d6d66f2b"
         "3738024b5f9c3fd86b6da0c818203183f4205f186ea44a54edb911b1a17c424c95852c8d271b2e93",
     "fce7234f7f76b5d502fd2b96fc9b1ce7", false},
    {"Camellia-GCM #16: Camellia-256, IV 12, data 20, text 60", MBEDTLS_CIPHER_ID_CAMELLIA,
     "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
     "cafebabefacedbaddecaf888",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e24"
         "49a6b525b16aedf5aa0de657ba637b39",
     "ad142c11579dd95e41f3c1f324dabc255864d920f1b65759d8f560d4948d447758dfdcf77aa9f62581c7ff57"
         "2a037f810cb1a9c4b3ca6ed638179b77",
     "4e4b178d8fe26fdc95e2e7246dd94bec", true},
};

TEST_P(GcmOnEachEngine, PublishedVectors) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.source);
    const Bytes key = FromHex(v.key), iv = FromHex(v.iv), aad = FromHex(v.aad), plain = FromHex(v.plain);
    const Bytes cipherText = FromHex(v.cipherText), tag = FromHex(v.tag);
    Gcm gcm(GetParam());
    ASSERT_EQ(gcm.SetKey(key, v.cipher), 0);
    EXPECT_EQ(GcmUsesInstructions(*gcm.get()),
              GetParam() == GcmEngine::Instructions && v.cipher == MBEDTLS_CIPHER_ID_AES);
    if (v.authentic) {
      Sealed sealed = Seal(gcm, iv, aad, plain, tag.size());
      EXPECT_EQ(sealed.text, cipherText);
      EXPECT_EQ(sealed.tag, tag);
    }
    ExpectOpened(gcm, iv, aad, tag, cipherText, v.authentic ? &plain : nullptr);
  }
}

// A TLS-sized record changed anywhere, or opened under another key, is refused, and none of its
// plaintext is left behind.
TEST_P(GcmOnEachEngine, TamperedMessagesAreRefused) {
  enum class Part { Nothing, Key, Iv, Aad, Text, Tag };
  struct Change {
    const char* what;
    Part part;
    size_t byte;  // the byte whose lowest bit flips
  } changes[] = {
      {"nothing", Part::Nothing, 0},
      {"the key's last byte", Part::Key, 31},
      {"the IV's last byte", Part::Iv, 11},
      {"the additional data's last byte", Part::Aad, 12},
      {"the first byte of text", Part::Text, 0},
      {"a byte in the eighth block of a step", Part::Text, 16 * 8 * 40 + 16 * 7 + 3},
      {"the last byte of text, in a block of its own", Part::Text, 16384 + 4},
      {"the tag's first byte", Part::Tag, 0},
      {"the tag's last byte", Part::Tag, 15},
  };
  const Bytes key = Pattern(32, 1), iv = Pattern(12, 2), aad = Pattern(13, 3), plain = Pattern(16384 + 5, 4);
  Gcm sealer(GetParam());
  ASSERT_EQ(sealer.SetKey(key), 0);
  const Sealed sealed = Seal(sealer, iv, aad, plain);

  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    Bytes openKey = key, openIv = iv, openAad = aad, record = sealed.text, tag = sealed.tag;
    Bytes* target[] = {nullptr, &openKey, &openIv, &openAad, &record, &tag};
    if (change.part != Part::Nothing) (*target[static_cast<int>(change.part)])[change.byte] ^= 1;
    Gcm opener(GetParam());
    ASSERT_EQ(opener.SetKey(openKey), 0);
    ExpectOpened(opener, openIv, openAad, tag, record, change.part == Part::Nothing ? &plain : nullptr);
  }
}

// Additional data and text fed in two pieces each, cut at every point, give the bytes and tag of
// the portable code fed in one call: every length up to two steps of eight blocks and a bit, both
// ways. The context is reused for every message, as a TLS connection reuses its own.
TEST_P(GcmOnEachEngine, PiecesCutAnywhereMatchOneCall) {
  const Bytes key = Pattern(16, 5), iv = Pattern(12, 6), aad = Pattern(37, 7), plain = Pattern(16 * 8 * 2 + 21, 8);
  Gcm reference(GcmEngine::Portable);
  Gcm gcm(GetParam());
  ASSERT_EQ(reference.SetKey(key), 0);
  ASSERT_EQ(gcm.SetKey(key), 0);
  for (int mode : {MBEDTLS_GCM_ENCRYPT, MBEDTLS_GCM_DECRYPT}) {
    for (size_t length = 0; length <= plain.size(); ++length) {
      Bytes expected(length), expectedTag(16);
      ASSERT_EQ(mbedtls_gcm_crypt_and_tag(reference.get(), mode, length, iv.data(), iv.size(), aad.data(), aad.size(),
                                          plain.data(), expected.data(), 16, expectedTag.data()),
                0);
      for (size_t cut = 0; cut <= length; ++cut) {
        const size_t aadCut = (length + cut) % (aad.size() + 1);
        Bytes out(length), tag(16);
        size_t written = 0;
        ASSERT_EQ(mbedtls_gcm_starts(gcm.get(), mode, iv.data(), iv.size()), 0);
        ASSERT_EQ(mbedtls_gcm_update_ad(gcm.get(), aad.data(), aadCut), 0);
        ASSERT_EQ(mbedtls_gcm_update_ad(gcm.get(), aad.data() + aadCut, aad.size() - aadCut), 0);
        ASSERT_EQ(mbedtls_gcm_update(gcm.get(), plain.data(), cut, out.data(), cut, &written), 0);
        ASSERT_EQ(written, cut);
        ASSERT_EQ(mbedtls_gcm_update(gcm.get(), plain.data() + cut, length - cut, out.data() + cut, length - cut,
                                     &written),
                  0);
        ASSERT_EQ(mbedtls_gcm_finish(gcm.get(), nullptr, 0, &written, tag.data(), tag.size()), 0);
        ASSERT_EQ(out, expected) << "mode " << mode << ", " << length << " bytes cut at " << cut;
        ASSERT_EQ(tag, expectedTag) << "mode " << mode << ", " << length << " bytes cut at " << cut;
      }
    }
  }
}

// The calls refuse what mbedTLS's own refuses, with the same codes, on either code.
TEST_P(GcmOnEachEngine, RefusesWhatMbedtlsRefuses) {
  const Bytes key = Pattern(16, 9), iv = Pattern(12, 10);
  Bytes buffer = Pattern(64, 11), tag(16);
  size_t written = 0;
  Gcm gcm(GetParam());
  EXPECT_EQ(mbedtls_gcm_setkey(gcm.get(), MBEDTLS_CIPHER_ID_AES, key.data(), 64), MBEDTLS_ERR_GCM_BAD_INPUT);
  ASSERT_EQ(gcm.SetKey(key), 0);
  EXPECT_EQ(mbedtls_gcm_starts(gcm.get(), MBEDTLS_GCM_ENCRYPT, iv.data(), 0), MBEDTLS_ERR_GCM_BAD_INPUT);
  ASSERT_EQ(mbedtls_gcm_starts(gcm.get(), MBEDTLS_GCM_ENCRYPT, iv.data(), iv.size()), 0);
  EXPECT_EQ(mbedtls_gcm_update(gcm.get(), buffer.data(), 32, buffer.data() + 32, 31, &written),
            MBEDTLS_ERR_GCM_BUFFER_TOO_SMALL);
  // An output that starts inside the input would overwrite bytes still to be read.
  EXPECT_EQ(mbedtls_gcm_update(gcm.get(), buffer.data(), 32, buffer.data() + 16, 32, &written),
            MBEDTLS_ERR_GCM_BAD_INPUT);
  for (size_t tagLength : {size_t{3}, size_t{17}}) {
    EXPECT_EQ(mbedtls_gcm_finish(gcm.get(), nullptr, 0, &written, tag.data(), tagLength), MBEDTLS_ERR_GCM_BAD_INPUT)
        << tagLength;
  }
}

// GCM counts blocks in the last four bytes of the counter block only. This IV makes the first
// counter block, under the all-zero AES-128 key, c0ffee00c0ffee00c0ffee00fffffff0 (solved from
// GHASH's equation), so the count wraps after fifteen blocks: inside a step of eight, and again
// for texts that end in single blocks. The instructions must give the portable code's bytes.
TEST(Gcm, CounterWrapsWithinItsLastFourBytes) {
  if (!ProcessorHasGcmInstructions()) GTEST_SKIP() << "this processor has no AES and carry-less multiply instructions";
  const Bytes key(16, 0), iv = FromHex("807e34c5253ddfd0ff6e856df6fc5976"), aad = Pattern(5, 12);

  // The portable code's first keystream block, decrypted, is the counter block after the first:
  // it shows that the IV does lead to the wrap.
  Gcm portable(GcmEngine::Portable);
  ASSERT_EQ(portable.SetKey(key), 0);
  const Sealed keystream = Seal(portable, iv, {}, Bytes(16, 0));
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  ASSERT_EQ(mbedtls_aes_setkey_dec(&aes, key.data(), 128), 0);
  unsigned char counter[16];
  ASSERT_EQ(mbedtls_aes_crypt_ecb(&aes, MBEDTLS_AES_DECRYPT, keystream.text.data(), counter), 0);
  mbedtls_aes_free(&aes);
  EXPECT_EQ(Bytes(counter, counter + 16), FromHex("c0ffee00c0ffee00c0ffee00fffffff1"));

  Gcm instructions(GcmEngine::Instructions);
  ASSERT_EQ(instructions.SetKey(key), 0);
  for (size_t length : {size_t{16 * 16}, size_t{16 * 15 + 1}, size_t{16 * 40 + 7}}) {
    const Bytes plain = Pattern(length, 13);
    const Sealed expected = Seal(portable, iv, aad, plain);
    const Sealed sealed = Seal(instructions, iv, aad, plain);
    EXPECT_EQ(sealed.text, expected.text) << length;
    EXPECT_EQ(sealed.tag, expected.tag) << length;
  }
}

// The test program runs once more with the portable code forced; this shows which run this is, and
// that the cipher layer TLS records go through reaches the code chosen.
TEST(Gcm, AutomaticTakesTheInstructionsUnlessForced) {
  const char* forced = std::getenv(kForcePortableGcmVariable);
  const bool expectInstructions = ProcessorHasGcmInstructions() && (forced == nullptr || forced[0] == '\0');
  EXPECT_EQ(GcmRunsOnInstructions(), expectInstructions);
  const Bytes key = Pattern(16, 14);
  {
    mbedtls_gcm_context context;
    mbedtls_gcm_init(&context);
    ASSERT_EQ(mbedtls_gcm_setkey(&context, MBEDTLS_CIPHER_ID_AES, key.data(), 128), 0);
    EXPECT_EQ(GcmUsesInstructions(context), expectInstructions);
    mbedtls_gcm_free(&context);
  }
  Gcm portable(GcmEngine::Portable);
  ASSERT_EQ(portable.SetKey(key), 0);
  EXPECT_FALSE(GcmUsesInstructions(*portable.get()));

  mbedtls_cipher_context_t cipher;
  mbedtls_cipher_init(&cipher);
  ASSERT_EQ(mbedtls_cipher_setup(&cipher, mbedtls_cipher_info_from_type(MBEDTLS_CIPHER_AES_128_GCM)), 0);
  ASSERT_EQ(mbedtls_cipher_setkey(&cipher, key.data(), 128, MBEDTLS_ENCRYPT), 0);
  const Bytes iv = Pattern(12, 15), aad = Pattern(13, 16), plain = Pattern(1000, 17);
  Bytes out(plain.size() + 16);
  size_t written = 0;
  const GcmMessageCounts before = GcmMessagesSoFar();
  ASSERT_EQ(mbedtls_cipher_auth_encrypt_ext(&cipher, iv.data(), iv.size(), aad.data(), aad.size(), plain.data(),
                                            plain.size(), out.data(), out.size(), &written, 16),
            0);
  const GcmMessageCounts after = GcmMessagesSoFar();
  mbedtls_cipher_free(&cipher);
  EXPECT_EQ(after.instructions - before.instructions, expectInstructions ? 1u : 0u);
  EXPECT_EQ(after.portable - before.portable, expectInstructions ? 0u : 1u);
}

}  // namespace
