// tessarin-collect: its command line and its results' targets, read
// in-process, and the built programs (tessarin-check --crawl too) crawling
// the tiny site that tests/web/test_server.py serves under /mini/, stopped
// or killed while it holds a page back.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "check_command.h"
#include "child_process.h"
#include "collect_command.h"
#include "outcome.h"
#include "tessarin/errors.h"
#include "tessarin/messages.h"
#include "temp_folder.h"

namespace tessarin::collect {
namespace {

using testing::Outcome;
using testing::TempFolder;

CollectLine Parse(const std::vector<std::string>& args) { return ParseCollectLine(args); }

TEST(CollectLineTest, TakesTheDefaults) {
  const CollectLine line = Parse({"https://www.example/"});
  EXPECT_EQ(line.crawl.start_urls, std::vector<std::string>{"https://www.example/"});
  EXPECT_EQ(line.crawl.max_pages, 10'000u);
  EXPECT_FALSE(line.crawl.depth.has_value());
  EXPECT_FALSE(line.crawl.ignore_robots);
  EXPECT_TRUE(line.crawl.sitemaps);
  EXPECT_EQ(line.fetch.max_requests, 8u);
  EXPECT_EQ(line.fetch.max_requests_per_host, 4u);
  EXPECT_EQ(line.fetch.response_timeout, std::chrono::seconds(30));
  EXPECT_EQ(line.fetch.user_agent.rfind("Tessarin/", 0), 0u);
  EXPECT_FALSE(line.output_path || line.links_path || line.pages_path);
  EXPECT_FALSE(line.partial || line.quiet || line.insecure_warning);
}

TEST(CollectLineTest, ReadsEachOption) {
  const CollectLine line =
      Parse({"-qo", "site.txt", "--subdomains", "--max-pages=5", "--depth", "0", "--ignore-robots",
             "--no-sitemaps", "-j", "2", "--delay=250", "--timeout=3", "--insecure",
             "--ca-file", "cas.pem", "--user-agent=Probe/1", "--partial", "http://a.test/",
             "https://b.test/"});
  EXPECT_EQ(line.crawl.start_urls,
            (std::vector<std::string>{"http://a.test/", "https://b.test/"}));
  EXPECT_EQ(line.output_path, "site.txt");
  EXPECT_TRUE(line.quiet && line.partial && line.crawl.subdomains && line.crawl.ignore_robots);
  EXPECT_FALSE(line.crawl.sitemaps);
  EXPECT_EQ(line.crawl.max_pages, 5u);
  EXPECT_EQ(line.crawl.depth, 0u);
  EXPECT_EQ(line.fetch.max_requests, 2u);
  EXPECT_EQ(line.fetch.max_requests_per_host, 2u);  // never more than at once in all
  EXPECT_EQ(line.crawl.delay, std::chrono::milliseconds(250));
  EXPECT_EQ(line.fetch.response_timeout, std::chrono::seconds(3));
  EXPECT_TRUE(line.fetch.insecure && line.insecure_warning);
  EXPECT_EQ(line.fetch.ca_file, "cas.pem");
  EXPECT_EQ(line.fetch.user_agent, "Probe/1");
}

TEST(CollectLineTest, BoundsTheLinksAndTheRequestsToOneHost) {
  EXPECT_EQ(Parse({"https://a.example/"}).crawl.max_links, 1'000'000u);
  const struct {
    std::vector<std::string> args;
    unsigned at_once, per_host;
  } kCases[] = {
      {{"--host-jobs=2"}, 8, 2},
      {{"--host-jobs=16"}, 16, 16},  // without --jobs, as many in all
      {{"--host-jobs=16", "-j", "12"}, 12, 12},
      {{"-j", "32", "--host-jobs", "16"}, 32, 16},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = c.args;
    args.push_back("https://a.example/");
    args.push_back("--max-links=7");
    const CollectLine line = Parse(args);
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(line.fetch.max_requests, c.at_once);
    EXPECT_EQ(line.fetch.max_requests_per_host, c.per_host);
    EXPECT_EQ(line.crawl.max_links, 7u);
  }
}

TEST(CollectLineTest, ChoosesTheTableFormatByExtensionUnlessNamed) {
  struct Case {
    std::vector<std::string> options;
    ReportFormat links;
    ReportFormat pages;
  };
  const Case cases[] = {
      {{"--links=l.csv", "--pages=p.txt"}, ReportFormat::kCsv, ReportFormat::kCsv},
      {{"--links=l.jsonl", "--pages=p.JSON"}, ReportFormat::kJsonLines, ReportFormat::kJsonLines},
      {{"--links=L.JSONL", "--pages=p.jsonl.csv"}, ReportFormat::kJsonLines, ReportFormat::kCsv},
      {{"--links=l.json", "--links-format=csv"}, ReportFormat::kCsv, ReportFormat::kCsv},
      {{"--links-format=jsonl", "--links=l.csv"}, ReportFormat::kJsonLines, ReportFormat::kCsv},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back("https://www.example/");
    const CollectLine line = Parse(args);
    EXPECT_EQ(line.links_format, c.links) << ::testing::PrintToString(c.options);
    EXPECT_EQ(line.pages_format, c.pages) << ::testing::PrintToString(c.options);
  }
}

// Runs the command in-process with `args`, standard output into a string.
Outcome CollectHere(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  cmdline::CrawlStatus status(err, {});
  const int exit_status = RunCollect(args, out, err, status);
  return {exit_status, out.str(), err.str()};
}

// Every bounded option names its range.
TEST(CollectLineTest, RefusesWrongCommandLines) {
  const std::string most = "4294967295";
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{}, "missing URL"},
      {{"-q"}, "missing URL"},
      {{"--max-pages=0", "http://a.test/"},
       "invalid argument '0' for '--max-pages' (valid: 1 to " + most + ")"},
      {{"--max-pages=-1", "http://a.test/"},
       "invalid argument '-1' for '--max-pages' (valid: 1 to " + most + ")"},
      {{"--max-pages=4294967296", "http://a.test/"},
       "invalid argument '4294967296' for '--max-pages' (valid: 1 to " + most + ")"},
      {{"--depth=x", "http://a.test/"}, "invalid argument 'x' for '--depth' (valid: 0 to " + most + ")"},
      {{"--jobs=0", "http://a.test/"}, "invalid argument '0' for '--jobs' (valid: 1 to 256)"},
      {{"-j", "257", "http://a.test/"}, "invalid argument '257' for '--jobs' (valid: 1 to 256)"},
      {{"--timeout=0", "http://a.test/"},
       "invalid argument '0' for '--timeout' (valid: 1 to " + most + ")"},
      {{"--delay=", "http://a.test/"}, "invalid argument '' for '--delay' (valid: 0 to " + most + ")"},
      {{"--links-format=xml", "--links=l", "http://a.test/"},
       "invalid argument 'xml' for '--links-format' (valid: 'csv', 'jsonl')"},
      {{"--unknown", "http://a.test/"}, "unrecognized option '--unknown'"},
      {{"http://a.test/", "-o"}, "option requires an argument -- 'o'"},
      {{"--pa", "http://a.test/"}, "option '--pa' is ambiguous"},  // --pages, --partial
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_THROW((void)Parse(c.args), UsageError);
    const Outcome run = CollectHere(c.args);
    EXPECT_EQ(run.status, kFailed);
    EXPECT_EQ(run.err, "tessarin-collect: " + c.reason +
                           "\nTry 'tessarin-collect --help' for more information.\n");
  }
  EXPECT_NO_THROW((void)Parse({"--help"}));
  EXPECT_NO_THROW((void)Parse({"--version"}));
}

// A start URL is refused at once unless it is an absolute http or https
// URL, naming it (quoted, escaped) and why; one in Unicode is taken as its
// ASCII form.
TEST(CollectLineTest, TakesOnlyHttpStartUrlsAndSaysWhyNot) {
  const Language language = CurrentLanguage();
  SetLanguage(Language::kEnglish);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"http://[::1:8080/"},
       "'http://[::1:8080/': not a URL: the IPv6 address lacks its closing ']'"},
      {{"h.example"}, "'h.example': not a URL: no scheme, such as http://"},
      {{"ftp://h.example/"}, "'ftp://h.example/': not an http or https URL"},
      {{"-q", "http://h.example/", "http://h.example:8a/"},
       "'http://h.example:8a/': not a URL: the port is not a number"},
      {{"http://a\x1B[2J.example/"},
       "'http://a'$'\\033''[2J.example/': not a URL: a host may not hold the character U+001B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    try {
      (void)Parse(c.args);
      ADD_FAILURE() << "taken";
    } catch (const UsageError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(
      Parse({"http://bücher.localhost:8080/", "HTTP://Пример.localhost/a b#f"}).crawl.start_urls,
      (std::vector<std::string>{"http://xn--bcher-kva.localhost:8080/",
                                "http://xn--e1afmkfd.localhost/a%20b#f"}));
  SetLanguage(language);
}

