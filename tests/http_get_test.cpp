#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "helpers/temp_folder.h"
#include "helpers/test_servers.h"
#include "net/access_token.h"
#include "net/gcm.h"
#include "net/https_connection.h"
#include "pipeline/sha256.h"
#include "platform/memory_use.h"

namespace {

struct Received {
  std::string body;
  int pieces = 0;
  size_t largestPiece = 0;
  int refuseFrom = -1;  // refuse the piece with this index
};

bool Collect(void* context, const char* data, size_t length) {
  Received* r = static_cast<Received*>(context);
  if (r->pieces == r->refuseFrom) return false;
  ++r->pieces;
  r->largestPiece = std::max(r->largestPiece, length);
  r->body.append(data, length);
  return true;
}

bool Hash(void* context, const char* data, size_t length) {
  static_cast<Sha256*>(context)->Update(data, length);
  return length > 0 && length <= static_cast<size_t>(kReceiveBufferSize);
}

std::string FileDigest(const std::u16string& path) {
  std::string bytes = ReadTestFile(path);
  Sha256 hash;
  hash.Update(bytes.data(), bytes.size());
  return hash.FinishHex();
}

class HttpGetThreadsGcm : public ServerTest {
 protected:
  // The server's number for the connection that answered.
  std::string ConnectionNumber(HttpsConnection* connection, const ParsedUrl& url) {
    std::string body, error;
    EXPECT_EQ(connection->Get(url, "conn", DocumentBodySink, &body, &error), 200) << error;
    EXPECT_FALSE(body.empty());
    return body;
  }
};

TEST_F(HttpGetThreadsGcm, KeepsTheConnectionAliveAcrossRequests) {
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "tls" : "plain");
    HttpsConnection connection(anchors_);
    ParsedUrl url = LocalUrl(secure, "localhost", secure ? servers_.https : servers_.http);
    std::string first = ConnectionNumber(&connection, url);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(ConnectionNumber(&connection, url), first) << i;

    // A 404 with a body leaves the connection at the next response.
    Received missing;
    std::string error;
    EXPECT_EQ(connection.Get(url, "no-such-file.bin", Collect, &missing, &error), 404);
    EXPECT_EQ(missing.pieces, 0);
    EXPECT_TRUE(connection.State().isOpen);
    EXPECT_EQ(ConnectionNumber(&connection, url), first);

    // Another server (here another port) is not reused; coming back needs a new connection too.
    ParsedUrl other = LocalUrl(secure, "localhost", secure ? servers_.idleHttps : servers_.idleHttp);
    std::string second = ConnectionNumber(&connection, other);
    EXPECT_NE(second, first);
    EXPECT_EQ(connection.State().port, other.port);
    std::string third = ConnectionNumber(&connection, url);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
  }
}

TEST_F(HttpGetThreadsGcm, LargeBodiesStreamIntact) {
  std::string expected = FileDigest(servers_.www + u"\\large.bin");
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "tls" : "plain");
    HttpsConnection connection(anchors_);
    ParsedUrl url = LocalUrl(secure, "localhost", secure ? servers_.https : servers_.http);
    for (int round = 0; round < 2; ++round) {
      Sha256 hash;
      std::string error;
      EXPECT_EQ(connection.Get(url, "large.bin", Hash, &hash, &error), 200) << error;
      EXPECT_EQ(hash.FinishHex(), expected);
      EXPECT_TRUE(connection.State().isOpen);
    }
  }
}

// The records of an AES-GCM connection go through the GCM code this process chose: the processor's
// instructions, or mbedTLS's own code when they are missing or the portable code is forced (the
// test program runs once more that way). The body arrives intact either way.
TEST_F(HttpGetThreadsGcm, AesGcmRecordsTakeTheCodeChosen) {
  const std::string expected = FileDigest(servers_.www + u"\\large.bin");
  HttpsConnection connection(anchors_);
  ParsedUrl url = LocalUrl(true, "localhost", servers_.aesGcm);
  const GcmMessageCounts before = GcmMessagesSoFar();
  Sha256 hash;
  std::string error;
  ASSERT_EQ(connection.Get(url, "large.bin", Hash, &hash, &error), 200) << error;
  EXPECT_EQ(hash.FinishHex(), expected);
  EXPECT_STREQ(mbedtls_ssl_get_ciphersuite(&connection.State().ssl), "TLS-ECDHE-ECDSA-WITH-AES-256-GCM-SHA384");
  const GcmMessageCounts after = GcmMessagesSoFar();
  const char* forced = std::getenv(kForcePortableGcmVariable);
  const bool fastGcm = ProcessorHasGcmInstructions() && (forced == nullptr || forced[0] == '\0');
  // 8 MiB come in records of at most 16 KiB.
  const uint64_t records = 8 * 1024 / 16;
  const uint64_t chosen = fastGcm ? after.instructions - before.instructions : after.portable - before.portable;
  const uint64_t other = fastGcm ? after.portable - before.portable : after.instructions - before.instructions;
  EXPECT_GE(chosen, records);
  EXPECT_EQ(other, 0u);
}

