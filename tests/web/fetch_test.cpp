// The platform's fetcher against a local server (test_server.py, run by
// Python 3 on 127.0.0.1): answers as served, redirects not followed, bodies
// decoded and bounded, time-outs, cookies, the User-Agent, the limits on
// requests at once, and certificates. Written against the Fetcher interface
// alone, so that every platform's transport walks the same cases.
#include "tessarin/web/fetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace tessarin::web {
namespace {

using std::chrono::milliseconds;

// The body of the server's /page.
const std::string kPage =
    "<!DOCTYPE html><title>Page</title><a href=\"https://b.example/\">b</a>\n";

// Fetches each of `urls` with one fetcher made from `options`; returns the
// answers in the order of `urls`.
std::vector<Response> FetchAll(const FetchOptions& options, const std::vector<std::string>& urls) {
  const std::unique_ptr<Fetcher> fetcher = MakeFetcher(options);
  for (std::size_t i = 0; i < urls.size(); ++i) fetcher->Start(i, urls[i]);
  std::vector<Response> responses(urls.size());
  for (int round = 0; fetcher->Running() > 0; ++round) {
    if (round == 600) {
      ADD_FAILURE() << "requests still running after a minute";
      break;
    }
    for (Fetched& done : fetcher->Wait(milliseconds(100))) {
      responses.at(done.id) = std::move(done.response);
    }
  }
  return responses;
}

Response Fetch(const FetchOptions& options, const std::string& url) {
  return FetchAll(options, {url}).front();
}

// test_server.py, serving for as long as the object lives.
class TestServer {
 public:
  // Starts the server with `arguments`; "https" as `scheme` when they make
  // it serve TLS.
  explicit TestServer(const std::string& arguments = "", std::string scheme = "http")
      : scheme_(std::move(scheme)) {
    const std::string command = "python3 '" TESSARIN_TEST_SERVER "' " + arguments;
    pipe_ = popen(command.c_str(), "r");
    char line[32] = {};
    if (pipe_ == nullptr || std::fgets(line, sizeof line, pipe_) == nullptr) {
      throw std::runtime_error("the test server did not start: " + command);
    }
    port_ = std::atoi(line);
  }

  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  ~TestServer() {
    FetchOptions options;
    options.insecure = true;
    Fetch(options, Url("/quit"));
    pclose(pipe_);
  }

  // Returns the URL of `path` on the server, through `host`.
  [[nodiscard]] std::string Url(const std::string& path,
                                const std::string& host = "127.0.0.1") const {
    return scheme_ + "://" + host + ":" + std::to_string(port_) + path;
  }

 private:
  std::string scheme_;
  FILE* pipe_ = nullptr;
  int port_ = 0;
};

class FetchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new TestServer(); }
  static void TearDownTestSuite() { delete std::exchange(server_, nullptr); }

  static TestServer* server_;
};

TestServer* FetchTest::server_ = nullptr;

TEST_F(FetchTest, AnswersAsServed) {
  // What each feature of the server gives back; redirects come back as they
  // are, whatever their target, and bodies decoded.
  const struct {
    std::string path;
    int status;
    std::string location;
    std::string content_type;
    std::string body;
    bool cut;
  } kCases[] = {
      {"/page", 200, "", "text/html; charset=utf-8", kPage, false},
      {"/redirect?status=301&to=/page", 301, "/page", "text/plain; charset=utf-8", "moved\n",
       false},
      {"/redirect?status=302&to=https://b.example/x?y", 302, "https://b.example/x?y",
       "text/plain; charset=utf-8", "moved\n", false},
      {"/redirect?status=307&to=//c.example/", 307, "//c.example/", "text/plain; charset=utf-8",
       "moved\n", false},
      {"/redirect?status=308&to=ftp://d.example/file", 308, "ftp://d.example/file",
       "text/plain; charset=utf-8", "moved\n", false},
      {"/status?code=404", 404, "", "text/plain; charset=utf-8", "status\n", false},
      {"/status?code=500", 500, "", "text/plain; charset=utf-8", "status\n", false},
      {"/gzip", 200, "", "text/html; charset=utf-8", kPage, false},
      {"/deflate", 200, "", "text/html; charset=utf-8", kPage, false},
      // max_body is 1000: a body of that size is whole, one byte more is cut.
      {"/big?bytes=1000", 200, "", "text/plain; charset=utf-8", std::string(1000, 'a'), false},
      {"/big?bytes=1001", 200, "", "text/plain; charset=utf-8", std::string(1000, 'a'), true},
      {"/big?bytes=5000000", 200, "", "text/plain; charset=utf-8", std::string(1000, 'a'), true},
  };
  FetchOptions options;
  options.max_body = 1000;
  std::vector<std::string> urls;
  for (const auto& c : kCases) urls.push_back(server_->Url(c.path));
  const std::vector<Response> responses = FetchAll(options, urls);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const auto& c = kCases[i];
    const Response& response = responses[i];
    SCOPED_TRACE(c.path);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.location, c.location);
    EXPECT_EQ(response.content_type, c.content_type);
    EXPECT_EQ(response.body, c.body);
    EXPECT_EQ(response.cut, c.cut);
    EXPECT_EQ(response.error, "");
  }
}

