/*
 * Builds chunk and index paths through one shared helper, which checks the digest before any of it
 * enters a path.
 */
#include "pipeline/chunk_store.h"

#include "support/digest_text.h"

namespace {

std::string ObjectPath(const char* folder, std::string_view digest, const char* suffix) {
  if (!IsDigestText(digest)) return std::string();
  std::string path = folder;
  path.push_back('/');
  // The folder's two digits stay in the name too: a chunk digest starting "ab12" lands in
  // "chunks/ab/ab12...gz".
  path.append(digest.substr(0, 2));
  path.push_back('/');
  path.append(digest);
  path.append(suffix);
  return path;
}

}  // namespace

bool IsDigestText(std::string_view text) {
  if (text.size() != kDigestTextLength) return false;
  for (char c : text) {
    // Uppercase hex is refused, so a digest has just one accepted spelling.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string ChunkObjectPath(std::string_view digest) { return ObjectPath(kChunkFolder, digest, kChunkSuffix); }

std::string IndexObjectPath(std::string_view digest) { return ObjectPath(kIndexFolder, digest, kIndexSuffix); }