TEST_F(HttpGetThreadsGcm, IdleConnectionClosedByTheServerIsRetriedOnce) {
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "tls" : "plain");
    HttpsConnection connection(anchors_);
    ParsedUrl url = LocalUrl(secure, "localhost", secure ? servers_.idleHttps : servers_.idleHttp);
    std::string first = ConnectionNumber(&connection, url);
    EXPECT_TRUE(connection.State().isOpen);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the server keeps idle ones for 1 s
    std::string small = ReadTestFile(servers_.www + u"\\small.bin");
    Received r;
    std::string error = "untouched";
    EXPECT_EQ(connection.Get(url, "small.bin", Collect, &r, &error), 200);
    EXPECT_EQ(error, "untouched");
    EXPECT_TRUE(r.body == small) << r.body.size() << " bytes";
    EXPECT_NE(ConnectionNumber(&connection, url), first);
  }
}

TEST_F(HttpGetThreadsGcm, SinkThatRefusesCancelsAndCloses) {
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "tls" : "plain");
    HttpsConnection connection(anchors_);
    ParsedUrl url = LocalUrl(secure, "localhost", secure ? servers_.https : servers_.http);
    for (int refuse : {0, 3}) {
      Received r;
      r.refuseFrom = refuse;
      std::string error;
      EXPECT_EQ(connection.Get(url, "large.bin", Collect, &r, &error), kOutcomeStopped);
      EXPECT_EQ(error, "cancelado");
      EXPECT_EQ(r.pieces, refuse);
      EXPECT_FALSE(connection.State().isOpen);
    }
    // The next request starts cleanly on a new connection.
    Received r;
    std::string error;
    EXPECT_EQ(connection.Get(url, "small.bin", Collect, &r, &error), 200) << error;
    EXPECT_EQ(r.body.size(), 4096u);
  }
}

TEST_F(HttpGetThreadsGcm, SendsExactlyTheRequestHead) {
  HttpsConnection connection(anchors_);
  ParsedUrl url;
  ASSERT_TRUE(url.Parse("http://127.0.0.1:" + std::to_string(servers_.scripted) + "/base/dir"));
  std::string body, error;
  ASSERT_EQ(connection.Get(url, "echo", DocumentBodySink, &body, &error), 200) << error;
  std::string token = AccessToken();
  EXPECT_EQ(body,
            "GET /base/dir/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: CorvaneLauncherWin7/2\r\n"
            "Accept-Encoding: identity\r\nConnection: keep-alive\r\n" +
                (token.empty() ? std::string() : "X-Corvane-Token: " + token + "\r\n") + "\r\n");
}

