// The WinHTTP fetcher against a small HTTP/1.1 server that the test runs on
// 127.0.0.1 itself: canned answers by path, one thread per connection; and
// over TLS against test_server.py, which the test runner starts on the Linux
// host with certificates of a test authority (make_test_ca.sh).
#include <winsock2.h>
#include <winhttp.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fetch_failure_print.h"
#include "gzipped.h"
#include "loopback_listener.h"
#include "temp_folder.h"
#include "tessarin/errors.h"
#include "tessarin/messages.h"
#include "tessarin/web/fetch.h"
#include "windows/winhttp_errors.h"

namespace tessarin::web {
namespace {

using namespace std::chrono_literals;

// "hello, decoded", gzipped.
constexpr unsigned char kGzipped[] = {
    0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xcb, 0x48,
    0xcd, 0xc9, 0xc9, 0xd7, 0x51, 0x48, 0x49, 0x4d, 0xce, 0x4f, 0x49, 0x4d,
    0x01, 0x00, 0x77, 0xad, 0xb6, 0x30, 0x0e, 0x00, 0x00, 0x00};

constexpr char kAgent[] = "TessarinTest/1.0";

constexpr std::string_view kPage = "<a href=\"https://b.example/\">b</a>";

// Returns the value of the header `name` (lower case) in `head`.
std::string HeaderOf(std::string_view head, std::string_view name) {
  std::string lower(head);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::size_t at = lower.find("\r\n" + std::string(name) + ":");
  if (at == std::string::npos) return {};
  std::size_t start = at + 3 + name.size();
  while (start < head.size() && head[start] == ' ') ++start;
  return std::string(head.substr(start, head.find("\r\n", start) - start));
}

class TestServer {
 public:
  TestServer() : acceptor_([this] { Accept(); }) {}

  ~TestServer() {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    ended_.notify_all();
    held_changed_.notify_all();
    listener_.Close();
    acceptor_.join();
    for (std::thread& connection : connections_) connection.join();
  }

  std::string Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(listener_.Port()) + std::string(path);
  }

  // The most /held requests that were answered at once.
  int MostHeldAtOnce() {
    std::lock_guard lock(mutex_);
    return most_held_;
  }

 private:
  void Accept() {
    while (true) {
      const SOCKET connection = listener_.Accept();
      std::lock_guard lock(mutex_);
      if (connection == INVALID_SOCKET || ending_) {
        if (connection != INVALID_SOCKET) closesocket(connection);
        return;
      }
      connections_.emplace_back([this, connection] { Serve(connection); });
    }
  }

