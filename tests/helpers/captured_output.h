// Standard output and error of a command run in-process, caught in files of the test's own scratch
// folder (tmpfile() would write to the root of the drive on Windows, where a player may not write).
#pragma once
#include <cstdio>
#include <string>

#include "helpers/temp_folder.h"

class CapturedOutput {
 public:
  CapturedOutput();
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  FILE* out() const { return out_; }
  FILE* err() const { return err_; }
  // Everything written so far.
  std::string OutText() const { return Read(out_); }
  std::string ErrText() const { return Read(err_); }

 private:
  static std::string Read(FILE* file);

  TempFolder folder_;
  FILE* out_;
  FILE* err_;
};
