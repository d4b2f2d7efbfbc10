// Faulty and hostile peers on loopback: every run ends in time, with its message, and leaves
// lastSync, threads and descriptors as they were.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>

#include "base/text.h"
#include "tests/support/child_process.h"
#include "tests/support/mount_namespace.h"
#include "tests/support/process_state.h"
#include "tests/support/scripted_server.h"
#include "tests/support/sync_sandbox.h"
#include "tests/support/test_certs.h"
#include "tests/support/test_server.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using test::ScriptedConnection;
using test::ScriptedServer;

class NetworkFaults : public ::testing::Test {
 protected:
  struct Outcome {
    std::string message;
    std::chrono::steady_clock::duration elapsed;
    std::chrono::steady_clock::time_point ended;  // when the run returned its failure
  };

  // Runs once against the configured endpoint and checks what every failed run must leave.
  Outcome failedRun(const SyncSettings& settings) {
    const std::string before = test::readFile(sandbox_.configFile());
    const int threads = test::settledThreadCount();
    const int fds = test::openFdCount();
    const auto started = std::chrono::steady_clock::now();
    Outcome outcome{test::SyncSandbox::failure(settings), {}, {}};
    outcome.ended = std::chrono::steady_clock::now();
    outcome.elapsed = outcome.ended - started;
    EXPECT_EQ(test::readFile(sandbox_.configFile()), before) << "lastSync changed";
    EXPECT_TRUE(test::countsSettle(threads, fds))
        << "threads " << threads << " -> " << test::threadCount() << ", fds " << fds << " -> "
        << test::openFdCount();
    EXPECT_TRUE(isValidUtf8(outcome.message));
    EXPECT_FALSE(hasControlCharacters(outcome.message)) << outcome.message;
    return outcome;
  }

  SyncSettings shortLimits(std::chrono::seconds idle, std::chrono::milliseconds wait) const {
    SyncSettings s = sandbox_.settings();
    s.http.idleTimeout = idle;
    s.http.waitLimit = wait;
    return s;
  }

  test::SyncSandbox sandbox_;
};

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Sends `bytes` one at a time, `gap` apart.
void drip(ScriptedConnection& c, const std::string& bytes, std::chrono::milliseconds gap) {
  for (char byte : bytes) {
    if (!c.send(std::string(1, byte)) || !c.pause(gap)) return;
  }
}

TEST_F(NetworkFaults, BrokenPeersEndWithinTheirBounds) {
  const std::string answer = R"({"inserted":{"daily":1}})";
  const struct {
    const char* name;
    test::ConnectionScript script;
    std::chrono::seconds idle;
    std::chrono::milliseconds wait;
    std::function<bool(const std::string&)> expected;
    std::chrono::seconds bound;
  } cases[] = {
      {"accepts and never answers", [](ScriptedConnection& c) { c.pause(30s); }, 1s, 10s,
       [](const std::string& m) { return m == "The request timed out."; }, 4s},
      // Bytes keep flowing, so the no-progress time-out never fires; the wait ends the run.
      {"drips the answer a byte at a time",
       [&](ScriptedConnection& c) {
         if (c.readRequest()) drip(c, test::responseHead(200, answer.size()) + answer, 300ms);
       },
       1s, 2500ms, [](const std::string& m) { return m == "The request timed out."; }, 6s},
      {"resets mid-body",
       [](ScriptedConnection& c) {
         if (!c.readRequest()) return;
         c.send(test::responseHead(500, 1000) + std::string(500, 'x'));
         c.pause(100ms);
         c.reset();
       },
       5s, 10s,
       [](const std::string& m) { return !m.empty() && !startsWith(m, "Server returned"); }, 3s},
      {"sends 50 MiB",
       [](ScriptedConnection& c) {
         if (!c.readRequest()) return;
         const std::size_t size = 50u << 20;
         if (!c.send(test::responseHead(500, size))) return;
         const std::string chunk(1 << 20, 'x');
         for (std::size_t sent = 0; sent < size && c.send(chunk); sent += chunk.size()) {
         }
       },
       5s, 10s,
       [](const std::string& m) {
         return m == "Server returned HTTP 500. " + std::string(160, 'x');
       },
       5s},
      {"answers garbage",
       [](ScriptedConnection& c) {
         if (c.readRequest()) c.send("\x16\x03\x01 not http\r\n\r\n");
       },
       5s, 10s,
       [](const std::string& m) { return !m.empty() && !startsWith(m, "Server returned"); }, 3s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.script);
    sandbox_.configure(server.baseUrl());
    const Outcome outcome = failedRun(shortLimits(c.idle, c.wait));
    EXPECT_TRUE(c.expected(outcome.message)) << outcome.message;
    EXPECT_LT(outcome.elapsed, c.bound);
    EXPECT_EQ(server.connections(), 1);
  }
}

