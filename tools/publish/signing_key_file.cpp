#include "tools/publish/signing_key_file.h"

#include "platform/files.h"
#include "platform/private_file.h"
#include "support/format.h"
#include "support/read_small_file.h"
#include "support/text.h"
#include "tools/publish/atomic_write.h"
#include "tools/publish/publish_messages.h"
#include "tools/publish/system_error.h"

namespace {

// A PEM key of P-256 takes about 230 bytes; anything far larger is not one, and is not read whole.
constexpr uint64_t kMaxKeyFileBytes = 16384;

// Overwrites the key's text before its memory goes back to the heap.
void Wipe(std::string* text) {
  volatile char* p = text->data();
  for (size_t i = 0; i < text->size(); ++i) p[i] = 0;
  text->clear();
}

}  // namespace

bool ReadSigningKeyFile(const std::u16string& path, const std::u16string& given, SigningKey* key, std::string* error) {
  platform::PathInfo info;
  if (!platform::GetPathInfo(path, &info) || info.isDirectory) {
    *error = FormatText(publish_text::kNoSigningKey, given);
    return false;
  }
  bool ownerOnly = false;
  if (!platform::IsOwnerOnlyFile(path, &ownerOnly)) {
    *error = SystemFailure(publish_text::kCannotRead, WideToUtf8(given));
    return false;
  }
  // Checked before the key is read: a key others could read may already be theirs, and signing
  // with it would hide that.
  if (!ownerOnly) {
    *error = FormatText(publish_text::kSigningKeyShared, given);
    return false;
  }
  if (info.size > kMaxKeyFileBytes) {
    *error = FormatText(publish_text::kNotASigningKey, given);
    return false;
  }
  std::string text;
  std::string reason;
  if (ReadSmallFile(path, &text, &reason) != 1) {
    *error = FormatText(publish_text::kCannotRead, given, reason);
    Wipe(&text);
    return false;
  }
  bool read = key->Read(text);
  Wipe(&text);
  if (!read) *error = FormatText(publish_text::kNotASigningKey, given);
  return read;
}

bool MakeSigningKeyFile(const std::u16string& path, const std::u16string& given, std::string* publicKeyText,
                        std::string* error) {
  // Asked first, so that no key is made for nothing; the write refuses it again if one appears.
  if (platform::PathExists(path)) {
    *error = FormatText(publish_text::kSigningKeyExists, given);
    return false;
  }
  SigningKey key;
  std::string pem;
  if (!key.Generate() || (pem = key.PemText()).empty()) {
    *error = publish_text::kCannotMakeKey;
    return false;
  }
  bool written = platform::WritePrivateFile(path, path + kPartSuffix, pem.data(), pem.size());
  Wipe(&pem);
  if (!written) {
    std::string reason = LastSystemError();
    *error = platform::PathExists(path) ? FormatText(publish_text::kSigningKeyExists, given)
                                        : FormatText(publish_text::kCannotCreate, given, reason);
    return false;
  }
  *publicKeyText = ReleaseKeyText(key.PublicKey());
  return true;
}
