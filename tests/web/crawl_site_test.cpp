// The crawler with the platform's fetcher over a generated site
// (test_site.py, run by Python 3 on 127.0.0.1): thousands of pages and the
// hard cases of the web, whose external links the generator knows. The
// links collected must be exactly the generator's; the records of pages,
// robots.txt, sitemaps and the occurrences of links are checked where a
// case shows in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tessarin/web/crawler.h"
#include "tessarin/web/fetch.h"

namespace tessarin::web {
namespace {

using std::chrono::milliseconds;

// The generated pages /p/N, as the server is asked to make them.
constexpr std::size_t kGeneratedPages = 3000;
// Room for the pages of the hard cases; the calendar trap takes the rest.
constexpr std::size_t kMaxPages = kGeneratedPages + 300;

// Returns the body of a GET of `url`, or throws.
std::string Get(const std::string& url) {
  const std::unique_ptr<Fetcher> fetcher = MakeFetcher({});
  fetcher->Start(1, url);
  for (int round = 0; round < 300 && fetcher->Running() > 0; ++round) {
    for (Fetched& done : fetcher->Wait(milliseconds(100))) {
      if (done.response.status == 200) return done.response.body;
    }
  }
  throw std::runtime_error("no answer from " + url);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// test_site.py, serving for as long as the object lives. Under Wine the
// test cannot start the host's Python: the test runner starts the server
// before the tests and stops it after them (test_site_server.sh), and
// TESSARIN_TEST_SITE_PORT_FILE names the file that holds its port.
class SiteServer {
 public:
#ifdef _WIN32
  SiteServer() {
    const char* port_file = std::getenv("TESSARIN_TEST_SITE_PORT_FILE");
    if (port_file == nullptr) throw std::runtime_error("TESSARIN_TEST_SITE_PORT_FILE is not set");
    std::ifstream in(port_file);
    int port = 0;
    if (!(in >> port)) throw std::runtime_error(std::string("no port in ") + port_file);
    origin_ = "http://127.0.0.1:" + std::to_string(port);
  }
#else
  SiteServer() {
    const std::string command = "python3 '" TESSARIN_TEST_SITE "' --pages " +
                                std::to_string(kGeneratedPages);
    pipe_ = popen(command.c_str(), "r");
    char line[32] = {};
    if (pipe_ == nullptr || std::fgets(line, sizeof line, pipe_) == nullptr) {
      throw std::runtime_error("the test site did not start: " + command);
    }
    origin_ = "http://127.0.0.1:" + std::to_string(std::atoi(line));
  }

  ~SiteServer() {
    try {
      Get(Url("/quit"));
    } catch (const std::runtime_error&) {
      // It stops by itself once idle.
    }
    pclose(pipe_);
  }
#endif

  SiteServer(const SiteServer&) = delete;
  SiteServer& operator=(const SiteServer&) = delete;

  [[nodiscard]] std::string Url(const std::string& path) const { return origin_ + path; }

  // The external links the generator expects of the crawl `name`.
  [[nodiscard]] std::vector<std::string> Expected(const std::string& name) const {
    return Lines(Get(Url("/__expected?crawl=" + name)));
  }

 private:
#ifndef _WIN32
  FILE* pipe_ = nullptr;
#endif
  std::string origin_;
};

CrawlResult CrawlSite(const CrawlOptions& options) {
  FetchOptions fetch;
  fetch.user_agent = "Tessarin-test";
  // Far above what a page takes on a loaded machine (milliseconds), far
  // below the slow page's minute.
  fetch.response_timeout = milliseconds(10000);
  const std::unique_ptr<Fetcher> fetcher = MakeFetcher(fetch);
  CrawlProgress progress;
  return Crawl(*fetcher, options, progress);
}

// The site and one crawl of it from its home page, obeying robots.txt,
// shared by the checks of what it found.
const SiteServer* server_ = nullptr;
const CrawlResult* result_ = nullptr;

// The records of requests for `path`, in the order made.
std::vector<PageRecord> RecordsOf(const PageTable& records, const std::string& path) {
  std::vector<PageRecord> found;
  std::ranges::copy_if(records, std::back_inserter(found), [&](const PageRecord& record) {
    return record.url == server_->Url(path);
  });
  return found;
}

std::vector<LinkOccurrence> OccurrencesOf(const std::string& link) {
  std::vector<LinkOccurrence> found;
  for (std::size_t i = 0; i < result_->occurrences.size(); ++i) {
    const LinkOccurrence occurrence = result_->occurrences[i];
    if (result_->links[occurrence.link] == link) found.push_back(occurrence);
  }
  return found;
}

void ExpectCollectsExactlyTheGeneratorsLinks() {
  EXPECT_FALSE(result_->stopped);
  const std::vector<std::string> expected = server_->Expected("main");
  ASSERT_GT(expected.size(), 1000u);
  const std::set<std::string> collected(result_->links.begin(), result_->links.end());
  EXPECT_EQ(collected.size(), result_->links.size()) << "a link collected twice";
  std::vector<std::string> missing, extra;
  std::ranges::set_difference(std::set(expected.begin(), expected.end()), collected,
                              std::back_inserter(missing));
  std::ranges::set_difference(collected, std::set(expected.begin(), expected.end()),
                              std::back_inserter(extra));
  EXPECT_EQ(missing, std::vector<std::string>()) << "expected, not collected";
  EXPECT_EQ(extra, std::vector<std::string>()) << "collected, not expected";
  // Breadth first: the start page's own links come first, in its order.
  const std::vector<std::string> home = server_->Expected("home");
  ASSERT_GE(result_->links.size(), home.size());
  const std::vector<std::string> links(result_->links.begin(), result_->links.end());
  EXPECT_EQ(std::vector(links.begin(), links.begin() + static_cast<std::ptrdiff_t>(home.size())),
            home);
}

void ExpectFetchesEachPageOnceAndBoundsTheTrap() {
  // However a link to /p/N is written (relative, with a fragment, through
  // entities, scheme-relative), the page is fetched once.
  std::set<std::string> generated;
  std::size_t generated_records = 0, calendar = 0;
  for (const PageRecord& record : result_->pages) {
    const std::string path = record.url.substr(server_->Url("").size());
    if (path.starts_with("/p/")) {
      ++generated_records;
      generated.insert(path);
    }
    if (path.starts_with("/cal/")) ++calendar;
  }
  EXPECT_EQ(generated.size(), kGeneratedPages);
  EXPECT_EQ(generated_records, kGeneratedPages);
  // The trap took what the site left of max_pages, and no more.
  EXPECT_GT(calendar, 100u);
  EXPECT_LT(calendar, kMaxPages - kGeneratedPages);
}

void ExpectRecordsWhatWentWrongWithAPage() {
  const struct {
    std::string path;  // the request whose record tells
    int status;
    std::string error;  // a part of the record's error; empty: none
  } kCases[] = {
      {"/cases/missing", 404, ""},
      {"/cases/broken", 500, ""},
      {"/cases/offsite", 301, "redirect off the site"},
      {"/cases/ftp", 302, "not http or https"},
      {"/cases/chain/10", 302, "too many redirects"},
      {"/cases/loop-a", 301, ""},
      {"/cases/loop-b", 302, "redirect loop"},  // back to loop-a
      {"/cases/r301", 301, ""},
      {"/cases/t301.html", 200, ""},
      {"/cases/r308", 308, ""},
      {"/cases/t308.html", 200, ""},
      {"/cases/slow", 0, "imeout"},
      {"/cases/huge", 200, "cut"},
      {"/cases/bomb", 200, "cut"},
      {"/cases/doc.pdf", 200, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    const std::vector<PageRecord> records = RecordsOf(result_->pages, c.path);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, c.status);
    const std::string error = ProblemText(records[0], Language::kEnglish);
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
    } else if (c.status == 0) {
      EXPECT_NE(error, "");  // with the transport's own words
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  for (const char* path : {"/cases/huge", "/cases/bomb"}) {
    EXPECT_EQ(RecordsOf(result_->pages, path).at(0).bytes, std::size_t{10} << 20) << path;
  }
  EXPECT_EQ(RecordsOf(result_->pages, "/cases/chain/11").size(), 0u);
}

void ExpectObeysRobotsTxtAndReadsTheSitemaps() {
  EXPECT_EQ(RecordsOf(result_->pages, "/robots.txt").at(0).status, 200);
  EXPECT_EQ(RecordsOf(result_->pages, "/robots.txt").at(0).kind, RecordKind::kRobots);
  for (const char* path : {"/sitemap.xml", "/sitemap-index.xml", "/sitemaps/a.xml",
                           "/sitemaps/b.xml", "/sitemaps/c.xml.gz"}) {
    const std::vector<PageRecord> records = RecordsOf(result_->pages, path);
    ASSERT_EQ(records.size(), 1u) << path;
    EXPECT_EQ(records[0].problem, PageProblem::kNone) << path;
  }
  // The gzip bomb of a sitemap is read as far as the bound: its first page
  // is taken, its last is not.
  const std::vector<PageRecord> bomb = RecordsOf(result_->pages, "/sitemaps/bomb.xml.gz");
  ASSERT_EQ(bomb.size(), 1u);
  EXPECT_EQ(ProblemText(bomb[0], Language::kEnglish),
            "the gzipped sitemap was cut after 10485760 bytes inflated");
  EXPECT_EQ(RecordsOf(result_->pages, "/orphan/late").size(), 0u);
  // Disallowed: by a prefix, by "$" after an Allow, by wildcards; reached
  // through links or sitemaps alike: taken, and recorded unfetched.
  for (const char* path : {"/private/", "/private/secret.html", "/private/open.html?more",
                           "/tool.cgi", "/cases/a-secret.html"}) {
    const std::vector<PageRecord> records = RecordsOf(result_->pages, path);
    ASSERT_EQ(records.size(), 1u) << path;
    EXPECT_EQ(records[0].problem, PageProblem::kRobotsForbids) << path;
    EXPECT_EQ(records[0].status, 0) << path;
  }
  // Not reached: behind meta nofollow.
  EXPECT_EQ(RecordsOf(result_->pages, "/cases/unfollowed.html").size(), 0u);
  // Allowed, or reached through the sitemaps only.
  for (const char* path : {"/private/open.html", "/tool.cgi?x=1", "/orphan/0", "/orphan/3",
                           "/orphan/4", "/orphan/5"}) {
    EXPECT_EQ(RecordsOf(result_->pages, path).size(), 1u) << path;
  }
}

void ExpectTellsRelNofollowAndAnchorsOfEachOccurrence() {
  const struct {
    std::string link;
    std::u16string rel;
    bool nofollow;
    std::u16string anchor;
  } kCases[] = {
      {"http://ext-rel-upper.example/", u"nofollow", true, u"upper"},
      {"http://ext-rel-two.example/", u"nofollow noopener", true, u"two"},
      {"http://ext-rel-sponsored.example/", u"sponsored", false, u"sponsored"},
      {"http://ext-rel-ugc.example/", u"ugc", false, u"ugc"},
      {"http://ext-rel-none.example/", u"", false, u"none"},
      {"http://ext-meta.example/", u"", true, u"meta"},  // the page's meta robots
      {"http://ext-cp1251.example/", u"", false, u"Привет, мир"},
      {"http://ext-cp1251-meta.example/", u"", false, u"Сайт в кодировке"},
      {"http://ext-utf16.example/", u"", false, u"Юникод шестнадцать"},
      {"http://ext-utf16be.example/", u"", false, u"Большой конец"},
      {"http://ext-area.example/", u"", false, u"Область"},
      {"http://ext-image.example/", u"", false, u"Картинка"},
      {"http://ext-page.example/", u"", false, u"Page text"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.link);
    const auto occurrences = OccurrencesOf(c.link);
    ASSERT_EQ(occurrences.size(), 1u);
    EXPECT_TRUE(occurrences[0].rel == c.rel);
    EXPECT_EQ(occurrences[0].nofollow, c.nofollow);
    EXPECT_TRUE(occurrences[0].anchor == c.anchor);
  }
  // The page of an occurrence is where its redirects ended, fragment-free.
  EXPECT_EQ(OccurrencesOf("http://ext-t301.example/").at(0).page,
            server_->Url("/cases/t301.html"));
  EXPECT_EQ(OccurrencesOf("http://ext-page.example/").at(0).page,
            server_->Url("/cases/dir/sub/page.html"));
}

// One test for the one crawl: a crawl of the site takes seconds.
TEST(CrawlSite, CollectsTheGeneratedSite) {
  const SiteServer server;
  CrawlOptions options;
  options.start_urls = {server.Url("/")};
  options.max_pages = kMaxPages;
  const CrawlResult result = CrawlSite(options);
  server_ = &server;
  result_ = &result;
  {
    SCOPED_TRACE("CollectsExactlyTheGeneratorsLinks");
    ExpectCollectsExactlyTheGeneratorsLinks();
  }
  {
    SCOPED_TRACE("FetchesEachPageOnceAndBoundsTheTrap");
    ExpectFetchesEachPageOnceAndBoundsTheTrap();
  }
  {
    SCOPED_TRACE("RecordsWhatWentWrongWithAPage");
    ExpectRecordsWhatWentWrongWithAPage();
  }
  {
    SCOPED_TRACE("ObeysRobotsTxtAndReadsTheSitemaps");
    ExpectObeysRobotsTxtAndReadsTheSitemaps();
  }
  {
    SCOPED_TRACE("TellsRelNofollowAndAnchorsOfEachOccurrence");
    ExpectTellsRelNofollowAndAnchorsOfEachOccurrence();
  }
  server_ = nullptr;
  result_ = nullptr;
}

TEST(CrawlSite, CollectsWhatRobotsTxtDisallowsWhenIgnoringIt) {
  const SiteServer server;
  CrawlOptions options;
  options.start_urls = {server.Url("/private/")};
  options.ignore_robots = true;
  options.sitemaps = false;
  const CrawlResult result = CrawlSite(options);
  const std::vector<std::string> expected = server.Expected("private");
  EXPECT_EQ(std::set<std::string>(result.links.begin(), result.links.end()),
            std::set(expected.begin(), expected.end()));
  // Neither robots.txt nor sitemaps.
  EXPECT_TRUE(std::ranges::all_of(
      result.pages, [](const PageRecord& record) { return record.kind == RecordKind::kPage; }));
}

}  // namespace
}  // namespace tessarin::web