// ---- The built program against the tiny site ----

// test_server.py, serving for as long as the object lives.
class TestServer {
 public:
  TestServer() {
    pipe_ = popen("python3 '" TESSARIN_TEST_SERVER "' --idle 30", "r");
    char line[32] = {};
    if (pipe_ == nullptr || std::fgets(line, sizeof line, pipe_) == nullptr) {
      throw std::runtime_error("the test server did not start");
    }
    port_ = std::atoi(line);
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;
  ~TestServer() {
    std::system(("python3 -c \"import urllib.request; urllib.request.urlopen('" + Url("/quit") +
                 "')\" >/dev/null 2>&1")
                    .c_str());
    pclose(pipe_);
  }

  // The URL of `path` on the server, by its address or by `host` (a name
  // under .localhost, which the fetcher takes for the loopback address).
  [[nodiscard]] std::string Url(const std::string& path,
                                const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port_) + path;
  }

  // Returns the body of the answer to GET `path`, "" when none came.
  [[nodiscard]] std::string Get(const std::string& path) const {
    const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    std::string answer;
    if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
      if (::send(connection, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
        char chunk[4096];
        for (ssize_t got; (got = ::recv(connection, chunk, sizeof chunk, 0)) > 0;) {
          answer.append(chunk, static_cast<std::size_t>(got));
        }
      }
    }
    ::close(connection);
    const std::size_t body = answer.find("\r\n\r\n");
    return body == std::string::npos ? "" : answer.substr(body + 4);
  }