TEST_F(NetworkFaults, SlowHeadersThatKeepComingAreWaitedFor) {
  const std::string body = R"({"inserted":{"daily":4,"sleep":2,"workouts":1}})";
  ScriptedServer server([&](ScriptedConnection& c) {
    if (!c.readRequest()) return;
    const std::string head = test::responseHead(200, body.size(), "X-Pad: 1\r\nX-Pad: 2\r\n");
    for (std::size_t at = 0; at < head.size(); at += 12) {
      if (!c.send(head.substr(at, 12)) || !c.pause(150ms)) return;
    }
    c.send(body);
  });
  sandbox_.configure(server.baseUrl());
  EXPECT_EQ(performSync(shortLimits(1s, 10s)), (SyncResult{4, 2, 1}));
}

// Bytes that stop for a little longer than the idle time-out: the run ends as the time-out,
// within a fraction of a second of the bound, counted from the last byte sent.
TEST_F(NetworkFaults, NoProgressForTheIdleTimeOutEndsTheRunOnTime) {
  using Clock = std::chrono::steady_clock;
  const std::string answer = R"({"inserted":{"daily":1}})";
  const std::string head = test::responseHead(200, answer.size());
  const struct {
    const char* name;
    std::string before;   // sent at once after the request
    std::string dripped;  // then one byte every 1.2 s
  } cases[] = {
      {"a body byte every 1.2 s", head, answer},
      {"a head byte every 1.2 s", "", head + answer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<Clock::rep> lastSent{Clock::now().time_since_epoch().count()};
    ScriptedServer server([&](ScriptedConnection& conn) {
      if (!conn.readRequest()) return;
      lastSent = Clock::now().time_since_epoch().count();
      if (!c.before.empty() && !conn.send(c.before)) return;
      for (char byte : c.dripped) {
        if (!conn.send(std::string(1, byte))) return;
        lastSent = Clock::now().time_since_epoch().count();
        if (!conn.pause(1200ms)) return;
      }
    });
    sandbox_.configure(server.baseUrl());
    const Outcome outcome = failedRun(shortLimits(1s, 10s));
    const auto sinceLastByte = outcome.ended - Clock::time_point(Clock::duration(lastSent.load()));
    EXPECT_EQ(outcome.message, "The request timed out.");
    // The next byte would come 1.2 s after the last, so only a bound counted from the last
    // byte ends the run here; the rest of the margin is for a loaded machine.
    EXPECT_GE(sinceLastByte, 1000ms);
    EXPECT_LT(sinceLastByte, 2000ms);
  }
}

// The wait limit stops a transfer that still runs within a few milliseconds, and no
// status is made up for the answer that never came.
TEST_F(NetworkFaults, AnAbandonedTransferStopsWithinAFractionOfASecond) {
  ScriptedServer server([](ScriptedConnection& c) {
    if (c.readRequest()) c.pause(30s);
  });
  sandbox_.configure(server.baseUrl());
  const Outcome outcome = failedRun(shortLimits(30s, 500ms));
  EXPECT_EQ(outcome.message, "The request timed out.");
  EXPECT_GE(outcome.elapsed, 500ms);
  // Short of the whole second that a limit looked at only once a second would take.
  EXPECT_LT(outcome.elapsed, 1000ms);
}

// A setting that libcurl refuses (here a negative connect time-out) fails the transfer with
// its name before anything is contacted.
TEST_F(NetworkFaults, ARefusedClientSettingFailsBeforeConnecting) {
  ScriptedServer server([](ScriptedConnection& c) { c.readRequest(); });
  sandbox_.configure(server.baseUrl());
  SyncSettings s = sandbox_.settings();
  s.http.idleTimeout = std::chrono::seconds(-1);
  const Outcome outcome = failedRun(s);
  EXPECT_TRUE(startsWith(outcome.message, "The HTTP client (libcurl ")) << outcome.message;
  EXPECT_NE(outcome.message.find("refused the setting CURLOPT_CONNECTTIMEOUT: "), std::string::npos)
      << outcome.message;
  EXPECT_EQ(server.connections(), 0);
}

// The one case with the real limits: a peer that never stops dripping is cut off by the
// 20-second wait, not by the 15-second no-progress time-out.
TEST_F(NetworkFaults, EndlessDripIsCutOffByTheRealWait) {
  ScriptedServer server([](ScriptedConnection& c) {
    // A head that never ends: one more byte of a header value every 2 seconds.
    if (c.readRequest()) drip(c, "HTTP/1.1 200 OK\r\nX-Pad: " + std::string(100, 'a'), 2s);
  });
  sandbox_.configure(server.baseUrl());
  const Outcome outcome = failedRun(sandbox_.settings());
  EXPECT_EQ(outcome.message, "The request timed out.");
  EXPECT_GE(outcome.elapsed, 19s);
  EXPECT_LT(outcome.elapsed, 24s);
}

TEST_F(NetworkFaults, CertificatesTheClientMustRefuse) {
  const auto& certs = test::testCertificates();
  const struct {
    const char* name;
    test::TlsFiles files;
  } cases[] = {
      {"untrusted", {certs.selfSignedCertFile, certs.selfSignedKeyFile}},
      {"expired", {certs.expiredCertFile, certs.keyFile}},
      {"wrong host", {certs.wrongHostCertFile, certs.keyFile}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::IngestTestServer server(c.files);
    sandbox_.configure(server.baseUrl());
    SyncSettings s = sandbox_.settings();
    s.http.caFile = certs.caFile;
    const Outcome outcome = failedRun(s);
    EXPECT_FALSE(startsWith(outcome.message, "Server returned")) << outcome.message;
    EXPECT_NE(outcome.message.find("SSL"), std::string::npos) << outcome.message;
    EXPECT_LT(outcome.elapsed, 5s);
    EXPECT_TRUE(server.requests().empty());
  }
}

TEST_F(NetworkFaults, RedirectsAreNotFollowedAndTheTokenGoesNowhereElse) {
  const auto& certs = test::testCertificates();
  const test::TlsFiles tls{certs.certFile, certs.keyFile};
  test::IngestTestServer httpTarget;
  test::IngestTestServer httpsTarget(tls);
  test::IngestTestServer httpOrigin;
  test::IngestTestServer httpsOrigin(tls);
  for (int status : {301, 302, 307, 308}) {
    for (auto* origin : {&httpOrigin, &httpsOrigin}) {
      for (auto* target : {&httpTarget, &httpsTarget}) {
        const std::string location = target->baseUrl() + "/api/ingest";
        SCOPED_TRACE(origin->baseUrl() + " -> " + std::to_string(status) + " " + location);
        origin->setAnswer({status, "", "text/plain", {}, {{"Location", location}}});
        sandbox_.configure(origin->baseUrl());
        SyncSettings s = sandbox_.settings();
        s.http.caFile = certs.caFile;
        EXPECT_EQ(failedRun(s).message, "Server returned HTTP " + std::to_string(status) +
                                            ". It points to " + location +
                                            " instead. If the service has moved there, update "
                                            "apiUrl to its new address.");
      }
    }
  }
  EXPECT_TRUE(httpTarget.requests().empty());
  EXPECT_TRUE(httpsTarget.requests().empty());
  for (const auto* origin : {&httpOrigin, &httpsOrigin}) {
    ASSERT_EQ(origin->requests().size(), 8u);
    for (const auto& request : origin->requests()) {
      EXPECT_EQ(request.authorization, std::string("Bearer ") + test::kSandboxToken);
    }
  }
}

// A name server that never answers: libcurl's resolver thread stays in getaddrinfo for
// minutes (resolv.conf asks for 3 tries of 30 s), yet the one-shot run ends at the
// no-progress bound with the time-out text, leaving that thread behind instead of joining
// it. The lookup goes to a UDP socket on 127.0.0.9 that reads nothing, in a mount
// namespace of this test's own whose resolv.conf, hosts and nsswitch.conf name only it.
TEST(UnansweredLookup, EndsWithinTheBoundsAndSaysItTimedOut) {
  const std::string whyNot = test::enterPrivateMountNamespace();
  if (!whyNot.empty()) GTEST_SKIP() << "needs a private mount namespace: " << whyNot;
  const int silent = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(53);
  address.sin_addr.s_addr = htonl(0x7F000009);  // 127.0.0.9
  if (::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(silent);
    GTEST_SKIP() << "cannot listen on 127.0.0.9:53 (needs root)";
  }
  test::TempDir etc;
  test::writeFile(etc / "resolv.conf", "nameserver 127.0.0.9\noptions timeout:30 attempts:3\n");
  test::writeFile(etc / "hosts", "127.0.0.1 localhost\n");
  test::writeFile(etc / "nsswitch.conf", "hosts: files dns\n");
  for (const char* name : {"resolv.conf", "hosts", "nsswitch.conf"}) {
    // Without its own copies the lookup could leave this machine: stop here instead.
    ASSERT_EQ(test::bindOver(etc / name, std::filesystem::path("/etc") / name), "") << name;
  }
  test::SyncSandbox sandbox;
  sandbox.configure("https://ingest.vantorel.test");
  const std::string before = test::readFile(sandbox.configFile());
  const auto started = std::chrono::steady_clock::now();
  const test::ProcessResult result =
      test::runProcess({test::helperBinary(), "--sync-once"},
                       {{"HOME", sandbox.home.path().string()},
                        {"VANTOREL_LOCAL_DB_PATH", sandbox.db.path().string()},
                        {"TZ", "Europe/Berlin"}},
                       30s);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  char query[512];
  const bool asked = ::recv(silent, query, sizeof query, MSG_DONTWAIT) > 0;
  ::close(silent);
  EXPECT_TRUE(asked) << "the lookup did not reach the silent name server";
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Sync failed: The request timed out.\n");
  EXPECT_GE(elapsed, 14s);
  EXPECT_LT(elapsed, 21s) << "20 s in all, with a second's margin";
  EXPECT_EQ(test::readFile(sandbox.configFile()), before);
}

}  // namespace
}  // namespace vantorel
