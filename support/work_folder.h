// Names of the launcher's working files, kept in one folder inside the installation.
#pragma once
#include <string>
#include <string_view>

// Appended to the installation folder.
inline constexpr std::u16string_view kWorkFolder = u"\\.launcher";
// Appended to the installation folder + kWorkFolder.
inline constexpr std::u16string_view kLogFileName = u"\\win7_log.txt";
inline constexpr std::u16string_view kCacheFileName = u"\\win7_cache.txt";
// The records added to the cache file since it was last written whole.
inline constexpr std::u16string_view kCacheJournalName = u"\\win7_cache_new.txt";
// Present while a session installs files, after one that did not end up to date, and after one
// that did until the system has surely written its files to the disk.
inline constexpr std::u16string_view kSessionMarkName = u"\\win7_session.txt";
// The last manifest that matched a release record, so that a session whose record names it again
// reads it from here instead of from the server.
inline constexpr std::u16string_view kKeptManifestName = u"\\manifest.json";
// The record of the highest release the folder has installed: no signed record below its version
// is installed.
inline constexpr std::u16string_view kKeptReleaseName = u"\\release.json";
// What the last session that ended up to date verified the folder against, so that the next one
// with the same manifest compares the files with the cache without reading the manifest.
inline constexpr std::u16string_view kSettledReleaseName = u"\\win7_verified.txt";
// The manifest paths of the large files whose downloads a session may leave cut, to be resumed
// ("<target>.crvdl", engine/cut_downloads.h): the next session finds the leftovers here instead of
// walking the folder.
inline constexpr std::u16string_view kCutDownloadsName = u"\\win7_partial.txt";
// Locked by the session that runs on the folder, whichever program runs it; never removed.
inline constexpr std::u16string_view kSessionLockName = u"\\win7_lock";

inline std::u16string WorkFolderPath(const std::u16string& installFolder) {
  return installFolder + std::u16string(kWorkFolder);
}

// name is one of the file names above.
inline std::u16string WorkFilePath(const std::u16string& installFolder, std::u16string_view name) {
  return WorkFolderPath(installFolder) + std::u16string(name);
}
