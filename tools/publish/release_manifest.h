// "manifest.json" and "launcher/legacy.json" as the publisher writes and re-reads them.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/json.h"

struct ReleaseFile {
  std::string path;
  std::string sha256;
  int64_t size = 0;
  int64_t csize = 0;
};

struct ReleaseManifest {
  int64_t version = 0;
  std::vector<ReleaseFile> files;
  std::vector<std::string> deleted;  // the "delete" list
};

struct LauncherRecord {
  int64_t version = 0;
  std::string sha256;
  int64_t size = 0;
  std::string file;  // name below "launcher/", without ".gz"
};

// One "files" entry per line, so that two releases compare well with a text diff.
std::string ManifestToJson(const ReleaseManifest& manifest);
std::string LauncherRecordToJson(const LauncherRecord& record);

// The manifest of the previous release in the same folder. Elements without a string "path" are
// skipped. False when the text is not a manifest the launcher would accept.
bool ParseReleaseManifest(const std::string& text, ReleaseManifest* out);

// What the new release retires: the previous release's files and "delete" entries that the new
// one does not list, sorted and without repeats, so that a player who skipped releases still
// loses every retired file. A path that differs from a listed one only in letter case is left
// out: on Windows it names the listed file, which the launcher would otherwise delete and fetch
// again in every session. The launcher's own working files (IsLauncherWorkFile) are never retired.
std::vector<std::string> RetiredPaths(const ReleaseManifest& previous, const std::vector<std::string>& listedPaths);