  void Serve(SOCKET connection) {
    const std::string head = tessarin::testing::ReadRequestHead(connection);
    const std::size_t path_start = head.find(' ') + 1;
    const std::string target = head.substr(path_start, head.find(' ', path_start) - path_start);
    const std::string path = target.substr(0, target.find('?'));
    std::string status = "200 OK";
    std::string headers = "Content-Type: text/html; charset=utf-8\r\n";
    std::string body;
    if (path == "/page") {
      body = kPage;
    } else if (path == "/moved") {
      status = "301 Moved Permanently";
      headers += "Location: /page\r\n";
    } else if (path == "/big") {
      body.assign(100'000, 'x');
    } else if (path == "/agent") {
      body = HeaderOf(head, "user-agent");
    } else if (path == "/host") {
      body = HeaderOf(head, "host");
    } else if (path == "/set-cookie") {
      headers += "Set-Cookie: visit=yes; Path=/\r\n";
    } else if (path == "/set-cookies") {
      for (int i = 0; i < 200; ++i) {
        headers.append("Set-Cookie: c").append(std::to_string(i)).append("=v; Path=/\r\n");
      }
    } else if (path == "/cookie") {
      body = HeaderOf(head, "cookie");
    } else if (path == "/gzip") {
      if (HeaderOf(head, "accept-encoding").find("gzip") != std::string::npos) {
        headers += "Content-Encoding: gzip\r\n";
        body.assign(reinterpret_cast<const char*>(kGzipped), sizeof(kGzipped));
      } else {
        body = "hello, decoded";
      }
    } else if (path == "/gzip-always" || path == "/deflate-always") {
      // Encoded whatever the request accepts, as some servers do.
      const bool gzip = path == "/gzip-always";
      headers += gzip ? "Content-Encoding: gzip\r\n" : "Content-Encoding: deflate\r\n";
      body = Gzipped("hello, decoded", gzip ? 15 + 16 : -15);
    } else if (path == "/bomb") {
      headers += "Content-Encoding: gzip\r\n";
      body = Gzipped(std::string(std::size_t{20} << 20, '\0'));
    } else if (path == "/br") {
      headers += "Content-Encoding: br\r\n";
      body = "not brotli";
    } else if (path == "/slow") {
      std::unique_lock lock(mutex_);
      ended_.wait_for(lock, 60s, [this] { return ending_; });
    } else if (path == "/stall") {
      // Half the body, then nothing.
      const std::string half = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" +
                               std::string(500, 'x');
      send(connection, half.data(), static_cast<int>(half.size()), 0);
      std::unique_lock lock(mutex_);
      ended_.wait_for(lock, 60s, [this] { return ending_; });
      closesocket(connection);
      return;
    } else if (path == "/held") {
      Hold(std::atoi(target.substr(target.find('=') + 1).c_str()));
    } else if (path == "/many-headers" || path == "/some-headers") {
      // 300 or 200 lines of 1000 bytes: beyond 256 KB in all, or within.
      const int lines = path == "/many-headers" ? 300 : 200;
      for (int i = 0; i < lines; ++i) {
        headers += "X-Line-" + std::to_string(i) + ": " + std::string(988, 'b') + "\r\n";
      }
      body = kPage;
    } else if (path == "/lengths-disagree" || path == "/lengths-agree") {
      const std::string first = path == "/lengths-agree" ? "10" : "3";
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + first +
                                 "\r\nContent-Length: 10\r\nConnection: close\r\n\r\n0123456789";
      send(connection, answer.data(), static_cast<int>(answer.size()), 0);
      shutdown(connection, SD_SEND);
      closesocket(connection);
      return;
    } else {
      status = "404 Not Found";
    }
    const std::string answer = "HTTP/1.1 " + status + "\r\n" + headers +
                               "Content-Length: " + std::to_string(body.size()) +
                               "\r\nConnection: close\r\n\r\n" + body;
    send(connection, answer.data(), static_cast<int>(answer.size()), 0);
    shutdown(connection, SD_SEND);
    closesocket(connection);
  }

  // Keeps the request until `until` were kept at once (10 s at most), so
  // that requests slow to start on a loaded machine do not seem fewer at
  // once, then a while more, counting how many are kept at once.
  void Hold(int until) {
    {
      std::unique_lock lock(mutex_);
      most_held_ = std::max(most_held_, ++held_);
      held_changed_.notify_all();
      held_changed_.wait_for(lock, 10s, [&] { return most_held_ >= until || ending_; });
    }
    std::this_thread::sleep_for(300ms);
    std::lock_guard lock(mutex_);
    --held_;
  }

  tessarin::testing::LoopbackListener listener_;  // first: Winsock lives longest
  std::mutex mutex_;
  std::condition_variable ended_;
  std::condition_variable held_changed_;
  bool ending_ = false;
  std::vector<std::thread> connections_;
  int held_ = 0;
  int most_held_ = 0;
  std::thread acceptor_;  // last: it serves with all of the above
};

// Fetches every URL, the i-th with the id i, and returns the answers by id.
std::map<std::uint64_t, Response> FetchAll(Fetcher& fetcher, const std::vector<std::string>& urls) {
  for (std::size_t i = 0; i < urls.size(); ++i) fetcher.Start(i, urls[i]);
  std::map<std::uint64_t, Response> answers;
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (fetcher.Running() > 0 && std::chrono::steady_clock::now() < give_up) {
    for (Fetched& done : fetcher.Wait(100ms)) {
      EXPECT_FALSE(answers.contains(done.id)) << done.id;
      answers[done.id] = std::move(done.response);
    }
  }
  EXPECT_EQ(answers.size(), urls.size());
  return answers;
}

TEST(WindowsFetchTest, AnswersComeBackAsSentAndRedirectsAreNotFollowed) {
  TestServer server;
  struct Case {
    std::string path;
    int status;
    std::string location;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"/page", 200, "", std::string(kPage)},
      {"/moved", 301, "/page", ""},
      {"/missing", 404, "", ""},
  };
  std::vector<std::string> urls;
  for (const Case& c : cases) urls.push_back(server.Url(c.path));
  auto fetcher = MakeFetcher({.user_agent = kAgent});
  auto answers = FetchAll(*fetcher, urls);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].path);
    const Response& answer = answers[i];
    EXPECT_EQ(answer.status, cases[i].status);
    EXPECT_EQ(answer.location, cases[i].location);
    EXPECT_EQ(answer.content_type, "text/html; charset=utf-8");
    EXPECT_EQ(answer.body, cases[i].body);
    EXPECT_FALSE(answer.cut);
    EXPECT_EQ(answer.error, "");
    EXPECT_EQ(answer.failure, FetchFailure::kNone);
  }
}

