// "manifest.json", "launcher/legacy.json" and "release.json" as the publisher writes them, and the previous
// release's manifest as it reads it back. The manifest is the launcher's own record
// (records/manifest.h), read by the launcher's reader.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/manifest.h"
#include "records/release_record.h"

// One "files" entry per line, so that two releases compare well with a text diff. Writes the
// version, each entry's path, sha256, size and csize, and the "delete" list.
std::string ManifestToJson(const Manifest& manifest);
std::string LauncherRecordToJson(const LauncherRecord& record);
// One line, members in a fixed order, so that the same release always gives the same bytes and
// therefore the same signature; the manifest's "gzip" only when record.manifestGzipSize is above 0,
// the "launcher" member only when record.hasLauncher.
std::string ReleaseRecordToJson(const ReleaseRecord& record);

// The manifest of the previous release in the same folder, as the launcher reads it, and the
// paths of the "files" elements the launcher leaves out (elements without a text "path" aside):
// a player may still hold such a file from a release before that one.
struct PreviousRelease {
  Manifest manifest;
  std::vector<std::string> skippedPaths;
};

// False when the text is not a manifest the launcher would accept.
bool ReadPreviousRelease(const std::string& text, PreviousRelease* out);

// What the new release retires: the previous release's files (those the launcher skips too) and
// "delete" entries that the new one does not list, sorted and without repeats, so that a player
// who skipped releases still loses every retired file. A path that differs from a listed one only
// in letter case is left out: on Windows it names the listed file, which the launcher would
// otherwise delete and fetch again in every session. The launcher's own working files
// (IsLauncherWorkFile) are never retired.
std::vector<std::string> RetiredPaths(const PreviousRelease& previous, const std::vector<std::string>& listedPaths);
