// tessarin-collect: its command line, read in-process, and the built program
// crawling the tiny site that tests/web/test_server.py serves under /mini/.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "check_command.h"
#include "collect_command.h"
#include "outcome.h"
#include "tessarin/errors.h"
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
             "--ca-file", "cas.pem", "--user-agent=Probe/1", "--partial", "a.test", "b.test"});
  EXPECT_EQ(line.crawl.start_urls, (std::vector<std::string>{"a.test", "b.test"}));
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

TEST(CollectLineTest, RefusesWrongCommandLines) {
  const std::vector<std::vector<std::string>> cases = {
      {},                                              // no URL
      {"-q"},                                          // no URL
      {"--max-pages=0", "a.test"},                     // below the least
      {"--max-pages=-1", "a.test"},
      {"--max-pages=4294967296", "a.test"},            // beyond the most
      {"--depth=x", "a.test"},
      {"--jobs=0", "a.test"},
      {"--jobs=257", "a.test"},
      {"--timeout=0", "a.test"},
      {"--delay=", "a.test"},
      {"--links-format=xml", "--links=l", "a.test"},
      {"--unknown", "a.test"},
      {"a.test", "-o"},                                // a value missing
      {"--pa", "a.test"},                              // ambiguous: --pages, --partial
  };
  for (const std::vector<std::string>& args : cases) {
    EXPECT_THROW((void)Parse(args), UsageError) << ::testing::PrintToString(args);
  }
  EXPECT_NO_THROW((void)Parse({"--help"}));
  EXPECT_NO_THROW((void)Parse({"--version"}));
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

  [[nodiscard]] std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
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

TEST_F(CollectProgramTest, SavesTheLinksAndPagesTables) {
  TempFolder files;
  const std::string mini = server_->Url("/mini/");
  const Outcome run = RunCollector("-o " + Quoted(files.Path("site.txt")) + " --links " +
                                       Quoted(files.Path("links.csv")) + " --pages " +
                                       Quoted(files.Path("pages.csv")) + " " + Quoted(mini),
                                   files);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tessarin-collect: pages: 4, links: 4, pages failed: 0\n");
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
  ASSERT_EQ(rows.size(), 5u) << pages;
  EXPECT_EQ(rows[0], (std::vector<std::string>{"url", "status", "content_type", "bytes", "ms",
                                               "depth", "error"}));
  const std::string urls[] = {mini, a, b, c};
  const std::string depths[] = {"0", "1", "1", "2"};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::vector<std::string>& row = rows[i + 1];
    ASSERT_EQ(row.size(), 7u) << pages;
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