TEST(WindowsFetchTest, BodyIsKeptUpToItsLimit) {
  TestServer server;
  struct Case {
    std::string path;
    std::size_t max_body;
    std::size_t kept;
    bool cut;
  };
  const std::vector<Case> cases = {
      {"/big", 1000, 1000, true},
      {"/big", 100'000, 100'000, false},  // exactly the limit
      {"/big", 99'999, 99'999, true},
      {"/page", 1000, kPage.size(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.max_body));
    auto fetcher = MakeFetcher({.user_agent = kAgent, .max_body = c.max_body});
    const Response answer = FetchAll(*fetcher, {server.Url(c.path)})[0];
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body.size(), c.kept);
    EXPECT_EQ(answer.cut, c.cut);
    EXPECT_EQ(answer.error, "");
  }
}

TEST(WindowsFetchTest, GzippedBodyIsDecodedOrNotAskedFor) {
  TestServer server;
  auto fetcher = MakeFetcher({.user_agent = kAgent});
  const Response answer = FetchAll(*fetcher, {server.Url("/gzip")})[0];
  EXPECT_EQ(answer.body, "hello, decoded");
  EXPECT_EQ(answer.error, "");
}

TEST(WindowsFetchTest, BodiesEncodedUnaskedAreDecodedAndBoundedAfterDecoding) {
  TestServer server;
  auto fetcher = MakeFetcher({.user_agent = kAgent, .max_body = std::size_t{1} << 20});
  auto answers = FetchAll(*fetcher, {server.Url("/gzip-always"), server.Url("/deflate-always"),
                                     server.Url("/bomb"), server.Url("/br")});
  for (const std::uint64_t id : {0, 1}) {
    EXPECT_EQ(answers[id].body, "hello, decoded") << id;
    EXPECT_EQ(answers[id].error, "") << id;
  }
  // A decompression bomb: 20 MiB of zeros in 20 KiB, cut at the limit.
  EXPECT_EQ(answers[2].body, std::string(std::size_t{1} << 20, '\0'));
  EXPECT_TRUE(answers[2].cut);
  // What is not decoded says so, where the system does not decode it either.
  if (!answers[3].error.empty()) {
    EXPECT_NE(answers[3].error.find("br"), std::string::npos) << answers[3].error;
  }
}

TEST(WindowsFetchTest, EndingTheFetcherCancelsRequestsUnderWay) {
  TestServer server;
  auto fetcher = MakeFetcher({.user_agent = kAgent, .response_timeout = 60s});
  fetcher->Start(1, server.Url("/slow"));    // no answer before the server ends
  fetcher->Start(2, server.Url("/stall"));   // half a body, then nothing
  EXPECT_TRUE(fetcher->Wait(500ms).empty());
  const auto start = std::chrono::steady_clock::now();
  fetcher.reset();
  // Not the 60 s of the time limit, nor the 60 s the server holds them
  // (the fetcher waits a second for its workers, then lets them go).
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST(WindowsFetchTest, SlowAnswerAndStalledBodyTimeOut) {
  // The server holds both for a minute: no answer at all within 500 ms, and
  // half a body within 5 s, long enough for the head to come first on a
  // loaded machine. Wine's WinHTTP says WSAETIMEDOUT for the second.
  const struct {
    std::string path;
    std::chrono::milliseconds timeout;
    int status;
    std::string body;
  } kCases[] = {
      {"/slow", 500ms, 0, ""},
      {"/stall", 5000ms, 200, std::string(500, 'x')},
  };
  TestServer server;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    auto fetcher = MakeFetcher({.user_agent = kAgent, .response_timeout = c.timeout});
    const Response answer = FetchAll(*fetcher, {server.Url(c.path)})[0];
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.body, c.body);
    EXPECT_EQ(answer.failure, FetchFailure::kTimeout) << answer.error;
    EXPECT_TRUE(answer.error.starts_with("time-out")) << answer.error;
    EXPECT_GE(answer.time, c.timeout - 100ms);
    EXPECT_LT(answer.time, 40s);
  }
}