  // Waits until a request for /hold has come since the last call, at most
  // 30 seconds; returns whether one did.
  [[nodiscard]] bool WaitForHold() const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Get("/concurrency").empty()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

 private:
  FILE* pipe_ = nullptr;
  int port_ = 0;
};

// Quotes `text` for the shell.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the program with `args` (quoted for the shell already), its standard
// error into the file "err" of `files`.
Outcome RunCollector(const std::string& args, const TempFolder& files) {
  Outcome result;
  const std::string command = Quoted(TESSARIN_COLLECT_EXECUTABLE) + " " + args + " 2> " +
                              Quoted(files.Path("err"));
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed: " + command);
  char chunk[4096];
  std::size_t got = 0;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) result.out.append(chunk, got);
  const int wait_status = pclose(pipe);
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  result.err = files.Read("err");
  return result;
}

// A program started with `args`, its standard output and error into the
// files `out` and `err`, SIGINT and SIGTERM at their defaults and
// unblocked whatever the test inherited (a background job ignores SIGINT);
// killed, should the test end first.
class Started {
 public:
  Started(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC;
    posix_spawn_file_actions_t streams;
    posix_spawn_file_actions_init(&streams);
    posix_spawn_file_actions_addopen(&streams, 1, out.c_str(), kFlags, 0644);
    posix_spawn_file_actions_addopen(&streams, 2, err.c_str(), kFlags, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);  // none blocked
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &streams, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&streams);
    if (pid_ < 0) throw std::runtime_error("cannot start " + args[0]);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  ~Started() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  void Signal(int signal_number) const { ::kill(pid_, signal_number); }

  // Waits for the program to end, at most 60 seconds (then kills it), and
  // returns its exit status, or testing::kChildSignalled and the number of
  // the signal that ended it.
  int Wait() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int wait_status = 0;
    while (::waitpid(pid_, &wait_status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > give_up) ::kill(pid_, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                  : testing::kChildSignalled + WTERMSIG(wait_status);
  }

 private:
  pid_t pid_ = -1;
};

// Splits CR LF-ended rows into their fields at commas (none is quoted here).
std::vector<std::vector<std::string>> CsvRows(const std::string& bytes) {
  std::vector<std::vector<std::string>> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::vector<std::string> fields;
    std::stringstream row(bytes.substr(start, end - start));
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    if (!bytes.empty() && bytes[end - 1] == ',') fields.emplace_back();
    rows.push_back(fields);
  }
  EXPECT_EQ(start, bytes.size()) << "the last row does not end in CR LF";
  return rows;
}

class CollectProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new TestServer(); }
  static void TearDownTestSuite() { delete std::exchange(server_, nullptr); }
  static TestServer* server_;
};
TestServer* CollectProgramTest::server_ = nullptr;

constexpr char kMiniSiteList[] =
    "\xEF\xBB\xBF"
    "https://one.example/x\r\n"
    "https://two.example/\r\n"
    "http://three.example/p?q=1&r=2\r\n"
    "https://www.example/\r\n";

TEST_F(CollectProgramTest, WritesTheSiteListInTheOrderFirstFound) {
  TempFolder files;
  const Outcome run = RunCollector("-q " + Quoted(server_->Url("/mini/")), files);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kMiniSiteList);
  EXPECT_EQ(run.err, "");
}

TEST_F(CollectProgramTest, CrawlsFromStartUrlsInUnicode) {
  TempFolder files;
  const Outcome run = RunCollector("-q --pages " + Quoted(files.Path("pages.csv")) + " " +
                                       Quoted(server_->Url("/mini/", "bücher.localhost")) + " " +
                                       Quoted(server_->Url("/mini/", "пример.localhost")),
                                   files);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kMiniSiteList);
  // Fetched (xn--bcher-kva.localhost, xn--e1afmkfd.localhost) and shown as
  // a browser shows them.
  const std::string pages = files.Read("pages.csv");
  for (const char* host : {"bücher.localhost", "пример.localhost"}) {
    EXPECT_NE(pages.find("\r\n" + server_->Url("/mini/", host) + ",200,"), std::string::npos)
        << pages;
  }
}

TEST_F(CollectProgramTest, SavesTheLinksAndPagesTables) {
  TempFolder files;
  const std::string mini = server_->Url("/mini/");
  const Outcome run = RunCollector("-o " + Quoted(files.Path("site.txt")) + " --links " +
                                       Quoted(files.Path("links.csv")) + " --pages " +
                                       Quoted(files.Path("pages.csv")) + " " + Quoted(mini),
                                   files);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "tessarin-collect: pages: 4, links: 4, pages failed: 0, robots.txt and sitemaps "
            "failed: 0\n");
  EXPECT_EQ(files.Read("site.txt"), kMiniSiteList);

  const std::string links = files.Read("links.csv");
  ASSERT_EQ(links.rfind("\xEF\xBB\xBF", 0), 0u) << "no byte-order mark";
  const std::string a = mini + "a.html", b = mini + "b.html", c = mini + "c.html";
  EXPECT_EQ(links.substr(3),
            "page,link,site_line,rel,anchor,nofollow\r\n" +
                mini + ",https://one.example/x,1,,One,no\r\n" +
                mini + ",https://two.example/,2,nofollow noopener,Two link,yes\r\n" +
                a + ",https://one.example/x,1,,One again,no\r\n" +
                a + ",http://three.example/p?q=1&r=2,3,,Three,no\r\n" +
                b + ",https://www.example/,4,,Www,no\r\n" +
                c + ",https://two.example/,2,,Two,no\r\n");

  const std::string pages = files.Read("pages.csv");
  ASSERT_EQ(pages.rfind("\xEF\xBB\xBF", 0), 0u) << "no byte-order mark";
  const std::vector<std::vector<std::string>> rows = CsvRows(pages.substr(3));
  ASSERT_EQ(rows.size(), 7u) << pages;
  EXPECT_EQ(rows[0], (std::vector<std::string>{"url", "status", "content_type", "bytes", "ms",
                                               "depth", "error", "kind"}));
  // The robots.txt, answered before the first page it rules; the sitemap
  // the site lacks, after the start page.
  const std::string origin = mini.substr(0, mini.size() - std::string("/mini/").size());
  EXPECT_EQ(rows[1][0], origin + "/robots.txt");
  EXPECT_EQ(rows[1][7], "robots");
  EXPECT_EQ(rows[3][0], origin + "/sitemap.xml");
  EXPECT_EQ(rows[3][1], "404");
  EXPECT_EQ(rows[3][7], "sitemap");
  const std::size_t page_rows[] = {2, 4, 5, 6};
  const std::string urls[] = {mini, a, b, c};
  const std::string depths[] = {"0", "1", "1", "2"};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::vector<std::string>& row = rows[page_rows[i]];
    ASSERT_EQ(row.size(), 8u) << pages;
    EXPECT_EQ(row[7], "page");
    EXPECT_EQ(row[0], urls[i]);
    EXPECT_EQ(row[1], "200");
    EXPECT_EQ(row[2], "text/html; charset=utf-8");
    EXPECT_GT(std::atoi(row[3].c_str()), 0) << row[3];
    EXPECT_EQ(row[5], depths[i]) << urls[i];
    EXPECT_EQ(row[6], "");
  }
  EXPECT_EQ(files.Names(), (std::vector<std::string>{"err", "links.csv", "pages.csv", "site.txt"}));
}

