// The chunk store: a folder beside manifest.json from which a launcher can fetch only the chunks
// of a large file that it lacks (the release record names it, records/release_record.h). Every
// name in it is a SHA-256 of what it holds, so a name never changes meaning from one release to
// the next and a cache in front of the server may keep anything it has for ever. Below the store's
// folder ("store/"):
//
//   chunks/<first two hex digits>/<digest>.gz   a chunk: the gzip (pipeline/gzip_writer.h) of the
//                                               chunk's bytes; the digest is the SHA-256 of those
//                                               bytes, not of the gzip
//   index/<first two hex digits>/<digest>.idx   a file's chunk index (pipeline/chunk_index.h); the
//                                               digest is the SHA-256 of the whole file
//   releases/<version>.txt                      the publisher's own list of the indexes a release
//                                               needs (tools/publish/store_release_list.h); no
//                                               launcher reads it
//
// The two-digit folders keep each folder to a few hundred entries for a release of thousands of
// chunks. Names are built only from validated digest texts (64 lowercase hex digits), so nothing
// read from outside can steer a path.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The layout above. A store of another format is one this launcher cannot read.
inline constexpr int64_t kChunkStoreFormat = 1;
// Where the publisher puts the store, below the published folder, as the release record names it.
inline constexpr char kChunkStorePath[] = "store/";
// Files smaller than this are only offered whole: their gzip is already a small download, and
// their chunks would be a handful of requests for little saving. The publisher cuts every file
// from this size on, and the launcher patches only those.
inline constexpr uint64_t kStoreFileThreshold = 1024 * 1024;

// The store's parts, each a folder below the store.
inline constexpr char kChunkFolder[] = "chunks";
inline constexpr char kIndexFolder[] = "index";
inline constexpr char kChunkSuffix[] = ".gz";
inline constexpr char kIndexSuffix[] = ".idx";

// True for a digest text: exactly 64 lowercase hex digits.
bool IsDigestText(std::string_view text);

// The "/"-separated path of a chunk or an index below the store; empty when digest is not a digest
// text.
std::string ChunkObjectPath(std::string_view digest);
std::string IndexObjectPath(std::string_view digest);
