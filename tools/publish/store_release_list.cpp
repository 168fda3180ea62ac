/*
 * Turns a version into its list's path and a file name back into the version, and digests into the
 * list's text and back. Both parsers collect into a local and write through the pointer only on
 * success.
 */
#include "tools/publish/store_release_list.h"

#include <algorithm>

#include "pipeline/chunk_store.h"

std::string StoreReleaseListPath(int64_t version) {
  return std::string(kStoreReleasesFolder) + "/" + std::to_string(version) + kStoreReleaseSuffix;
}

bool ParseStoreReleaseListName(std::string_view name, int64_t* version) {
  constexpr size_t suffixLength = sizeof kStoreReleaseSuffix - 1;
  if (name.size() <= suffixLength || name.substr(name.size() - suffixLength) != kStoreReleaseSuffix) return false;
  std::string_view digits = name.substr(0, name.size() - suffixLength);
  // Ten digits at most keep value far below the int64_t limit in the loop. "0.txt" gives 0, while
  // "07.txt" is refused, so no version has two names.
  if (digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return false;
  int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *version = value;
  return true;
}

std::string StoreReleaseListText(std::vector<std::string> digests) {
  std::sort(digests.begin(), digests.end());
  // std::unique drops only neighbouring repeats, so the sort must come first.
  digests.erase(std::unique(digests.begin(), digests.end()), digests.end());
  std::string text;
  for (const std::string& digest : digests) {
    text.append(digest);
    text.push_back('\n');
  }
  return text;
}

bool ParseStoreReleaseList(std::string_view text, std::vector<std::string>* digests) {
  std::vector<std::string> read;
  while (!text.empty()) {
    size_t end = text.find('\n');
    // Text cut off inside its last line has no '\n' there and is refused; empty text gives an
    // empty list.
    if (end == std::string_view::npos || !IsDigestText(text.substr(0, end))) return false;
    read.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  *digests = std::move(read);
  return true;
}