// tessarin-check --crawl: the same crawl, checked at once, its site list
// saved as tessarin-collect saves it, and the report's site_* columns.
TEST_F(CollectProgramTest, CheckCrawlsChecksAndSavesTheSiteList) {
  TempFolder files;
  const std::string mini = server_->Url("/mini/");
  const std::string expected = files.Write("expected.txt", "two.example\r\nmissing.example\r\n");
  std::istringstream in;
  std::ostringstream out, err;
  const int status =
      cli::RunCheck({"-q", "--crawl", mini, "--no-sitemaps", "--save-site",
                     files.Path("site.txt"), "-r", "-", "--report-format=jsonl", expected},
                    in, out, err);
  EXPECT_EQ(status, 1) << err.str();
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(files.Read("site.txt"), kMiniSiteList);
  // two.example: first seen nofollow on the start page, followed on c.html.
  EXPECT_EQ(out.str(),
            "{\"expected_line\":1,\"entry\":\"two.example\",\"list\":\"white\",\"site_line\":2,"
            "\"site_text\":\"https://two.example/\",\"site_lines\":1,\"partial\":false,"
            "\"hint\":\"\",\"hint_site_line\":null,\"hint_site_text\":\"\",\"site_page\":\"" +
                mini +
                "\",\"site_rel\":\"nofollow noopener\",\"site_anchor\":\"Two link\","
                "\"site_nofollow_only\":false}\n"
                "{\"expected_line\":2,\"entry\":\"missing.example\",\"list\":\"black\","
                "\"site_line\":null,\"site_text\":\"\",\"site_lines\":0,\"partial\":false,"
                "\"hint\":\"\",\"hint_site_line\":null,\"hint_site_text\":\"\",\"site_page\":null,"
                "\"site_rel\":null,\"site_anchor\":null,\"site_nofollow_only\":null}\n");
}

TEST_F(CollectProgramTest, MakesNothingWhenTheOutputFolderIsMissing) {
  TempFolder files;
  const Outcome run = RunCollector(
      "-q -o " + Quoted(files.Path("missing/site.txt")) + " " + Quoted(server_->Url("/mini/")),
      files);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("missing/site.txt"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(files.Names(), std::vector<std::string>{"err"});
}

// Killed outright mid-crawl, neither program leaves a temporary file: the
// targets are checked before the crawl, but the files are made only when
// the results are saved.
TEST_F(CollectProgramTest, KilledMidCrawlLeavesNoTemporaryFile) {
  TempFolder files, streams;
  const std::string held = server_->Url("/hold?ms=120000");
  const std::string expected = streams.Write("expected.txt", "one.example\r\n");
  const std::vector<std::string> runs[] = {
      {TESSARIN_COLLECT_EXECUTABLE, "-o", files.Path("site.txt"), "--links",
       files.Path("links.csv"), "--pages", files.Path("pages.jsonl"), held},
      {TESSARIN_CHECK_EXECUTABLE, "-w", files.Path("white.txt"), "-r", files.Path("report.csv"),
       "--save-site", files.Path("site.txt"), "--crawl", held, expected},
  };
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[0]);
    Started crawl(args, streams.Path("out"), streams.Path("err"));
    ASSERT_TRUE(server_->WaitForHold()) << streams.Read("err");
    crawl.Signal(SIGKILL);
    EXPECT_EQ(crawl.Wait(), testing::kChildSignalled + SIGKILL);
    EXPECT_TRUE(files.Names().empty()) << ::testing::PrintToString(files.Names());
  }
}