TEST_F(FetchTest, StopsADecompressionBombAtMaxBody) {
  // A gigabyte of zeros in about a megabyte of gzip: decoding stops at
  // max_body, long before the rest is read.
  FetchOptions options;
  options.max_body = std::size_t{1} << 20;
  const Response response = Fetch(options, server_->Url("/bomb?mb=1024"));
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.cut);
  EXPECT_EQ(response.body, std::string(options.max_body, '\0'));
  EXPECT_EQ(response.error, "");
}

TEST_F(FetchTest, NamesATimeOut) {
  FetchOptions options;
  options.response_timeout = milliseconds(300);
  const Response response = Fetch(options, server_->Url("/slow?ms=5000"));
  EXPECT_EQ(response.status, 0);
  EXPECT_NE(response.error.find("timed out"), std::string::npos) << response.error;
  // The transport's clock may end it a little before that of the test.
  EXPECT_GE(response.time, milliseconds(250));
  EXPECT_LT(response.time, milliseconds(5000));
}

TEST_F(FetchTest, GivesAReasonWhenNoAnswerComes) {
  const std::string kUrls[] = {
      "ftp://127.0.0.1/file",  // not http or https
      "http://127.0.0.1:1/",   // nobody listens there
      "not a URL",
  };
  const std::vector<Response> responses = FetchAll({}, {std::begin(kUrls), std::end(kUrls)});
  for (std::size_t i = 0; i < std::size(kUrls); ++i) {
    SCOPED_TRACE(kUrls[i]);
    EXPECT_EQ(responses[i].status, 0);
    EXPECT_NE(responses[i].error, "");
  }
}

TEST_F(FetchTest, KeepsCookiesForItsOwnLaterRequests) {
  const std::unique_ptr<Fetcher> fetcher = MakeFetcher({});
  const auto fetch = [&](const std::string& path) {
    fetcher->Start(0, server_->Url(path));
    for (;;) {
      std::vector<Fetched> done = fetcher->Wait(milliseconds(100));
      if (!done.empty()) return std::move(done.front().response);
    }
  };
  EXPECT_EQ(fetch("/echo-cookie").body, "");
  EXPECT_EQ(fetch("/set-cookie?name=session&value=abc").status, 200);
  EXPECT_EQ(fetch("/echo-cookie").body, "session=abc");
  // Another fetcher starts with none.
  EXPECT_EQ(Fetch({}, server_->Url("/echo-cookie")).body, "");
}

// Returns the names of the cookies in a Cookie header, each followed by a
// space.
std::string CookieNames(const std::string& header) {
  std::string names;
  std::istringstream cookies(header);
  for (std::string cookie; std::getline(cookies, cookie, ';');) {
    const std::size_t start = cookie.find_first_not_of(' ');
    names += cookie.substr(start, cookie.find('=') - start) + " ";
  }
  return names;
}

