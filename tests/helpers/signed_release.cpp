/*
 * Builds release records as text, signs them and writes record and signature side by side, and
 * searches the web server's log for requests. WriteSignedRelease decides which bytes are signed
 * and leaves the files to WriteRelease, where an empty signature means no signature file. The key
 * and the log are found through environment variables; without them the key reader returns false
 * and an AccessLog is not usable.
 */
#include "helpers/signed_release.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "helpers/temp_folder.h"
#include "helpers/test_servers.h"
#include "pipeline/sha256.h"
#include "platform/files.h"
#include "support/text.h"

namespace {

std::string TextDigest(const std::string& text) {
  Sha256 hash;
  hash.Update(text.data(), text.size());
  return hash.FinishHex();
}

// A log that does not exist yet counts as empty, so an AccessLog made before the first request
// starts at offset 0.
std::string LogText(const std::u16string& path) {
  return platform::PathExists(path) ? ReadTestFile(path) : std::string();
}

}  // namespace

// The values are joined in without JSON escaping, so the launcher's file and sha256 must hold no
// quotes or backslashes.
std::string ReleaseRecordText(int32_t version, const std::string& manifest, const LauncherRecord* launcher) {
  std::string text = "{\"manifest\": {\"size\": " + std::to_string(manifest.size()) + ", \"sha256\": \"" +
                     TextDigest(manifest) + "\"},\n \"version\": " + std::to_string(version);
  if (launcher) {
    text += ",\n \"launcher\": {\"file\": \"" + launcher->file + "\", \"version\": " + std::to_string(launcher->version) +
            ", \"size\": " + std::to_string(launcher->size) + ", \"sha256\": \"" + launcher->sha256 + "\"}";
  }
  return text + ",\n \"format\": 1}\n";
}

std::string SignatureOf(const SigningKey& key, const std::string& record) {
  std::string signature;
  EXPECT_TRUE(key.Sign(record, &signature));
  return signature;
}

void WriteRelease(const std::u16string& folder, const std::string& record, const std::string& signature) {
  WriteTestFile(folder + u"\\" + Utf8ToWide(kReleaseRecordPath), record);
  std::u16string signaturePath = folder + u"\\" + Utf8ToWide(kReleaseSignaturePath);
  if (signature.empty()) {
    // A signature left from an earlier release in the same folder would otherwise sit beside the
    // new record.
    platform::DeleteRegularFile(signaturePath);
  } else {
    WriteTestFile(signaturePath, signature);
  }
}

void WriteSignedRelease(const std::u16string& folder, const std::string& record, const SigningKey& key, Signing how) {
  std::string signature;
  // For OtherBytes the key signs the record plus one space while the record is written without it,
  // so the signature is genuine but belongs to different bytes.
  if (how != Signing::None) signature = SignatureOf(key, how == Signing::Good ? record : record + " ");
  WriteRelease(folder, record, signature);
}

bool ReadTestServersReleaseKey(SigningKey* key) {
  const char* path = std::getenv("CORVANE_TEST_RELEASE_KEY");
  if (!path || !*path) return false;
  std::u16string local = UnixPathToLocal(path);
  return platform::PathExists(local) && key->Read(ReadTestFile(local));
}

AccessLog::AccessLog() {
  const char* path = std::getenv("CORVANE_TEST_ACCESS_LOG");
  if (!path || !*path) return;
  path_ = UnixPathToLocal(path);
  // Remembering the log's length in bytes lets Requested search only what was added later.
  start_ = LogText(path_).size();
}

bool AccessLog::Requested(const std::string& site, const std::string& path, bool expected) const {
  // Including the text after the path makes the match exact: a request for "release.json.sig" does
  // not count as one for "release.json".
  std::string request = "\"GET /" + site + "/" + path + " HTTP/1.1\"";
  for (int wait = 0;; ++wait) {
    std::string text = LogText(path_);
    if (text.size() > start_ && text.find(request, start_) != std::string::npos) return true;
    // The log is read again on each round; 100 waits of 50 ms give an expected request about five
    // seconds.
    if (!expected || wait == 100) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}