// SIGINT and SIGTERM stop the crawl; with --partial what was found is
// saved, and the program says how far it came. Either way it exits with
// the signal's status, 130 or 143, so that a script knows the site list is
// not the whole site.
TEST_F(CollectProgramTest, StoppedCrawlExitsWithTheSignalsStatus) {
  const std::string held = server_->Url("/hold?ms=120000");
  // One request at a time: when the server holds the second start page, the
  // first is done and its two pages of the site are taken.
  const std::vector<std::string> collect = {TESSARIN_COLLECT_EXECUTABLE, "--jobs=1",
                                            server_->Url("/mini/"), held};
  const std::vector<std::string> check = {TESSARIN_CHECK_EXECUTABLE, "--crawl", held};
  const std::string collect_stopped =
      "tessarin-collect: the crawl was stopped: 1 pages of 4 taken\n";
  const std::string check_stopped = "tessarin-check: the crawl was stopped: 0 pages of 1 taken\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string result;  // the option that saves the site list, or the White List
    bool partial;
    int signal_number;
    std::string err;
    std::optional<std::string> saved;
  } cases[] = {
      {"collect --partial, SIGTERM", collect, "-o", true, SIGTERM,
       collect_stopped +
           "tessarin-collect: pages: 1, links: 2, pages failed: 0, robots.txt and sitemaps "
           "failed: 0\n",
       "\xEF\xBB\xBFhttps://one.example/x\r\nhttps://two.example/\r\n"},
      {"collect, SIGINT", collect, "-o", false, SIGINT, collect_stopped, std::nullopt},
      {"check --partial, SIGINT", check, "-w", true, SIGINT,
       check_stopped + "White List: 0\nBlack List: 1\n", ""},
      {"check, SIGTERM", check, "-w", false, SIGTERM, check_stopped, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder files;
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, {"--ignore-robots", "--no-sitemaps", c.result,
                                   files.Path("saved.txt")});
    if (c.partial) args.insert(args.begin() + 1, "--partial");
    if (args[0] == TESSARIN_CHECK_EXECUTABLE) {
      args.push_back(files.Write("expected.txt", "one.example\r\n"));
    }
    Started crawl(args, files.Path("out"), files.Path("err"));
    ASSERT_TRUE(server_->WaitForHold()) << files.Read("err");
    crawl.Signal(c.signal_number);
    EXPECT_EQ(crawl.Wait(), 128 + c.signal_number);
    EXPECT_EQ(files.Read("err"), c.err);
    EXPECT_EQ(files.Read("out"), "");
    EXPECT_EQ(files.Exists("saved.txt"), c.saved.has_value());
    if (c.saved) {
      EXPECT_EQ(files.Read("saved.txt"), *c.saved);
    }
  }
}

// A port on 127.0.0.1 that refuses connections while the object lives:
// bound, never listening.
class ClosedPort {
 public:
  ClosedPort() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("cannot bind a socket on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
  }
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  ~ClosedPort() { ::close(socket_); }

  [[nodiscard]] int port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

TEST(CollectRefusedTest, RefusesAStartUrlThatIsNoUrlAsAUsageError) {
  TempFolder files;
  const Outcome run =
      RunCollector("-o " + Quoted(files.Path("site.txt")) + " 'http://[::1:8080/'", files);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "tessarin-collect: 'http://[::1:8080/': not a URL: the IPv6 address lacks its closing "
            "']'\nTry 'tessarin-collect --help' for more information.\n");
  EXPECT_EQ(files.Names(), std::vector<std::string>{"err"});
}

