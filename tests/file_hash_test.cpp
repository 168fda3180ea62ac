#include "pipeline/file_hash.h"

#include <gtest/gtest.h>

#include <string>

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
