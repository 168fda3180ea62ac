#include "pipeline/file_hash.h"

#include <algorithm>
#include <new>

#include "platform/files.h"

namespace {

constexpr size_t kShaBlockBytes = 64;

// One file being read and hashed block by block.
struct HashLane {
  platform::InputFile file;
  unsigned char* buffer = nullptr;  // kHashBlockBytes
  Sha256* hash = nullptr;
  std::u16string pathScratch;
  size_t id = 0;
  bool busy = false;   // a file is open in the lane
  bool ended = false;  // the bytes held are the file's last: its end or a read error came
  size_t start = 0;    // where the bytes read and not yet hashed begin in the buffer
  size_t held = 0;     // how many they are
  uint64_t total = 0;  // bytes read from the file so far
};

bool StartFile(HashLane& lane, const std::u16string& path) {
  if (!lane.file.Open(path)) return false;
  lane.hash->Restart();
  lane.busy = true;
  lane.ended = false;
  lane.start = 0;
  lane.held = 0;
  lane.total = 0;
  return true;
}

// A read error ends the file early like its end would: the caller's comparison with the expected
// digest then rejects it.
void ReadBlock(HashLane& lane) {
  size_t got = 0;
  if (!lane.file.Read(lane.buffer, kHashBlockBytes, &got) || got == 0) {
    lane.ended = true;
    return;
  }
  lane.start = 0;
  lane.held = got;
  lane.total += got;
  // A short read that reaches the size the file had when opened is its end: asking again would
  // only hear so, one more call per file. A file still growing gives full blocks until its end.
  if (got < kHashBlockBytes && lane.total >= lane.file.SizeAtOpen()) lane.ended = true;
}

void HashHeld(HashLane& lane, size_t length) {
  lane.hash->Update(lane.buffer + lane.start, length);
  lane.start += length;
  lane.held -= length;
}

// Whole blocks of both lanes side by side; a lane's bytes short of a block (a file's tail) alone,
// so no incomplete block is left in a hash whose file goes on.
void HashBoth(HashLane& first, HashLane& second) {
  size_t length = std::min(first.held, second.held) / kShaBlockBytes * kShaBlockBytes;
  if (length == 0) {
    if (first.held < kShaBlockBytes) HashHeld(first, first.held);
    if (second.held < kShaBlockBytes) HashHeld(second, second.held);
    return;
  }
  UpdateSideBySide(*first.hash, first.buffer + first.start, *second.hash, second.buffer + second.start, length);
  first.start += length;
  first.held -= length;
  second.start += length;
  second.held -= length;
}

void EndFile(HashLane& lane, FileHashQueue& queue, bool hashed) {
  std::string digest = lane.hash->FinishHex();
  lane.file.Close();
  lane.busy = false;
  queue.Done(lane.id, hashed, hashed ? std::move(digest) : std::string());
}

// Opens the queue's next file in the lane; a file that does not open is done at once. False when
// the queue has no more.
bool TakeNextFile(HashLane& lane, FileHashQueue& queue) {
  for (;;) {
    const std::u16string* path = queue.Next(&lane.id, &lane.pathScratch);
    if (!path) return false;
    if (StartFile(lane, *path)) return true;
    queue.Done(lane.id, false, std::string());
  }
}

}  // namespace

bool HashFileSha256(const std::u16string& path, std::string* digestText, const std::atomic<bool>* cancelFlag) {
  HashScratch scratch;
  return HashFileSha256(path, digestText, cancelFlag, scratch);
}

bool HashFileSha256(const std::u16string& path, std::string* digestText, const std::atomic<bool>* cancelFlag,
                    HashScratch& scratch) {
  if (!scratch.buffer) scratch.buffer.reset(new (std::nothrow) unsigned char[kHashBlockBytes]);
  HashLane lane;
  lane.buffer = scratch.buffer.get();
  lane.hash = &scratch.hash;
  if (!lane.buffer || !StartFile(lane, path)) return false;
  bool ok = true;
  for (;;) {
    ReadBlock(lane);
    if (lane.held == 0) break;
    HashHeld(lane, lane.held);
    // Tested only after a block, so an empty file still hashes when a cancel is pending.
    if (cancelFlag && cancelFlag->load()) {
      ok = false;
      break;
    }
    if (lane.ended) break;
  }
  std::string digest = scratch.hash.FinishHex();
  if (ok) *digestText = std::move(digest);
  return ok;
}

void HashFilesInPairs(FileHashQueue& queue, const std::atomic<bool>* cancelFlag, HashPairScratch& scratch) {
  if (!scratch.buffers) scratch.buffers.reset(new (std::nothrow) unsigned char[2 * kHashBlockBytes]);
  if (!scratch.buffers) {
    // Without buffers no file can be read: each fails, as HashFileSha256 would fail it.
    std::u16string pathScratch;
    size_t id = 0;
    while (queue.Next(&id, &pathScratch)) queue.Done(id, false, std::string());
    return;
  }
  HashLane lanes[2];
  for (int k = 0; k < 2; ++k) {
    lanes[k].buffer = scratch.buffers.get() + k * kHashBlockBytes;
    lanes[k].hash = &scratch.hashes[k];
  }
  bool queueEmpty = false;
  for (;;) {
    for (HashLane& lane : lanes) {
      if (!lane.busy && !queueEmpty) queueEmpty = !TakeNextFile(lane, queue);
    }
    if (!lanes[0].busy && !lanes[1].busy) return;
    bool laneFreed = false;
    for (HashLane& lane : lanes) {
      if (!lane.busy || lane.held > 0) continue;
      if (!lane.ended) ReadBlock(lane);
      if (lane.held == 0) {
        EndFile(lane, queue, true);
        laneFreed = true;
      }
    }
    if (laneFreed) continue;  // the free lane takes the next file before anything is hashed
    if (lanes[0].busy && lanes[1].busy) {
      HashBoth(lanes[0], lanes[1]);
    } else {
      HashLane& lane = lanes[0].busy ? lanes[0] : lanes[1];
      HashHeld(lane, lane.held);
    }
    // Tested only after hashing, so an empty file still hashes when a cancel is pending.
    if (cancelFlag && cancelFlag->load()) {
      for (HashLane& lane : lanes) {
        if (lane.busy) EndFile(lane, queue, false);
      }
    }
  }
}