TEST(WindowsFetchTest, RefusesAnswersWhoseHeadIsTooLargeOrHasNoOneLength) {
  const struct {
    std::string path;
    FetchFailure failure;
    std::string words;
    std::string body;
  } kCases[] = {
      {"/many-headers", FetchFailure::kHeadersTooLarge, "header", ""},
      {"/some-headers", FetchFailure::kNone, "", std::string(kPage)},
      {"/lengths-disagree", FetchFailure::kBadAnswer, "disagree: 3 and 10", ""},
      {"/lengths-agree", FetchFailure::kNone, "", "0123456789"},
  };
  TestServer server;
  std::vector<std::string> urls;
  for (const auto& c : kCases) urls.push_back(server.Url(c.path));
  auto fetcher = MakeFetcher({.user_agent = kAgent});
  auto answers = FetchAll(*fetcher, urls);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const auto& c = kCases[i];
    SCOPED_TRACE(c.path);
    EXPECT_EQ(answers[i].failure, c.failure) << answers[i].error;
    EXPECT_NE(answers[i].error.find(c.words), std::string::npos) << answers[i].error;
    EXPECT_EQ(answers[i].error.empty(), c.failure == FetchFailure::kNone) << answers[i].error;
    EXPECT_EQ(answers[i].body, c.body);
  }
}

TEST(WindowsFetchTest, CookiesStayWithTheirFetcherAndUserAgentIsSent) {
  TestServer server;
  auto fetcher = MakeFetcher({.user_agent = kAgent});
  FetchAll(*fetcher, {server.Url("/set-cookie")});
  auto answers = FetchAll(*fetcher, {server.Url("/cookie"), server.Url("/agent")});
  EXPECT_EQ(answers[0].body, "visit=yes");
  EXPECT_EQ(answers[1].body, std::string(kAgent));
  auto other = MakeFetcher({.user_agent = kAgent});
  EXPECT_EQ(FetchAll(*other, {server.Url("/cookie")})[0].body, "");
}

// Names under "localhost" are the loopback, whatever the resolver knows of
// them, and the request still names its host.
TEST(WindowsFetchTest, NamesUnderLocalhostReachTheLoopback) {
  TestServer server;
  const std::string port = server.Url("").substr(std::string("http://127.0.0.1:").size());
  auto fetcher = MakeFetcher({.user_agent = kAgent});
  auto answers = FetchAll(
      *fetcher, {"http://xn--e1afmkfd.localhost:" + port + "/host", "http://localhost:" + port +
                                                                           "/host"});
  EXPECT_EQ(answers[0].status, 200) << answers[0].error;
  EXPECT_EQ(answers[0].body, "xn--e1afmkfd.localhost:" + port);
  EXPECT_EQ(answers[1].body, "localhost:" + port);
}

TEST(WindowsFetchTest, AtMostFiftyCookiesOfAHostAreKeptTheLastSet) {
  TestServer server;
  auto fetcher = MakeFetcher({.user_agent = kAgent});
  FetchAll(*fetcher, {server.Url("/set-cookies")});
  std::string expected;
  for (int i = 150; i < 200; ++i) {
    if (!expected.empty()) expected += "; ";
    expected.append("c").append(std::to_string(i)).append("=v");
  }
  EXPECT_EQ(FetchAll(*fetcher, {server.Url("/cookie")})[0].body, expected);
}

