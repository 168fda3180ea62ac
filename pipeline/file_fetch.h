// One attempt at bringing one file from the update server into place: the gzip body is decoded,
// hashed and written into the target's name + ".crvdl" while it arrives (created even in folders
// that do not exist yet; a read-only leftover is reused), checked against the expected size and
// digest, and only then renamed over the target, with one rename that also replaces a read-only
// target. Whatever happens, the target is either untouched or completely replaced, and no
// temporary file is left behind, unless the caller asks to keep a cut one (keepCut below). On Windows a rename that another program refuses for a moment
// (an antivirus scanning the new file, the game still running) is tried again for about two
// seconds before the attempt fails with the target's name (platform::MoveReplacing in
// platform/files.h).
#pragma once
#include <cstdint>
#include <string>

#include "records/status_board.h"
#include "net/https_connection.h"
#include "net/url.h"
#include "pipeline/gzip_decoder.h"
#include "pipeline/gzip_whole.h"
#include "pipeline/sha256.h"
#include "platform/files.h"

// What a download worker keeps from one file to the next: the gzip decoder with its inflate state,
// window and output block, the whole-buffer inflater with the room of the longest body it was
// given, and the running hashes. With it a fetch allocates none of them.
struct FetchScratch {
  GzipDecoder decoder;
  WholeGzipInflater inflater;
  std::string body;  // a bounded gzip body received whole for the inflater
  Sha256 hash;
  Sha256 partHash;  // a piece's own digest, beside the whole file's (pipeline/chunk_patch.h)
};

// Files up to this size are received whole and inflated at once (pipeline/gzip_whole.h), into the
// decoder's output block; larger ones are decoded while they arrive. The same checks and messages
// hold either way.
inline constexpr uint64_t kWholeFileBytes = kDecodeBlockBytes;

// requestPath is relative to the base URL and already percent-encoded. board may be null: the
// transfer then counts in no progress and cannot be cancelled. While the body arrives its
// compressed bytes count in the board's bytesDone; they are taken back when the attempt ends,
// whatever its outcome (the caller adds the file's listed size once it is installed).
// Returns kOutcomeDone when the file is installed, kOutcomeFailed when the attempt failed (*error
// says why, the target is unchanged), kOutcomeStopped when the board's cancel request stopped it
// (*error untouched). scratch may be null
// (one is made for this call).
// keepCut: a transfer stopped by the cancel request or cut by the transport (no whole answer)
// leaves "<target>.crvdl" as it stands instead of deleting it. The decoded bytes go into it in
// order, so it holds the file's first bytes, which a later session resumes from
// (pipeline/chunk_patch.h). A download that turned out damaged, a write that failed or an answer
// other than 200 still deletes it: there is nothing sound to resume from.
int32_t FetchFile(HttpsConnection& connection, const ParsedUrl& baseUrl, const std::string& requestPath,
                  const std::u16string& targetPath, uint64_t expectedSize, const std::string& expectedSha256,
                  StatusBoard* board, std::u16string* error, FetchScratch* scratch = nullptr, bool keepCut = false);

// The parts of an attempt that every way of bringing a file into place shares
// (pipeline/chunk_patch.h too). Creates "<target>.crvdl" (its folders first) and opens it in
// *file; false with *error set when it cannot be made.
bool CreateDownloadFile(const std::u16string& targetPath, platform::OutputFile* file, std::u16string* temporaryPath,
                        std::u16string* error);
// Renames the checked, closed temporary file over the target; when the rename fails for good the
// temporary file is deleted and *error names the target. kOutcomeDone or kOutcomeFailed.
int32_t InstallDownloadFile(const std::u16string& temporaryPath, const std::u16string& targetPath,
                            std::u16string* error);
// The longest gzip body accepted for expectedSize decoded bytes; a longer one is cut.
uint64_t MaxBodyBytes(uint64_t expectedSize);

// kServerAnswered with the status code.
std::u16string ServerAnsweredText(int32_t status);
