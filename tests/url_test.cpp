/*
 * Checks how ParsedUrl::Parse splits a URL into secure, host, port and basePath, and what the
 * record holds after it returns false. One test runs a table of URLs, each through a fresh record;
 * the other fills a record first, then parses text without an accepted scheme. Between them they
 * tell two failures apart: a bad host or port still fills the fields, an unknown scheme changes
 * none.
 */
#include "net/url.h"

#include <gtest/gtest.h>

namespace {

TEST(ParsedUrl, SplitsSchemeHostPortAndBasePath) {
  struct Case {
    const char* url;
    bool ok;
    bool secure;
    const char* host;
    // Leading digits count, so ":8443x" gives 8443; with no colon after an https host it is 443.
    // Zero, negative or non-numeric text makes Parse return false.
    int32_t port;
    // Gains a closing slash where the URL lacks one, and keeps any query: "/p?x=1" becomes
    // "/p?x=1/".
    const char* basePath;
  } cases[] = {
      {"https://updates.test/updates", true, true, "updates.test", 443, "/updates/"},
      {"http://updates.test:8080", true, false, "updates.test", 8080, "/"},
      {"https://updates.test/", true, true, "updates.test", 443, "/"},
      {"https://updates.test:8443/a/b/", true, true, "updates.test", 8443, "/a/b/"},
      {"https://updates.test:8443x/", true, true, "updates.test", 8443, "/"},
      {"https://updates.test: 81/", true, true, "updates.test", 81, "/"},
      {"https://updates.test?x=1", true, true, "updates.test?x=1", 443, "/"},
      {"https://updates.test/p?x=1", true, true, "updates.test", 443, "/p?x=1/"},
      {"https://[::1]:443/", false, true, "[", 0, "/"},  // split at the first colon: port text ":1]"
      {"https://[fe80::1]/x", false, true, "[fe80", 0, "/x/"},
      {"https://127.0.0.1:99999/", true, true, "127.0.0.1", 99999, "/"},
      {"https://User@Host.Test/%41/../", true, true, "User@Host.Test", 443, "/%41/../"},
      {"https://", false, true, "", 443, "/"},
      {"https://:8080/", false, true, "", 8080, "/"},
      {"https://updates.test:/", false, true, "updates.test", 0, "/"},
      {"https://updates.test:0/", false, true, "updates.test", 0, "/"},
      {"https://updates.test:abc/", false, true, "updates.test", 0, "/"},
      {"https://updates.test:-1/", false, true, "updates.test", -1, "/"},
      {"http://updates.test:99999999999/", true, false, "updates.test", INT32_MAX, "/"},  // saturated
  };
  for (const Case& c : cases) {
    ParsedUrl url;
    EXPECT_EQ(url.Parse(c.url), c.ok) << c.url;
    EXPECT_EQ(url.secure, c.secure) << c.url;
    EXPECT_EQ(url.host, c.host) << c.url;
    EXPECT_EQ(url.port, c.port) << c.url;
    EXPECT_EQ(url.basePath, c.basePath) << c.url;
  }
}

TEST(ParsedUrl, UnknownSchemeLeavesTheRecordAsItWas) {
  for (const char* text : {"ftp://updates.test/", "HTTPS://updates.test/", "Http://updates.test/",
                           " https://updates.test/", "https:/updates.test/", "", "updates.test"}) {
    ParsedUrl url;
    // Port 81 and "/old/" differ from the 443 and "/" of a plain https URL, so a partial overwrite
    // shows below.
    ASSERT_TRUE(url.Parse("http://before.test:81/old/"));
    EXPECT_FALSE(url.Parse(text)) << text;
    EXPECT_FALSE(url.secure) << text;
    EXPECT_EQ(url.host, "before.test") << text;
    EXPECT_EQ(url.port, 81) << text;
    EXPECT_EQ(url.basePath, "/old/") << text;
  }
}

}  // namespace