TEST_F(HttpGetThreadsGcm, ScriptedAnswers) {
  const std::string chunkedBody = "hello0123456789, chunked, abcdefghijklmnopqrstuvwxyz";
  std::string closeDelimited;
  for (int i = 0; i < 1000; ++i) closeDelimited += "body until the end";
  struct Case {
    const char* path;
    int result;
    std::string body;
    const char* error;  // null: left untouched
    bool staysOpen;
  } cases[] = {
      {"chunked", 200, chunkedBody, nullptr, true},
      {"chunked-and-length", 200, chunkedBody, nullptr, true},
      {"lf-only", 200, "bare", nullptr, true},
      {"zero", 200, "", nullptr, true},
      {"two-lengths", 200, "last", nullptr, true},
      {"missing-30", 404, "", nullptr, true},
      {"redirect", 301, "", nullptr, true},
      {"close-header", 200, "close", nullptr, false},
      {"close-delimited", 200, closeDelimited, nullptr, false},
      // Without a length only an orderly close ends the body; a stall cuts it.
      {"silent-body", kOutcomeNoAnswer, "partial body", "Se cortó la descarga", false},
      {"short", kOutcomeNoAnswer, "only ten..", "Se cortó la descarga", false},
      {"chunk-cut", kOutcomeNoAnswer, "only part", "Se cortó la descarga", false},
      {"long-chunk-line", kOutcomeNoAnswer, "", "Se cortó la descarga", false},
      {"header-cut", kOutcomeNoAnswer, "", "Se cortó la conexión con el servidor", false},
      {"long-header", kOutcomeNoAnswer, "", "Se cortó la conexión con el servidor", false},
      {"silent", kOutcomeNoAnswer, "", "Se cortó la conexión con el servidor", false},
      {"no-http", kOutcomeNoAnswer, "", "Respuesta inválida del servidor", false},
      {"empty-status", kOutcomeNoAnswer, "", "Respuesta inválida del servidor", false},
      {"no-space", kOutcomeNoAnswer, "", "Respuesta inválida del servidor", false},
      {"negative-status", kOutcomeNoAnswer, "", "Respuesta inválida del servidor", false},
      // A chunk size is hex digits and nothing else before its extensions.
      {"negative-chunk", kOutcomeNoAnswer, "", "Respuesta inválida del servidor", false},
      {"hex-prefix-chunk", kOutcomeNoAnswer, "", "Respuesta inválida del servidor", false},
      {"junk-after-chunk-size", kOutcomeNoAnswer, "", "Respuesta inválida del servidor", false},
      {"huge-chunk", kOutcomeNoAnswer, "", "Respuesta inválida del servidor", false},
      // The lines around a chunk's data are short in every real answer; long ones count as a
      // dropped connection. An extension of a few hundred bytes still passes.
      {"chunk-line-within-cap", 200, "hello", nullptr, true},
      {"chunk-line-over-cap", kOutcomeNoAnswer, "", "Se cortó la descarga", false},
      {"chunk-end-over-cap", kOutcomeNoAnswer, "hello", "Se cortó la descarga", false},
      // An error's body is read past up to a bound that its framing counts toward as well.
      {"padded-chunks-404", 404, "", nullptr, false},
      // More than the response frames: neither the body nor what follows can be trusted.
      {"longer-than-length", kOutcomeNoAnswer, "body", "Respuesta inválida del servidor", false},
      // Read as a number, "-5" would run the body to the end of the connection.
      {"negative-length", kOutcomeNoAnswer, "", "Respuesta inválida del servidor", false},
      {"endless-header", kOutcomeNoAnswer, "", "Respuesta inválida del servidor", false},
      // The body of an error is read past only up to a bound; the connection ends there.
      {"endless-chunked-404", 404, "", nullptr, false},
  };
  ParsedUrl url = LocalUrl(false, "127.0.0.1", servers_.scripted);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Short enough for the silent cases, long enough for a busy machine to answer the others.
    HttpsConnection connection(anchors_, 2000);
    Received r;
    std::string error = "untouched";
    EXPECT_EQ(connection.Get(url, c.path, Collect, &r, &error), c.result);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(error, c.error ? c.error : "untouched");
    EXPECT_EQ(connection.State().isOpen, c.staysOpen);
    if (c.staysOpen) {
      // Nothing of the answer is left over: the next answer on the same connection reads cleanly.
      std::string echo;
      EXPECT_EQ(connection.Get(url, "echo", DocumentBodySink, &echo, &error), 200);
      EXPECT_EQ(echo.compare(0, 10, "GET /echo "), 0) << echo;
    }
  }
}

// The callers' caps count the body's data. One-byte chunks between lines of some 250 bytes would
// bring two hundred and fifty times those caps through the connection: a chunked body's framing
// may not outgrow its data by more than a fixed allowance.
TEST_F(HttpGetThreadsGcm, ChunkedFramingIsHeldToTheDataItCarries) {
  ParsedUrl url = LocalUrl(false, "127.0.0.1", servers_.scripted);
  HttpsConnection connection(anchors_, 2000);
  Received r;
  std::string error;
  EXPECT_EQ(connection.Get(url, "padded-chunks", Collect, &r, &error), kOutcomeNoAnswer);
  EXPECT_EQ(error, "Respuesta inválida del servidor");
  EXPECT_FALSE(connection.State().isOpen);
  // The server sends 600 chunks of "a", 150 KB with their lines.
  EXPECT_GT(r.body.size(), 0u);
  EXPECT_LT(r.body.size(), 600u);
  EXPECT_EQ(r.body, std::string(r.body.size(), 'a'));
}