TEST(WindowsFetchTest, RequestsAtOnceKeepTheirLimits) {
  struct Case {
    unsigned max_requests;
    unsigned max_requests_per_host;
    int most_at_once;
  };
  for (const Case c : {Case{8, 2, 2}, Case{3, 4, 3}}) {
    SCOPED_TRACE(std::to_string(c.max_requests) + "/" + std::to_string(c.max_requests_per_host));
    TestServer server;
    auto fetcher = MakeFetcher(
        {.user_agent = kAgent,
         .max_requests = c.max_requests, .max_requests_per_host = c.max_requests_per_host});
    const std::vector<std::string> urls(7,
                                        server.Url("/held?until=" + std::to_string(c.most_at_once)));
    for (const auto& [id, answer] : FetchAll(*fetcher, urls)) EXPECT_EQ(answer.status, 200) << id;
    EXPECT_EQ(server.MostHeldAtOnce(), c.most_at_once);
  }
}

TEST(WindowsFetchTest, WhatCannotBeFetchedSaysWhyAndOfWhatKind) {
  // A port that nothing listens on: one just let go.
  std::string refused;
  {
    TestServer closed;
    refused = closed.Url("/page");
  }
  // A host name that no resolver is asked about: its first label is longer
  // than DNS allows (63), so the system refuses it without sending a query.
  const std::string unknown = "http://" + std::string(64, 'a') + ".invalid/";
  const struct {
    std::string url;
    FetchFailure failure;
  } kCases[] = {
      {"ftp://a.example/file", FetchFailure::kOther},
      {"not a URL", FetchFailure::kOther},
      {refused, FetchFailure::kNoConnection},
      {unknown, FetchFailure::kNoSuchHost},
  };
  std::vector<std::string> urls;
  for (const auto& c : kCases) urls.push_back(c.url);
  auto fetcher = MakeFetcher({.user_agent = kAgent});
  auto answers = FetchAll(*fetcher, urls);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Response& answer = answers[i];
    SCOPED_TRACE(kCases[i].url);
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.failure, kCases[i].failure) << answer.error;
    EXPECT_NE(answer.error, "");
    EXPECT_FALSE(answer.error.starts_with("time-out")) << answer.error;
    // Words, not only the error's number.
    EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(answer.error.back()))) << answer.error;
  }
}

TEST(WindowsFetchTest, ErrorCodesHaveTheirKindsAndWords) {
  // WinHTTP's codes, those of the socket layer that Wine's WinHTTP hands up
  // as they are, the system's and the TLS layer's.
  const struct {
    DWORD code;
    FetchFailure failure;
  } kCases[] = {
      {ERROR_SUCCESS, FetchFailure::kNone},
      {ERROR_WINHTTP_TIMEOUT, FetchFailure::kTimeout},
      {WSAETIMEDOUT, FetchFailure::kTimeout},
      {ERROR_TIMEOUT, FetchFailure::kTimeout},
      {ERROR_WINHTTP_NAME_NOT_RESOLVED, FetchFailure::kNoSuchHost},
      {WSAHOST_NOT_FOUND, FetchFailure::kNoSuchHost},
      {WSANO_DATA, FetchFailure::kNoSuchHost},
      {ERROR_WINHTTP_CANNOT_CONNECT, FetchFailure::kNoConnection},
      {ERROR_WINHTTP_CONNECTION_ERROR, FetchFailure::kNoConnection},
      {WSAECONNREFUSED, FetchFailure::kNoConnection},
      {WSAECONNRESET, FetchFailure::kNoConnection},
      {WSAECONNABORTED, FetchFailure::kNoConnection},
      {WSAEHOSTUNREACH, FetchFailure::kNoConnection},
      {WSAENETUNREACH, FetchFailure::kNoConnection},
      {ERROR_CONNECTION_REFUSED, FetchFailure::kNoConnection},
      {ERROR_WINHTTP_SECURE_FAILURE, FetchFailure::kCertificate},
      {ERROR_WINHTTP_SECURE_INVALID_CA, FetchFailure::kCertificate},
      {ERROR_WINHTTP_SECURE_CERT_CN_INVALID, FetchFailure::kCertificate},
      {ERROR_WINHTTP_SECURE_CERT_DATE_INVALID, FetchFailure::kCertificate},
      {static_cast<DWORD>(SEC_E_UNTRUSTED_ROOT), FetchFailure::kCertificate},
      {static_cast<DWORD>(CERT_E_CN_NO_MATCH), FetchFailure::kCertificate},
      {ERROR_WINHTTP_HEADER_SIZE_OVERFLOW, FetchFailure::kHeadersTooLarge},
      {ERROR_WINHTTP_INVALID_SERVER_RESPONSE, FetchFailure::kBadAnswer},
      {ERROR_WINHTTP_INVALID_URL, FetchFailure::kOther},
      {ERROR_WINHTTP_OPERATION_CANCELLED, FetchFailure::kOther},
      {ERROR_OUTOFMEMORY, FetchFailure::kOther},
      {static_cast<DWORD>(E_FAIL), FetchFailure::kOther},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(internal::FailureOfError(c.code), c.failure);
    if (c.failure == FetchFailure::kNone || c.failure == FetchFailure::kOther) continue;
    const std::string text = internal::ErrorText(c.code);
    EXPECT_FALSE(text.empty() || std::isdigit(static_cast<unsigned char>(text.back()))) << text;
  }
}

