/*
 * Catches a command's output in two scratch files that can be read back between writes.
 */
#include "helpers/captured_output.h"

#include <gtest/gtest.h>

CapturedOutput::CapturedOutput()
    : out_(platform::OpenStream(folder_.Child(u"out.txt"), "w+b")),
      err_(platform::OpenStream(folder_.Child(u"err.txt"), "w+b")) {
  EXPECT_TRUE(out_ && err_);
}

CapturedOutput::~CapturedOutput() {
  if (out_) fclose(out_);
  if (err_) fclose(err_);
}

std::string CapturedOutput::Read(FILE* file) {
  if (!file) return "";
  fflush(file);
  long end = ftell(file);
  std::string text(end > 0 ? (size_t)end : 0, '\0');
  rewind(file);
  text.resize(fread(text.data(), 1, text.size(), file));
  // Back to the end, so later writes append and the next ftell gives the full length.
  fseek(file, 0, SEEK_END);
  return text;
}