TEST(CollectUnreachableTest, FailsWithOneMessageWhenTheStartCannotBeFetched) {
  TempFolder files;
  const ClosedPort closed;
  const std::string start = "http://127.0.0.1:" + std::to_string(closed.port()) + "/";
  const Outcome run =
      RunCollector("-o " + Quoted(files.Path("site.txt")) + " " + Quoted(start), files);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("tessarin-collect: cannot fetch " + start + ": ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(files.Names(), std::vector<std::string>{"err"});

  // tessarin-check --crawl says the same, and writes nothing either.
  std::istringstream in;
  std::ostringstream out, err;
  const std::string expected = files.Write("expected.txt", "a.example\r\n");
  EXPECT_EQ(cli::RunCheck({"--crawl", start, "-w", files.Path("white.txt"), expected}, in, out,
                          err),
            2);
  EXPECT_EQ(err.str().rfind("tessarin-check: cannot fetch " + start + ": ", 0), 0u) << err.str();
  EXPECT_EQ(files.Names(), (std::vector<std::string>{"err", "expected.txt"}));
}

// The results go through the batch command's target rules: only one on
// standard output however named, never two in one file, refused before
// the crawl (whose start could not be fetched here).
TEST(CollectTargetsTest, RefusesResultsThatWouldMix) {
  TempFolder files;
  const ClosedPort closed;
  const std::string start = "http://127.0.0.1:" + std::to_string(closed.port()) + "/";
  const std::string site = files.Path("site.txt");
  const struct {
    std::vector<std::string> options;
    std::string reason;
  } cases[] = {
      {{"--links", "/dev/stdout"},
       "only one of --output and --links may write to standard output"},
      {{"--pages=/proc/self/fd/1", "--links", site},
       "only one of --output, --links and --pages may write to standard output"},
      {{"-o", "/dev/stdout", "--pages", "-"},
       "only one of --output, --links and --pages may write to standard output"},
      {{"-o", site, "--links", "-", "--pages", files.Path("./site.txt")},
       "--output and --pages name the same file '" + site + "'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args = c.options;
    args.push_back(start);
    const Outcome run = CollectHere(args);
    EXPECT_EQ(run.status, kFailed);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tessarin-collect: " + c.reason +
                           "\nTry 'tessarin-collect --help' for more information.\n");
    EXPECT_TRUE(files.Names().empty());
  }
}

TEST(CollectTargetsTest, ClosedStandardOutputFailsBeforeTheCrawl) {
  TempFolder files;
  const ClosedPort closed;
  const std::string start = "http://127.0.0.1:" + std::to_string(closed.port()) + "/";
  const Outcome run = RunCollector("-q " + Quoted(start) + " >&-", files);
  EXPECT_EQ(run.status, kFailed);
  EXPECT_EQ(run.err, "tessarin-collect: error writing standard output: Bad file descriptor\n");
}

// The help and the version fail, and say why, as a result that standard
// output cannot take does.
TEST(CollectTargetsTest, HelpAndVersionThatCannotBeWrittenSayWhy) {
  TempFolder files;
  for (const std::string option : {"--help", "--version"}) {
    const Outcome run = RunCollector(option + " >/dev/full", files);
    EXPECT_EQ(run.status, kFailed) << option;
    EXPECT_EQ(run.err,
              "tessarin-collect: error writing standard output: No space left on device\n")
        << option;
  }
}

// ---- What a hostile or broken site sends ----

// A start page that cannot be had says what its last request met, on one
// line, with every control character the site sent escaped.
TEST_F(CollectProgramTest, AStartPageThatEndsBadlyIsToldOnOneLine) {
  const struct {
    const char* path;
    std::string reason;  // after "cannot fetch URL: "
  } kCases[] = {
      {"/chain?n=0", "too many redirects"},
      {"/ping", "redirect loop"},
      {"/no-location", "redirect without a Location"},
      {"/escape",
       "redirect to a URL that is not http or https: "
       "javascript:\\x1B]0;title\\x07\\x1B[2J\\x1B[31mFAKE: all links found"},
      {"/big-header?bytes=1048576", "the answer's headers are too large ("},
      {"/content-length?value=3&value=10", "the server's answer is not valid HTTP ("},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    TempFolder files;
    const Outcome run = RunCollector("-q --no-sitemaps " + Quoted(server_->Url(c.path)), files);
    EXPECT_EQ(run.status, kFailed);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(": " + c.reason), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find_first_of("\x1B\x07"), std::string::npos);
  }
}

// The password of a start URL goes to its host, and nowhere else: not in
// the messages, the site list or the tables.
TEST_F(CollectProgramTest, KeepsPasswordsOutOfWhatItShowsAndSaves) {
  TempFolder files;
  const Outcome run = RunCollector(
      "-q -o " + Quoted(files.Path("site.txt")) + " --links " + Quoted(files.Path("links.csv")) +
          " --pages " + Quoted(files.Path("pages.jsonl")) + " " +
          Quoted(server_->Url("/mini/", "admin:s3cret@127.0.0.1")),
      files);
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"site.txt", "links.csv", "pages.jsonl"}) {
    EXPECT_EQ(files.Read(name).find("s3cret"), std::string::npos) << name;
  }
  EXPECT_NE(files.Read("links.csv").find(server_->Url("/mini/", "admin@127.0.0.1")),
            std::string::npos);

  const Outcome failed = RunCollector(
      "-q " + Quoted(server_->Url("/status?code=503", "admin:s3cret@127.0.0.1")), files);
  EXPECT_EQ(failed.status, kFailed);
  EXPECT_EQ(failed.err, "tessarin-collect: cannot fetch " +
                            server_->Url("/status?code=503", "admin@127.0.0.1") +
                            ": HTTP status 503. Try again later.\n");
}

