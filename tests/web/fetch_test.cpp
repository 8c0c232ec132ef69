// The platform's fetcher against a local server (test_server.py, run by
// Python 3 on 127.0.0.1): answers as served, redirects not followed, bodies
// decoded and bounded, answers refused for their head, failures and their
// kinds, time-outs, cookies, the User-Agent, the limits on requests at once,
// and certificates. Written against the Fetcher interface alone, so that
// every platform's transport walks the same cases.
#include "tessarin/web/fetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fetch_failure_print.h"
#include "temp_folder.h"
#include "tessarin/errors.h"
#include "tessarin/messages.h"

namespace tessarin::web {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The body of the server's /page.
const std::string kPage =
    "<!DOCTYPE html><title>Page</title><a href=\"https://b.example/\">b</a>\n";

// Fetches each of `urls` with one fetcher made from `options`; returns the
// answers in the order of `urls`.
std::vector<Response> FetchAll(const FetchOptions& options, const std::vector<std::string>& urls) {
  const std::unique_ptr<Fetcher> fetcher = MakeFetcher(options);
  for (std::size_t i = 0; i < urls.size(); ++i) fetcher->Start(i, urls[i]);
  std::vector<Response> responses(urls.size());
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (fetcher->Running() > 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "requests still running after two minutes";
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
    EXPECT_EQ(response.failure, FetchFailure::kNone);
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
  // The server holds both for a minute: no answer at all within 300 ms, and
  // half a body within 5 s, long enough for the head to come first on a
  // loaded machine.
  const struct {
    std::string path;
    milliseconds timeout;
    int status;
    std::string body;
  } kCases[] = {
      {"/slow?ms=60000", milliseconds(300), 0, ""},
      {"/stall?ms=60000", milliseconds(5000), 200, std::string(500, 'x')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    FetchOptions options;
    options.response_timeout = c.timeout;
    const Response response = Fetch(options, server_->Url(c.path));
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.body, c.body);
    EXPECT_EQ(response.failure, FetchFailure::kTimeout);
    EXPECT_NE(response.error.find("timed out"), std::string::npos) << response.error;
    // The transport's clock may end it a little before that of the test;
    // far less than the minute of the server, however loaded the machine.
    EXPECT_GE(response.time, c.timeout - milliseconds(50));
    EXPECT_LT(response.time, seconds(40));
  }
}

// A host name that no resolver is asked about: its first label is longer
// than DNS allows (63), so the system refuses it without sending a query.
const std::string kUnknownHost = std::string(64, 'a') + ".invalid";

TEST_F(FetchTest, GivesAReasonAndItsKindWhenNoAnswerComes) {
  const struct {
    std::string url;
    FetchFailure failure;
  } kCases[] = {
      {"ftp://127.0.0.1/file", FetchFailure::kOther},  // not http or https
      {"not a URL", FetchFailure::kOther},
      {"http://127.0.0.1:1/", FetchFailure::kNoConnection},  // nobody listens there
      {"http://" + kUnknownHost + "/", FetchFailure::kNoSuchHost},
  };
  std::vector<std::string> urls;
  for (const auto& c : kCases) urls.push_back(c.url);
  const std::vector<Response> responses = FetchAll({}, urls);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].url);
    EXPECT_EQ(responses[i].status, 0);
    EXPECT_NE(responses[i].error, "");
    EXPECT_EQ(responses[i].failure, kCases[i].failure) << responses[i].error;
  }
}