TEST(WindowsFetchTest, ACaFileThatCannotServeIsRefusedWhenTheFetcherIsMade) {
  const testing::TempFolder folder;
  const struct {
    std::string file;
    std::string reason;
  } kCases[] = {
      {folder.Path("missing.pem"), ""},
      {folder.Write("text.pem", "no certificate here\n"), Text(Message::kNoCertificate)},
      {folder.Write("garbage.pem", "-----BEGIN CERTIFICATE-----\nMAA=\n-----END CERTIFICATE-----\n"),
       Text(Message::kNoCertificate)},  // no certificate for Windows
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    try {
      (void)MakeFetcher({.user_agent = kAgent, .ca_file = c.file});
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// The TLS server of the test runner: its port and certificates are in the
// folder that TESSARIN_TEST_TLS_FOLDER names (as Z:/...).
class WindowsFetchTls : public ::testing::Test {
 protected:
  static std::string Path(const std::string& name) {
    const char* folder = std::getenv("TESSARIN_TEST_TLS_FOLDER");
    if (folder == nullptr) throw std::runtime_error("TESSARIN_TEST_TLS_FOLDER is not set");
    return std::string(folder) + "/" + name;
  }
  static std::string Url(const std::string& host) {
    std::ifstream in(Path("port"));
    int port = 0;
    if (!(in >> port)) throw std::runtime_error("no port in " + Path("port"));
    return "https://" + host + ":" + std::to_string(port) + "/page";
  }
};

TEST_F(WindowsFetchTls, TrustsTheCaFileAloneForTheHostItNames) {
  const struct {
    std::string name;
    std::string ca_file;
    std::string host;
    FetchFailure failure;
  } kCases[] = {
      {"the system's authorities", "", "localhost", FetchFailure::kCertificate},
      {"the CA file", Path("ca.pem"), "localhost", FetchFailure::kNone},
      {"another host name", Path("ca.pem"), "127.0.0.1", FetchFailure::kCertificate},
      {"another CA file", Path("other-ca.pem"), "localhost", FetchFailure::kCertificate},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto fetcher = MakeFetcher({.user_agent = kAgent, .ca_file = c.ca_file});
    const Response answer = FetchAll(*fetcher, {Url(c.host)})[0];
    EXPECT_EQ(answer.failure, c.failure) << answer.error;
    if (c.failure == FetchFailure::kNone) {
      EXPECT_EQ(answer.status, 200) << answer.error;
      EXPECT_NE(answer.body.find("<title>Page</title>"), std::string::npos) << answer.body;
    } else {
      EXPECT_EQ(answer.status, 0);
      EXPECT_NE(answer.error, "");
    }
  }
  auto insecure = MakeFetcher({.user_agent = kAgent, .insecure = true});
  EXPECT_EQ(FetchAll(*insecure, {Url("127.0.0.1")})[0].status, 200);
}

}  // namespace
}  // namespace tessarin::web
