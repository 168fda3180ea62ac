// What the publisher's tests start from: a scratch game folder to put files in, and an output
// folder beside it for the release.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "helpers/temp_folder.h"
#include "support/paths.h"

class PublishFixture : public ::testing::Test {
 protected:
  std::u16string Game() const { return temp_.Child(u"game"); }
  std::u16string Out() const { return temp_.Child(u"out"); }

  // path uses "/" as the manifest does.
  void Put(const std::string& path, const std::string& bytes) {
    std::u16string local;
    ASSERT_TRUE(ManifestPathToLocal(Game(), path, &local)) << path;
    WriteTestFile(local, bytes);
    files_[path] = bytes;
  }

  TempFolder temp_;
  std::map<std::string, std::string> files_;  // what the game folder holds
};