// A link to a host in punycode is written as the address bar shows it, so
// that an expected entry written in Cyrillic is found; one that would
// mislead stays ASCII. A link inside SVG counts; one to the site's own host
// with a final dot is no external link.
TEST_F(CollectProgramTest, WritesHostsAsBrowsersShowThemForTheCheckToFind) {
  TempFolder files;
  const Outcome run = RunCollector(
      "-q --no-sitemaps -o " + Quoted(files.Path("site.txt")) + " " +
          Quoted(server_->Url("/idn/", "localhost")),
      files);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(files.Read("site.txt"),
            "\xEF\xBB\xBFhttp://пример.испытание.test/\r\n"
            "http://пример.испытание.test/x\r\n"
            "http://xn--80ak6aa92e.test/\r\n"
            "https://svg.example/\r\n"
            "https://one.example/x\r\n"  // from /mini/, reached through "localhost."
            "https://two.example/\r\n"
            "http://three.example/p?q=1&r=2\r\n"
            "https://www.example/\r\n");
  const std::string expected =
      files.Write("expected.txt", "пример.испытание.test\r\nxn--80ak6aa92e.test\r\n");
  std::istringstream in;
  std::ostringstream out, err;
  EXPECT_EQ(cli::RunCheck({"-q", "-w", "-", files.Path("site.txt"), expected}, in, out, err), 0)
      << err.str();
  EXPECT_EQ(out.str(), "http://пример.испытание.test\r\nhttp://xn--80ak6aa92e.test\r\n");
}

// A page of the site whose robots.txt cannot be had is taken all the same,
// and its row says why; the summary counts it, and the robots.txt.
TEST_F(CollectProgramTest, TellsOfPagesWhoseRobotsTxtCannotBeHad) {
  const ClosedPort closed;
  TempFolder files;
  const std::string closed_page = "http://127.0.0.1:" + std::to_string(closed.port()) + "/x";
  const std::string tls_page = "https" + server_->Url("/y").substr(4);  // no TLS there
  const Outcome run = RunCollector(
      "--no-sitemaps --pages " + Quoted(files.Path("pages.csv")) + " " +
          Quoted(server_->Url("/links?to=" + closed_page + "&to=" + tls_page)),
      files);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "tessarin-collect: pages: 3, links: 0, pages failed: 2, robots.txt and sitemaps "
            "failed: 2\n");
  const std::string pages = files.Read("pages.csv");
  for (const std::string& page : {closed_page, tls_page}) {
    const std::size_t row = pages.find("\r\n" + page + ",,,0,0,1,");
    ASSERT_NE(row, std::string::npos) << pages;
    const std::string rest = pages.substr(row + 2, pages.find("\r\n", row + 2) - row - 2);
    EXPECT_NE(rest.find("robots.txt could not be fetched: "), std::string::npos) << rest;
    EXPECT_TRUE(rest.ends_with(",page")) << rest;
  }
}

TEST(CollectUnreachableTest, RefusesACaFileThatCannotServeBeforeAnyRequest) {
  // The port would refuse a request: the message is the file's, not that.
  TempFolder files;
  const ClosedPort closed;
  const std::string start = "https://127.0.0.1:" + std::to_string(closed.port()) + "/";
  const std::string no_certificate = files.Write("text.pem", "no certificate here\n");
  for (const std::string& ca_file : {files.Path("missing.pem"), no_certificate, std::string()}) {
    SCOPED_TRACE(ca_file);
    const Outcome run = RunCollector("--ca-file=" + Quoted(ca_file) + " -o " +
                                         Quoted(files.Path("site.txt")) + " " + Quoted(start),
                                     files);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("tessarin-collect: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find('"' + ca_file + '"'), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("cannot fetch"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_EQ(files.Names(), (std::vector<std::string>{"err", "text.pem"}));
}

}  // namespace
}  // namespace tessarin::collect
