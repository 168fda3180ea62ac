// What an update session is given, and what its driver hands to the download workers. Both live
// beside the board because the workers (pipeline) and the driver (engine) share them.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "records/manifest.h"
#include "records/status_board.h"
#include "records/verification_cache.h"
#include "net/https_connection.h"
#include "net/release_key.h"
#include "net/trust_anchors.h"
#include "net/url.h"
#include "platform/clock.h"
#include "platform/files.h"

struct UpdateSessionParams {
  StatusBoard* board = nullptr;
  std::u16string installDir;    // without a trailing backslash
  std::u16string launcherPath;  // the running launcher, for the self-update
  std::string baseUrl;          // UTF-8; every server document is addressed relative to it
  // With a key, the session installs only what "release.json" names, and only when its signature
  // is this key's (engine/release_step.h). DefaultSessionParams gives the build's own key.
  ReleaseKey releaseKey;
  // Every connection of the session trusts these; only tests pass other ones.
  std::span<const TrustAnchor> anchors = SessionTrustAnchors;

  // The longest wait for data on each of the session's connections; tests shorten it.
  uint32_t readTimeoutMs = kDefaultReadTimeoutMs;
  // The slowest transfer put up with, judged on the session's link as a whole; tests shorten its
  // window.
  SpeedFloor speedFloor;
  // Bytes free for this user on the installation's volume; false when the system cannot say.
  // Tests put a small disk in its place.
  bool (*freeSpace)(const std::u16string& folder, uint64_t* bytes) = platform::FreeDiskSpace;
  // How long the system has been up, and since when: whether the last session's files are surely
  // on the disk. Tests put a clock in its place that they can restart.
  platform::BootClock (*bootClock)() = platform::ReadBootClock;
};

// Installs between two saves of the cache file during the download phase.
inline constexpr int32_t kInstallsPerCacheSave = 300;

struct DownloadBatch {
  const UpdateSessionParams* session = nullptr;
  ParsedUrl baseUrl;
  // Each worker makes the local path of the entry it takes, when the reader did not keep it, and
  // lets it go once the file is done with.
  std::vector<ManifestEntry>* entries = nullptr;
  // An installed entry's path and digest move into its cache record instead of being copied: a
  // fresh install would otherwise end holding every path and digest twice. Its entry is then left
  // without them, and the caller learns the installs from the two below.
  bool entriesMoveToCache = false;
  std::atomic<int32_t> nextIndex{0};
  std::atomic<bool> stopFlag{false};  // a worker gave up on a file: nobody takes another entry
  std::mutex cacheLock;              // cache, installsSinceSave, the two below and the board's filesUpdated
  VerificationCache* cache = nullptr;
  int32_t installsSinceSave = 0;
  // The cache file as the session's last whole save left it, and the paths recorded since the last
  // save: a save in mid-session adds only those.
  SavedCache savedCache;
  std::vector<std::string> unsavedPaths;
  int32_t installsRecorded = 0;
  uint64_t earliestInstall = UINT64_MAX;  // the earliest write time of those, as the cache records it
  // What the workers' connections received, together: they share the player's link, and the speed
  // floor judges the link.
  LinkProgress link;
  // The release's chunk store, below baseUrl ("store/"); empty when the session has none, and its
  // large files are then only fetched whole.
  std::string storePath;
  // Installed files of any size this session keeps (and retired files kept until the downloads
  // end), by digest, for the digests to download only: a file to download with one of these
  // digests is copied from it (pipeline/chunk_patch.h).
  std::unordered_map<std::string, std::u16string> installedByDigest;
  // How the installed files' bytes came: received as chunks (their indexes included), received as
  // whole gzips, copied from files already in the folder. Counted once a file is installed.
  std::atomic<uint64_t> chunkBytes{0};
  std::atomic<uint64_t> wholeBytes{0};
  std::atomic<uint64_t> copiedBytes{0};
};