TEST_F(FetchTest, RefusesAnswersWhoseHeadIsTooLargeOrHasNoOneLength) {
  // 256 KB of headers in all is the bound, in one line or in many; the
  // Content-Length headers must all say one length.
  const struct {
    std::string path;
    FetchFailure failure;
    std::string words;  // in the error
    std::string body;   // when accepted
  } kCases[] = {
      {"/big-header?bytes=1048576", FetchFailure::kHeadersTooLarge, "header", ""},
      {"/big-header?bytes=300000&lines=300", FetchFailure::kHeadersTooLarge,
       "headers are larger", ""},
      {"/big-header?bytes=200000&lines=200", FetchFailure::kNone, "", kPage},
      {"/content-length?value=3&value=10", FetchFailure::kBadAnswer, "disagree: 3 and 10", ""},
      {"/content-length?value=10,%203", FetchFailure::kBadAnswer, "disagree: 10 and 3", ""},
      {"/content-length?value=x", FetchFailure::kBadAnswer, "", ""},
      {"/content-length?value=10&value=10", FetchFailure::kNone, "", "0123456789"},
      {"/content-length?value=10,%2010", FetchFailure::kNone, "", "0123456789"},
  };
  std::vector<std::string> urls;
  for (const auto& c : kCases) urls.push_back(server_->Url(c.path));
  const std::vector<Response> responses = FetchAll({}, urls);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const auto& c = kCases[i];
    const Response& response = responses[i];
    SCOPED_TRACE(c.path);
    EXPECT_EQ(response.failure, c.failure) << response.error;
    EXPECT_NE(response.error.find(c.words), std::string::npos) << response.error;
    EXPECT_EQ(response.error.empty(), c.failure == FetchFailure::kNone) << response.error;
    EXPECT_EQ(response.body, c.body);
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
    // Held until as many as expected were held at once, so that requests
    // slow to start on a loaded machine do not seem fewer at once.
    const std::string hold = "/hold?ms=200&until=" + std::to_string(c.most.at("*"));
    std::vector<std::string> urls;
    for (int i = 0; i < 4; ++i) {
      urls.push_back(server_->Url(hold, "127.0.0.1"));
      urls.push_back(server_->Url(hold, "localhost"));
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
  for (int round = 0; fetcher->Running() > 0 && round < 1200; ++round) {
    for (const Fetched& done : fetcher->Wait(milliseconds(100))) ids.push_back(done.id);
    EXPECT_EQ(fetcher->Running(), 5 - ids.size());
  }
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
}

// Sets environment variables while it lives, and unsets those it is not
// given, of the ones the fetcher reads; gives back what was there before.
class Environment {
 public:
  explicit Environment(const std::map<std::string, std::string>& values) {
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE", "SSL_CERT_DIR"}) {
      const char* before = std::getenv(name);
      before_[name] = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
      const auto value = values.find(name);
      if (value != values.end()) {
        setenv(name, value->second.c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;
  ~Environment() {
    for (const auto& [name, value] : before_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> before_;
};

// A TLS server whose certificate, for "localhost", a certificate authority
// of the test's own signed (make_test_ca.sh).
class FetchTls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder();
    const std::string make = "sh '" TESSARIN_MAKE_TEST_CA "' '" + folder_->Path("") +
                             "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) throw std::runtime_error("failed: " + make);
    server_ = new TestServer("--tls '" + Path("server-chain.pem") + "' '" +
                                 Path("server-key.pem") + "'",
                             "https");
  }
  static void TearDownTestSuite() {
    delete std::exchange(server_, nullptr);
    delete std::exchange(folder_, nullptr);
  }

  static std::string Path(const std::string& name) { return folder_->Path(name); }

  static testing::TempFolder* folder_;
  static TestServer* server_;
};

testing::TempFolder* FetchTls::folder_ = nullptr;
TestServer* FetchTls::server_ = nullptr;

TEST_F(FetchTls, TrustsTheCaFileOrTheEnvironmentsAuthoritiesOrNoneUnlessInsecure) {
  struct Case {
    std::string name;
    std::string ca_file;
    std::map<std::string, std::string> environment;
    std::string host;
    FetchFailure failure;
  };
  const Case kCases[] = {
      {"the system's authorities", "", {}, "localhost", FetchFailure::kCertificate},
      {"the CA file", Path("ca.pem"), {}, "localhost", FetchFailure::kNone},
      {"another host name", Path("ca.pem"), {}, "127.0.0.1", FetchFailure::kCertificate},
      {"another CA file", Path("other-ca.pem"), {}, "localhost", FetchFailure::kCertificate},
      {"the CA file instead of the environment's",
       Path("other-ca.pem"),
       {{"SSL_CERT_FILE", Path("ca.pem")}},
       "localhost",
       FetchFailure::kCertificate},
      {"SSL_CERT_FILE", "", {{"SSL_CERT_FILE", Path("ca.pem")}}, "localhost", FetchFailure::kNone},
      {"SSL_CERT_DIR", "", {{"SSL_CERT_DIR", Path("hashed")}}, "localhost", FetchFailure::kNone},
      {"CURL_CA_BUNDLE before SSL_CERT_FILE",
       "",
       {{"CURL_CA_BUNDLE", Path("other-ca.pem")}, {"SSL_CERT_FILE", Path("ca.pem")}},
       "localhost",
       FetchFailure::kCertificate},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FetchOptions options;
    options.ca_file = c.ca_file;
    const Environment environment(c.environment);
    const Response response = Fetch(options, server_->Url("/page", c.host));
    EXPECT_EQ(response.failure, c.failure) << response.error;
    if (c.failure == FetchFailure::kNone) {
      EXPECT_EQ(response.status, 200) << response.error;
      EXPECT_EQ(response.body, kPage);
    } else {
      EXPECT_EQ(response.status, 0);
      EXPECT_NE(response.error, "");
    }
  }

  FetchOptions options;
  options.insecure = true;
  const Response accepted = Fetch(options, server_->Url("/page", "127.0.0.1"));
  EXPECT_EQ(accepted.status, 200) << accepted.error;
  EXPECT_EQ(accepted.body, kPage);
}

TEST_F(FetchTls, ACaFileThatCannotServeIsRefusedBeforeAnyRequest) {
  const struct {
    std::string file;
    std::string reason;
  } kCases[] = {
      {Path("missing.pem"), SystemErrorReason(ErrnoError(ENOENT))},
      {Path("hashed"), SystemErrorReason(ErrnoError(EISDIR))},
      {Path("server-key.pem"), Text(Message::kNoCertificate)},
      {folder_->Write("cut.pem", "-----BEGIN CERTIFICATE-----\nMAA=\n"),
       Text(Message::kNoCertificate)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    FetchOptions options;
    options.ca_file = c.file;
    options.insecure = true;  // read all the same
    try {
      (void)MakeFetcher(options);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find('"' + c.file + '"'), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace tessarin::web
