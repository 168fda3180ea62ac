/*
 * Puts files where the local web server finds them and builds the addresses and digests tests
 * compare against. ServeGzip compresses and then goes through ServeFile, so both kinds of file get
 * their place from LocalPath.
 */
#include "helpers/served_files.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "helpers/gunzip.h"
#include "helpers/temp_folder.h"
#include "pipeline/sha256.h"
#include "support/text.h"

namespace {

std::u16string LocalPath(const std::u16string& www, const std::string& site, const std::string& path) {
  std::u16string local = www + u"\\" + Utf8ToWide(site) + u"\\" + Utf8ToWide(path);
  // The whole joined path is converted, so a path such as "data/a.bin" lands in a subfolder as
  // "data\a.bin".
  for (char16_t& c : local) {
    if (c == u'/') c = u'\\';
  }
  return local;
}

}  // namespace

uint64_t ServeGzip(const std::u16string& www, const std::string& site, const std::string& path,
                   const std::string& plain) {
  std::string gz = Gzip(plain);
  ServeFile(www, site, path + ".gz", gz);
  return gz.size();
}

void ServeFile(const std::u16string& www, const std::string& site, const std::string& path, const std::string& bytes) {
  WriteTestFile(LocalPath(www, site, path), bytes);
}

std::string SiteUrlText(bool secure, int port, const std::string& site) {
  return std::string(secure ? "https" : "http") + "://localhost:" + std::to_string(port) + "/" + site + "/";
}

std::string DigestOf(const std::string& bytes) {
  Sha256 hash;
  hash.Update(bytes.data(), bytes.size());
  return hash.FinishHex();
}

std::string FaultPlain() {
  std::string plain;
  char line[64];
  for (int i = 0; i < 4000; ++i) {
    // A line is 30 bytes with its newline, so the body is 120,000 bytes. It must stay equal to the
    // text the fault server compresses.
    snprintf(line, sizeof line, "QELD Corvane fault body %05d\n", i);
    plain += line;
  }
  return plain;
}