// A response that arrives after a complete one, unasked for, must never pass for the answer to
// the next request on the same connection.
TEST_F(HttpGetThreadsGcm, BytesArrivingOnAnIdleConnectionAreNeverTheNextAnswer) {
  ParsedUrl url = LocalUrl(false, "127.0.0.1", servers_.scripted);
  HttpsConnection connection(anchors_, 2000);
  std::string body, error;
  ASSERT_EQ(connection.Get(url, "longer-later", DocumentBodySink, &body, &error), 200) << error;
  EXPECT_EQ(body, "body");
  // The server sends its forged response 0.2 s after the first one.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::string echo;
  ASSERT_EQ(connection.Get(url, "echo", DocumentBodySink, &echo, &error), 200) << error;
  EXPECT_EQ(echo.compare(0, 10, "GET /echo "), 0) << echo;
}

// One byte every 50 ms never trips the read time-out; the speed floor cuts it as a dropped
// transfer, in the head or in the body. A fast answer under the same floor goes through.
TEST_F(HttpGetThreadsGcm, TransferBelowTheSpeedFloorIsCut) {
  struct Case {
    const char* path;
    int result;
    const char* error;
  } cases[] = {
      {"drip", kOutcomeNoAnswer, "Se cortó la descarga"},
      {"drip-head", kOutcomeNoAnswer, "Se cortó la descarga"},
      {"close-delimited", 200, "untouched"},
  };
  ParsedUrl url = LocalUrl(false, "127.0.0.1", servers_.scripted);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HttpsConnection connection(anchors_, 2000, SpeedFloor{1024, 500});
    Received r;
    std::string error = "untouched";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.Get(url, c.path, Collect, &r, &error), c.result);
    // The server gives up dripping after a minute; the floor must have cut it long before.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(connection.State().isOpen);  // a close-delimited body ends the connection too
  }
}

struct Counted {
  uint64_t bytes = 0;
  uint64_t stopAt = 0;
};

bool CountUpTo(void* context, const char*, size_t length) {
  Counted* counted = static_cast<Counted*>(context);
  counted->bytes += length;
  return counted->bytes < counted->stopAt;
}

// Answers without end are cut within a bound, and what streams through is not kept: 32 MiB of an
// endless body pass while the process's memory stays where it was.
TEST_F(HttpGetThreadsGcm, AnswersWithoutEndAreCutAndNotKept) {
  struct Case {
    const char* path;
    int result;
    uint64_t sinkBytesAtLeast;
  } cases[] = {
      {"endless-header", kOutcomeNoAnswer, 0},
      {"endless-chunked-404", 404, 0},
      {"endless-chunked", kOutcomeStopped, 32u << 20},
  };
  ParsedUrl url = LocalUrl(false, "127.0.0.1", servers_.scripted);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HttpsConnection connection(anchors_, 5000);
    Counted counted{0, 32u << 20};
    std::string error;
    uint64_t before = platform::ResidentMemoryBytes();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.Get(url, c.path, CountUpTo, &counted, &error), c.result) << error;
    // The server gives up after a minute: a cut that waited for it came from the server.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    uint64_t after = platform::ResidentMemoryBytes();
    EXPECT_GE(counted.bytes, c.sinkBytesAtLeast);
    EXPECT_FALSE(connection.State().isOpen);
    EXPECT_GT(before, 0u);
    EXPECT_LT(after, before + (16u << 20)) << "grew by " << (after - before) / 1024 << " KiB";
  }
}

TEST_F(HttpGetThreadsGcm, FailedConnectReturnsItsMessage) {
  HttpsConnection connection(anchors_);
  std::string error;
  EXPECT_EQ(connection.Get(LocalUrl(true, "localhost", servers_.otherName), "small.bin", nullptr, nullptr, &error), kOutcomeNoAnswer);
  EXPECT_EQ(error.rfind("El certificado del servidor no es válido: ", 0), 0u) << error;
}

}  // namespace
