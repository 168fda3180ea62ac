// The local servers started by tests/servers/start.sh (nginx and the scripted fault server), as
// the environment describes them. Tests that need them derive their fixture from ServerTest: it
// fails the test when the description is missing, and skips it only when start.sh reported the
// servers as unavailable on this machine.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/trust_anchors.h"
#include "net/url.h"

struct TestServers {
  int http = 0;          // nginx, plain
  int https = 0;         // nginx, TLS, valid certificate for "localhost"
  int expired = 0;       // nginx, TLS, expired "localhost" certificate from the test authority
  int otherName = 0;     // nginx, TLS, valid certificate for another name
  int untrusted = 0;     // nginx, TLS, expired "localhost" certificate from another authority
  int idleHttp = 0;      // nginx, plain, closes idle kept-alive connections after one second
  int idleHttps = 0;     // the same over TLS
  int aesGcm = 0;        // nginx, TLS, offers ECDHE-ECDSA-AES256-GCM-SHA384 only
  int scripted = 0;      // fault server: the path picks the answer
  int silent = 0;        // fault server: accepts and never answers
  int scriptedTls = 0;   // fault server over TLS ("localhost" certificate from the test authority)
  int dripHandshake = 0; // fault server, TLS: the handshake one byte at a time
  int dripRecord = 0;    // fault server, TLS: every answer one byte at a time inside its record
  std::u16string caDer;  // the test authority's certificate (DER), as a local path
  std::u16string www;    // nginx's document folder, as a local path
};

// A path of the Unix side as this program opens it: "\a\b" on POSIX, "Z:\a\b" under Wine.
std::u16string UnixPathToLocal(const std::string& unixPath);

// "scheme://host:port/".
ParsedUrl LocalUrl(bool secure, const char* host, int port);

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override;

  TestServers servers_;
  std::string caDerBytes_;
  // The compiled-in anchors followed by the test authority; lives as long as the test.
  std::vector<TrustAnchor> anchors_;
};
