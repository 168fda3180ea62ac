#include "pipeline/file_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "records/status_board.h"
#include "helpers/temp_folder.h"
#include "pipeline/sha256.h"
#include "platform/file_sharing.h"

namespace {

constexpr char kUntouched[] = "untouched";

std::string DigestOf(const std::string& bytes) {
  Sha256 hash;
  hash.Update(bytes.data(), bytes.size());
  return hash.FinishHex();
}

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = (char)((i * 131 + i / 4099) & 0xff);
  return bytes;
}

class FileHashThreadsSha256 : public ::testing::Test {
 protected:
  void SetUp() override { ResetBoard(board_); }
  StatusBoard board_;
  TempFolder folder_;
};

TEST_F(FileHashThreadsSha256, WholeFilesInEveryBlockLayout) {
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty", ""},
      {"abc", "abc"},
      {"one block exactly", Pattern(kHashBlockBytes)},
      {"one block and one byte", Pattern(kHashBlockBytes + 1)},
      {"two and a half blocks", Pattern(kHashBlockBytes * 5 / 2)},
  };
  for (const Case& c : cases) {
    std::u16string path = folder_.Child(u"f.bin");
    WriteTestFile(path, c.content);
    std::string digest = kUntouched;
    EXPECT_TRUE(HashFileSha256(path, &digest, &board_.cancelRequested)) << c.name;
    EXPECT_EQ(digest, DigestOf(c.content)) << c.name;
  }
  std::string digest;
  WriteTestFile(folder_.Child(u"abc.bin"), "abc");
  ASSERT_TRUE(HashFileSha256(folder_.Child(u"abc.bin"), &digest, nullptr));
  EXPECT_EQ(digest, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The verification pass keeps one buffer and hash for all its files; a cancelled or failed file in
// between must not leak into the next digest.
TEST_F(FileHashThreadsSha256, OneScratchForManyFiles) {
  std::u16string cut = folder_.Child(u"cut.bin");
  WriteTestFile(cut, Pattern(kHashBlockBytes * 2));
  HashScratch scratch;
  for (size_t size : {size_t{0}, size_t{3}, kHashBlockBytes, kHashBlockBytes + 1, size_t{100}}) {
    std::u16string path = folder_.Child(u"f.bin");
    std::string content = Pattern(size);
    WriteTestFile(path, content);
    std::string digest = kUntouched;
    EXPECT_TRUE(HashFileSha256(path, &digest, &board_.cancelRequested, scratch)) << size;
    EXPECT_EQ(digest, DigestOf(content)) << size;
    // Leaves the hash in the middle of a file and then fails an open.
    board_.cancelRequested = true;
    EXPECT_FALSE(HashFileSha256(cut, &digest, &board_.cancelRequested, scratch));
    board_.cancelRequested = false;
    EXPECT_FALSE(HashFileSha256(folder_.Child(u"missing.bin"), &digest, nullptr, scratch));
    EXPECT_EQ(digest, DigestOf(content)) << size;
  }
}

TEST_F(FileHashThreadsSha256, CancelStopsAfterTheFirstBlockButAnEmptyFileStillHashes) {
  board_.cancelRequested = true;
  struct Case {
    const char* name;
    size_t size;
    bool hashed;
  } cases[] = {
      {"empty", 0, true},
      {"one byte", 1, false},
      {"one block exactly", kHashBlockBytes, false},
      {"three blocks", kHashBlockBytes * 3, false},
  };
  for (const Case& c : cases) {
    std::u16string path = folder_.Child(u"f.bin");
    WriteTestFile(path, Pattern(c.size));
    std::string digest = kUntouched;
    EXPECT_EQ(HashFileSha256(path, &digest, &board_.cancelRequested), c.hashed) << c.name;
    EXPECT_EQ(digest, c.hashed ? DigestOf("") : kUntouched) << c.name;
  }
  // Without a cancel source the flag means nothing.
  std::string digest;
  EXPECT_TRUE(HashFileSha256(folder_.Child(u"f.bin"), &digest, nullptr));
}

TEST_F(FileHashThreadsSha256, WhatCannotBeOpenedFailsWithoutTouchingTheOutput) {
  platform::CreateFolder(folder_.Child(u"Data"));
  for (const char16_t* name : {u"missing.bin", u"Data", u"Data\\nested\\missing.bin"}) {
    std::string digest = kUntouched;
    EXPECT_FALSE(HashFileSha256(folder_.Child(name), &digest, &board_.cancelRequested));
    EXPECT_EQ(digest, kUntouched);
  }
}

// A list of files as HashFilesInPairs takes them, keeping what it is told of each.
class ListQueue final : public FileHashQueue {
 public:
  struct Result {
    int calls = 0;
    bool hashed = false;
    std::string digest;
  };

  explicit ListQueue(std::vector<std::u16string> paths) : paths_(std::move(paths)), results_(paths_.size()) {}

  const std::u16string* Next(size_t* id, std::u16string* scratch) override {
    if (next_ == paths_.size()) return nullptr;
    *id = next_;
    *scratch = paths_[next_++];
    return scratch;
  }
  void Done(size_t id, bool hashed, std::string digest) override {
    Result& result = results_.at(id);
    ++result.calls;
    result.hashed = hashed;
    result.digest = std::move(digest);
  }
  const Result& At(size_t id) const { return results_[id]; }

 private:
  std::vector<std::u16string> paths_;
  size_t next_ = 0;
  std::vector<Result> results_;
};

// Files of every length around a SHA block and a read block, and ones that cannot be opened, in
// several orders (so each is paired with shorter and longer ones, and outlasts or is outlasted):
// each gets the digest it has alone, once. One scratch serves every order.
TEST_F(FileHashThreadsSha256, PairsGiveEachFileItsOwnDigest) {
  const size_t sizes[] = {0,  1,  63, 64, 65, 1000, kHashBlockBytes - 1, kHashBlockBytes, kHashBlockBytes + 1,
                          kHashBlockBytes * 5 / 2, kHashBlockBytes * 3 + 100, 0, 4096};
  platform::CreateFolder(folder_.Child(u"Data"));
  struct File {
    std::u16string path;
    bool opens;
    std::string digest;
  };
  std::vector<File> files;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    std::u16string path = folder_.Child(u"f" + std::u16string(1, (char16_t)(u'a' + i)) + u".bin");
    std::string content = Pattern(sizes[i]);
    WriteTestFile(path, content);
    files.push_back({path, true, DigestOf(content)});
  }
  files.push_back({folder_.Child(u"missing.bin"), false, ""});
  files.push_back({folder_.Child(u"Data"), false, ""});

  struct Order {
    const char* name;
    void (*arrange)(std::vector<size_t>&);
  } orders[] = {
      {"as listed", [](std::vector<size_t>&) {}},
      {"reversed", [](std::vector<size_t>& o) { std::reverse(o.begin(), o.end()); }},
      {"largest in the middle", [](std::vector<size_t>& o) { std::rotate(o.begin(), o.begin() + 9, o.end()); }},
      {"alternating", [](std::vector<size_t>& o) {
         std::stable_partition(o.begin(), o.end(), [](size_t i) { return i % 2 == 0; });
       }},
  };
  HashPairScratch scratch;
  for (const Order& order : orders) {
    std::vector<size_t> picks(files.size());
    for (size_t i = 0; i < picks.size(); ++i) picks[i] = i;
    order.arrange(picks);
    std::vector<std::u16string> paths;
    for (size_t pick : picks) paths.push_back(files[pick].path);
    ListQueue queue(paths);
    HashFilesInPairs(queue, &board_.cancelRequested, scratch);
    for (size_t i = 0; i < picks.size(); ++i) {
      const File& file = files[picks[i]];
      const ListQueue::Result& result = queue.At(i);
      EXPECT_EQ(result.calls, 1) << order.name << " #" << i;
      EXPECT_EQ(result.hashed, file.opens) << order.name << " #" << i;
      EXPECT_EQ(result.digest, file.digest) << order.name << " #" << i;
    }
  }
}

