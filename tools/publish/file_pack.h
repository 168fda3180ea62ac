// The per-file work of publishing: one read of a game file that yields its digest and its gzip.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/sha256.h"
#include "pipeline/gzip_whole.h"
#include "pipeline/gzip_writer.h"

struct FileDigest {
  std::string sha256;  // lowercase digest text of the plain bytes
  uint64_t size = 0;   // plain bytes actually read
  uint64_t csize = 0;  // bytes of the gzip written; 0 when only hashed
};

// What one thread keeps from one file to the next, so that packing a release of many small files
// allocates nothing per file: the deflate states, the read block, the pending output and the hash.
// A file that one read block holds whole is compressed at once by libdeflate (wholeGzip); a larger
// one streams through zlib (gzip).
struct PackScratch {
  GzipWriter gzip;
  WholeGzipCompressor wholeGzip;
  Sha256 hash;
  std::vector<unsigned char> block;
  std::string pending;
};

// Reads the file once, hashing it and writing its gzip to gzPath through a ReplacingFile
// (atomic_write.h), so that gzPath is either the old file or the complete new one. The temporary
// is removed on failure. label names the file in the message. stopRequested, when given, is asked
// after every block read; once it says true the file is given up, its temporary removed, and the
// message is publish_text::kInterrupted.
bool CompressFile(const std::u16string& source, const std::u16string& gzPath, const std::string& label,
                  PackScratch& scratch, FileDigest* out, std::string* error, bool (*stopRequested)() = nullptr);

// Digest and size only. Unlike the launcher's HashFileSha256, which lets the digest comparison
// catch a failed read, a read error here fails: a release must never list a digest of part of a
// file.
bool HashFile(const std::u16string& source, const std::string& label, PackScratch& scratch, FileDigest* out,
              std::string* error);
