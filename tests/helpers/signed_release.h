// Release records the way a publisher signs them, written by hand for the tests: "release.json"
// naming a manifest (and a launcher) and "release.json.sig" beside it, signed with a key the test
// made when it ran or with the test servers' release key (tests/servers/make_certs.sh). And the
// test nginx's access log, to tell which documents a session asked for.
#pragma once
#include <cstdint>
#include <string>

#include "records/release_record.h"
#include "tools/publish/release_signing.h"

// A record for that manifest text (members in another order than the publisher writes them, which
// must not matter); with a launcher member when launcher is given.
std::string ReleaseRecordText(int32_t version, const std::string& manifest, const LauncherRecord* launcher = nullptr);

// The signature of the record by the key; fails the test when the key cannot sign.
std::string SignatureOf(const SigningKey& key, const std::string& record);

// Writes <folder>\release.json, and <folder>\release.json.sig when signature is not empty (removing
// an older one otherwise).
void WriteRelease(const std::u16string& folder, const std::string& record, const std::string& signature);

// How a test signs the record it writes: with the key, not at all (no signature file), or with the
// signature of other bytes (the record with a space added).
enum class Signing { Good, None, OtherBytes };
void WriteSignedRelease(const std::u16string& folder, const std::string& record, const SigningKey& key, Signing how);

// The test servers' release key (CORVANE_TEST_RELEASE_KEY, the private PEM); false when the
// environment does not name it or it cannot be read.
bool ReadTestServersReleaseKey(SigningKey* key);

// The requests nginx logs from now on (CORVANE_TEST_ACCESS_LOG).
class AccessLog {
 public:
  AccessLog();
  bool usable() const { return !path_.empty(); }
  // Whether a GET of /<site>/<path> was logged since this object was made. nginx writes its line
  // after the answer went out, so a request that is expected is waited for (a few seconds at most);
  // one that is not expected is judged at once.
  bool Requested(const std::string& site, const std::string& path, bool expected) const;

 private:
  std::u16string path_;
  size_t start_ = 0;
};