// With a cancel pending, every file in hand fails after its first block, but an empty one still
// hashes, as HashFileSha256 has it; each is reported once.
TEST_F(FileHashThreadsSha256, PairsStopOnCancel) {
  std::vector<std::u16string> paths;
  std::vector<bool> empty;
  for (size_t size : {size_t{0}, kHashBlockBytes * 3, size_t{10}, size_t{0}, kHashBlockBytes + 1, size_t{0}}) {
    paths.push_back(folder_.Child(u"f" + std::u16string(1, (char16_t)(u'a' + paths.size())) + u".bin"));
    WriteTestFile(paths.back(), Pattern(size));
    empty.push_back(size == 0);
  }
  board_.cancelRequested = true;
  ListQueue queue(paths);
  HashPairScratch scratch;
  HashFilesInPairs(queue, &board_.cancelRequested, scratch);
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(queue.At(i).calls, 1) << i;
    EXPECT_EQ(queue.At(i).hashed, empty[i]) << i;
    EXPECT_EQ(queue.At(i).digest, empty[i] ? DigestOf("") : "") << i;
  }
}

TEST_F(FileHashThreadsSha256, FileHeldWithoutReadSharingFails) {
  if (!platform::ShareModesAreEnforced()) {
    GTEST_SKIP() << "this system has no share modes: a file held open by another program is still read";
  }
  std::u16string path = folder_.Child(u"Main.exe");
  WriteTestFile(path, "MZ");
  platform::UnsharedFile holder;
  ASSERT_TRUE(holder.Open(path));
  std::string digest = kUntouched;
  EXPECT_FALSE(HashFileSha256(path, &digest, &board_.cancelRequested));
  EXPECT_EQ(digest, kUntouched);
  holder.Close();
  EXPECT_TRUE(HashFileSha256(path, &digest, &board_.cancelRequested));
  EXPECT_EQ(digest, DigestOf("MZ"));
}

}  // namespace