TEST_F(FetchTest, SendsAtMostFiftyCookiesOfAHostTheLeastRecentlyUsedDropped) {
  const std::unique_ptr<Fetcher> fetcher = MakeFetcher({});
  const auto fetch = [&](const std::string& path) {
    fetcher->Start(0, server_->Url(path));
    for (int round = 0; round < 600; ++round) {
      std::vector<Fetched> done = fetcher->Wait(milliseconds(100));
      if (!done.empty()) return std::move(done.front().response);
    }
    ADD_FAILURE() << path << " still running after a minute";
    return Response();
  };
  const auto names = [](const char* prefix, int first, int end) {
    std::string list;
    for (int i = first; i < end; ++i) list.append(prefix).append(std::to_string(i)).append(" ");
    return list;
  };
  // Two hundred in one answer: the last fifty stay.
  EXPECT_EQ(fetch("/set-cookies?count=200&prefix=a").status, 200);
  EXPECT_EQ(CookieNames(fetch("/echo-cookie").body), names("a", 150, 200));
  // Thirty more drop the thirty least recently used.
  EXPECT_EQ(fetch("/set-cookies?count=30&prefix=b").status, 200);
  EXPECT_EQ(CookieNames(fetch("/echo-cookie").body), names("a", 180, 200) + names("b", 0, 30));
}

TEST_F(FetchTest, SendsTheUserAgent) {
  FetchOptions options;
  options.user_agent = "Tessarin/9.8 (+https://tessarin.example/)";
  EXPECT_EQ(Fetch(options, server_->Url("/echo-user-agent")).body, options.user_agent);
}

// Returns the most requests at once that /hold saw since the last call, by
// host ("*" for all).
std::map<std::string, int> MostAtOnce(const TestServer& server) {
  std::istringstream lines(Fetch({}, server.Url("/concurrency")).body);
  std::map<std::string, int> most;
  std::string host;
  int count = 0;
  while (lines >> host >> count) most[host] = count;
  return most;
}

TEST_F(FetchTest, KeepsToTheLimitsOfRequestsAtOnce) {
  const struct {
    unsigned max_requests;
    unsigned max_requests_per_host;
    std::map<std::string, int> most;  // by host, "*" for all
  } kCases[] = {
      {8, 2, {{"127.0.0.1", 2}, {"localhost", 2}, {"*", 4}}},
      {3, 4, {{"*", 3}}},
      {1, 4, {{"127.0.0.1", 1}, {"localhost", 1}, {"*", 1}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << c.max_requests << " at once, " << c.max_requests_per_host << " per host");
    FetchOptions options;
    options.max_requests = c.max_requests;
    options.max_requests_per_host = c.max_requests_per_host;
    MostAtOnce(*server_);
    std::vector<std::string> urls;
    for (int i = 0; i < 4; ++i) {
      urls.push_back(server_->Url("/hold?ms=200", "127.0.0.1"));
      urls.push_back(server_->Url("/hold?ms=200", "localhost"));
    }
    const std::vector<Response> responses = FetchAll(options, urls);
    for (const Response& response : responses) EXPECT_EQ(response.status, 200) << response.error;
    const std::map<std::string, int> most = MostAtOnce(*server_);
    for (const auto& [host, count] : c.most) EXPECT_EQ(most.at(host), count) << host;
  }
}

TEST_F(FetchTest, QueuesWhatTheLimitsHoldBack) {
  // Start never waits: every request counts as running until Wait returns it.
  FetchOptions options;
  options.max_requests = 1;
  const std::unique_ptr<Fetcher> fetcher = MakeFetcher(options);
  for (std::uint64_t id = 0; id < 5; ++id) fetcher->Start(id, server_->Url("/page"));
  EXPECT_EQ(fetcher->Running(), 5U);
  std::vector<std::uint64_t> ids;
  for (int round = 0; fetcher->Running() > 0 && round < 600; ++round) {
    for (const Fetched& done : fetcher->Wait(milliseconds(100))) ids.push_back(done.id);
    EXPECT_EQ(fetcher->Running(), 5 - ids.size());
  }
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
}

TEST(FetchTls, VerifiesCertificatesUnlessInsecure) {
  if (std::system("openssl version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no openssl to make a certificate";
  const testing::TempFolder folder;
  const std::string certificate = folder.Path("certificate.pem");
  const std::string key = folder.Path("key.pem");
  const std::string make =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
      "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key + "' -out '" + certificate + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  const TestServer server("--tls '" + certificate + "' '" + key + "'", "https");

  const Response refused = Fetch({}, server.Url("/page"));
  EXPECT_EQ(refused.status, 0);
  EXPECT_NE(refused.error, "");

  FetchOptions options;
  options.insecure = true;
  const Response accepted = Fetch(options, server.Url("/page"));
  EXPECT_EQ(accepted.status, 200) << accepted.error;
  EXPECT_EQ(accepted.body, kPage);
}

}  // namespace
}  // namespace tessarin::web
