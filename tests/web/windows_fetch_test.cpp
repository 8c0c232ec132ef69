// The WinHTTP fetcher against a small HTTP/1.1 server that the test runs on
// 127.0.0.1 itself: canned answers by path, one thread per connection.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gzipped.h"
#include "loopback_listener.h"
#include "tessarin/web/fetch.h"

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
    const std::string path = head.substr(path_start, head.find(' ', path_start) - path_start);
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
      ended_.wait_for(lock, 20s, [this] { return ending_; });
    } else if (path == "/stall") {
      // Half the body, then nothing.
      const std::string half = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" +
                               std::string(500, 'x');
      send(connection, half.data(), static_cast<int>(half.size()), 0);
      std::unique_lock lock(mutex_);
      ended_.wait_for(lock, 20s, [this] { return ending_; });
      closesocket(connection);
      return;
    } else if (path == "/held") {
      Hold();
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

  // Keeps the request a while, counting how many are kept at once.
  void Hold() {
    {
      std::lock_guard lock(mutex_);
      most_held_ = std::max(most_held_, ++held_);
    }
    std::this_thread::sleep_for(300ms);
    std::lock_guard lock(mutex_);
    --held_;
  }

  tessarin::testing::LoopbackListener listener_;  // first: Winsock lives longest
  std::mutex mutex_;
  std::condition_variable ended_;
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
  // Not the 60 s of the time limit, nor the 20 s the server holds them.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(WindowsFetchTest, SlowAnswerTimesOut) {
  TestServer server;
  auto fetcher = MakeFetcher({.user_agent = kAgent, .response_timeout = 500ms});
  const Response answer = FetchAll(*fetcher, {server.Url("/slow")})[0];
  EXPECT_EQ(answer.status, 0);
  EXPECT_TRUE(answer.error.starts_with("time-out")) << answer.error;
  EXPECT_GE(answer.time, 400ms);
  EXPECT_LT(answer.time, 5s);
}

TEST(WindowsFetchTest, StalledBodyTimesOutWithWhatCame) {
  TestServer server;
  auto fetcher = MakeFetcher({.user_agent = kAgent, .response_timeout = 500ms});
  const Response answer = FetchAll(*fetcher, {server.Url("/stall")})[0];
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, std::string(500, 'x'));
  EXPECT_TRUE(answer.error.starts_with("time-out")) << answer.error;
  EXPECT_LT(answer.time, 5s);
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
    const std::vector<std::string> urls(7, server.Url("/held"));
    for (const auto& [id, answer] : FetchAll(*fetcher, urls)) EXPECT_EQ(answer.status, 200) << id;
    EXPECT_EQ(server.MostHeldAtOnce(), c.most_at_once);
  }
}

TEST(WindowsFetchTest, WhatCannotBeFetchedSaysWhy) {
  // A port that nothing listens on: one just let go.
  std::string refused;
  {
    TestServer closed;
    refused = closed.Url("/page");
  }
  auto fetcher = MakeFetcher({.user_agent = kAgent});
  auto answers = FetchAll(*fetcher, {"ftp://a.example/file", "not a URL", refused});
  for (const auto& [id, answer] : answers) {
    SCOPED_TRACE(id);
    EXPECT_EQ(answer.status, 0);
    EXPECT_NE(answer.error, "");
    EXPECT_FALSE(answer.error.starts_with("time-out")) << answer.error;
  }
  // Words, not only the error's number.
  EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(answers[2].error.back())))
      << answers[2].error;
}

}  // namespace
}  // namespace tessarin::web
