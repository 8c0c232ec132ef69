#include "tessarin/web/crawler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gzipped.h"

namespace tessarin::web {
namespace {

using std::chrono::milliseconds;

// With the defaults it gives a bare status, or a body with no content type, which is how the
// robots.txt and most sitemap answers below are served.
Response Answer(int status, std::string body = {}, std::string content_type = {}) {
  Response response;
  response.status = status;
  response.body = std::move(body);
  response.content_type = std::move(content_type);
  return response;
}

// The type can be replaced to test which types are read as HTML and which charset is used; the
// status stays 200.
Response Html(std::string body, std::string content_type = "text/html; charset=utf-8") {
  return Answer(200, std::move(body), std::move(content_type));
}

// The location is kept just as written, so relative targets, fragments and odd host spellings are
// left for the crawler to resolve.
Response Redirect(int status, std::string location) {
  Response response = Answer(status);
  response.location = std::move(location);
  return response;
}

// A web of fixed answers: each URL's, or what `generated` makes of it, or a
// 404. Every request started is answered in the next Wait, in the order
// started or, with `reversed`, the latest first.
class FakeFetcher : public Fetcher {
 public:
  // Looked up by exact string, so keys must be spelled as the crawler asks for them: lower-case
  // host, no default port, no fragment.
  std::map<std::string, Response> answers;
  // Asked only when `answers` has no entry; returning nullopt falls through to the 404.
  std::function<std::optional<Response>(const std::string &)> generated;
  bool reversed = false;
  std::vector<std::string> started;  // every URL asked for, in order
  // Start appends to this and to `started` together, so the same index means the same request
  // until a test clears one of them.
  std::vector<std::chrono::steady_clock::time_point> start_times;

  void Start(std::uint64_t id, const std::string& url) override {
    started.push_back(url);
    start_times.push_back(std::chrono::steady_clock::now());
    pending_.push_back({id, url});
  }

  // Ignores the timeout and returns at once. The whole queue is emptied, so Running() drops to
  // zero after each call.
  std::vector<Fetched> Wait(milliseconds) override {
    std::vector<Fetched> done;
    if (reversed) std::ranges::reverse(pending_);
    for (const auto &[id, url] : pending_) done.push_back({id, AnswerTo(url)});
    pending_.clear();
    return done;
  }

  // Counts requests started but not yet handed back by Wait.
  [[nodiscard]] std::size_t Running() const override { return pending_.size(); }

  [[nodiscard]] bool Asked(const std::string& url) const {
    return std::ranges::find(started, url) != started.end();
  }

 private:
  Response AnswerTo(const std::string& url) const {
    if (const auto found = answers.find(url); found != answers.end()) return found->second;
    if (generated) {
      if (std::optional<Response> made = generated(url)) return *made;
    }
    return Answer(404, "<a href=/lost>not here</a>", "text/html");
  }

  std::vector<std::pair<std::uint64_t, std::string>> pending_;
};

CrawlResult Crawled(FakeFetcher& web, CrawlOptions options) {
  CrawlProgress progress;
  return Crawl(web, options, progress);
}

// The start URL is passed on unchecked and unnormalized, so a test can also hand over one that is
// no web address.
CrawlOptions From(std::string start) {
  CrawlOptions options;
  options.start_urls = {std::move(start)};
  return options;
}

// The records of pages, without those of robots.txt and sitemaps.
std::vector<PageRecord> PagesOf(const CrawlResult& result) {
  std::vector<PageRecord> pages;
  std::ranges::copy_if(result.pages, std::back_inserter(pages),
                       [](const PageRecord& record) { return record.kind == RecordKind::kPage; });
  return pages;
}

std::vector<std::string> PageUrls(const CrawlResult& result) {
  std::vector<std::string> urls;
  for (const PageRecord& page : PagesOf(result)) urls.push_back(page.url);
  return urls;
}

std::optional<PageRecord> FindPage(const CrawlResult& result, const std::string& url) {
  for (const PageRecord& record : result.pages) {
    if (record.url == url) return record;
  }
  return std::nullopt;
}

// The words of a record's problem, as the tables write them.
std::string ErrorOf(const std::optional<PageRecord>& record) {
  return record ? ProblemText(*record, Language::kEnglish) : "(no record)";
}

// The links of one page at https://a.example/dir/page.html.
struct LinkCase {
  const char* name;
  std::string html;
  std::vector<std::string> links;
};

class PageLinksTest : public testing::TestWithParam<LinkCase> {};

TEST_P(PageLinksTest, ResolvesAndKeepsTheExternalOnes) {
  FakeFetcher web;
  web.answers["https://a.example/dir/page.html"] = Html(GetParam().html);
  const CrawlResult result = Crawled(web, From("https://a.example/dir/page.html"));
  // Compares the whole list, so order, duplicates and unwanted extras all count.
  EXPECT_EQ(result.links, GetParam().links);
  EXPECT_FALSE(result.stopped);
}

INSTANTIATE_TEST_SUITE_P(
    Crawler, PageLinksTest,
    testing::Values(
        LinkCase{"SchemeRelative", "<a href='//B.Example:443/x'>", {"https://b.example/x"}},
        LinkCase{"DefaultPortsAndHostCase",
                 "<a href='HTTP://B.EXAMPLE:80/a'><a "
                 "href='https://b.example:8443/b'>",
                 {"http://b.example/a", "https://b.example:8443/b"}},
        LinkCase{"BaseHref",
                 "<base href='https://b.example/base/'><a href='../up?q#f'><a "
                 "href='?q2'>",
                 {"https://b.example/up?q", "https://b.example/base/?q2"}},
        LinkCase{"EntitiesInHref",
                 "<a href='https://b.example/?a=1&amp;b=2&#x26;c'>",
                 {"https://b.example/?a=1&b=2&c"}},
        LinkCase{"FragmentsCollapsed",
                 "<a href='https://b.example/p#one'><a "
                 "href='https://b.example/p#two'>"
                 "<a href='https://b.example/p'>",
                 {"https://b.example/p"}},
        LinkCase{"NotLinksToCollect",
                 "<a href='mailto:x@b.example'><a href='javascript:go()'><a "
                 "href='tel:1'>"
                 "<a href='ftp://b.example/'><!-- <a href='https://c.example/'> -->"
                 "<script>'<a href=\"https://d.example/\">'</script>"
                 "<template><a href='https://e.example/'></template><a "
                 "href='https://[b.example'>",
                 {}},
        LinkCase{"OrderOfFirstFindingAndDistinct",
                 "<a href='https://c.example/'><area href='https://b.example/'>"
                 "<a href='https://c.example/'><a href='https://d.example/'>",
                 {"https://c.example/", "https://b.example/", "https://d.example/"}}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST(CrawlerTest, FollowsRelativeLinksWithinTheSiteBreadthFirst) {
  FakeFetcher web;
  web.answers["https://a.example/dir/page.html"] = Html(
      "<a href='../top'>1</a><a href='?q'>2</a><a "
      "href='//www.a.example/w'>3</a>");
  web.answers["https://a.example/top"] = Html("<a href='https://x.example/'>x</a>");
  web.answers["https://a.example/dir/page.html?q"] = Html("<a href='https://y.example/'>y</a>");
  web.answers["https://www.a.example/w"] = Html("<a href='https://z.example/'>z</a>");
  const CrawlResult result = Crawled(web, From("https://a.example/dir/page.html"));
  EXPECT_EQ(PageUrls(result), (std::vector<std::string>{
                                  "https://a.example/dir/page.html", "https://a.example/top",
                                  "https://a.example/dir/page.html?q", "https://www.a.example/w"}));
  EXPECT_EQ(result.links, (std::vector<std::string>{"https://x.example/", "https://y.example/",
                                                    "https://z.example/"}));
  ASSERT_EQ(result.occurrences.size(), 3u);
  EXPECT_EQ(result.occurrences[2].page, "https://www.a.example/w");
  EXPECT_EQ(result.occurrences[2].anchor, u"z");
  EXPECT_EQ(PagesOf(result)[1].depth, 1u);
}

// The 'home' link, once its case and port 443 are normalized, is the start URL itself, so it adds
// neither a page nor an external link.
TEST(CrawlerTest, WwwAndHttpOfTheHostAreOneSite) {
  FakeFetcher web;
  web.answers["https://www.a.example/"] = Html(
      "<a href='http://a.example/p'>p</a><a "
      "href='HTTPS://WWW.A.EXAMPLE:443/'>home</a>");
  web.answers["http://a.example/p"] = Html("<a href='https://b.example/'>b</a>");
  const CrawlResult result = Crawled(web, From("https://www.a.example/"));
  EXPECT_EQ(PageUrls(result),
            (std::vector<std::string>{"https://www.a.example/", "http://a.example/p"}));
  EXPECT_EQ(result.links, std::vector<std::string>{"https://b.example/"});
}

// The same link changes sides: without the option the blog is an external link and its page isn't
// read; with it the blog is crawled, and the link found there is the one reported.
TEST(CrawlerTest, SubdomainsBelongToTheSiteOnlyWhenAsked) {
  FakeFetcher web;
  web.answers["https://a.example/"] = Html("<a href='https://blog.a.example/'>blog</a>");
  web.answers["https://blog.a.example/"] = Html("<a href='https://b.example/'>b</a>");
  CrawlOptions options = From("https://a.example/");
  EXPECT_EQ(Crawled(web, options).links, std::vector<std::string>{"https://blog.a.example/"});
  options.subdomains = true;
  EXPECT_EQ(Crawled(web, options).links, std::vector<std::string>{"https://b.example/"});
}

#ifndef _WIN32
// Only where the platform knows the public suffixes: a sibling subdomain.
TEST(CrawlerTest, SubdomainsReachTheRegistrableDomain) {
  FakeFetcher web;
  web.answers["https://shop.a.example/"] = Html("<a href='https://blog.a.example/'>blog</a>");
  web.answers["https://blog.a.example/"] = Html("<a href='https://b.example/'>b</a>");
  // The start host is itself a subdomain and blog.a.example isn't below it, so the site has to
  // widen to a.example for the blog to be crawled.
  CrawlOptions options = From("https://shop.a.example/");
  options.subdomains = true;
  EXPECT_EQ(Crawled(web, options).links, std::vector<std::string>{"https://b.example/"});
}
#endif

struct RedirectCase {
  const char* name;
  Response answer;
  std::string error;     // of the redirect's record
  bool target_followed;  // whether https://a.example/target was fetched
};

class RedirectTest : public testing::TestWithParam<RedirectCase> {};

TEST_P(RedirectTest, FollowsWithinTheSiteOnly) {
  FakeFetcher web;
  web.answers["https://a.example/"] = Html("<a href='/moved'>m</a>");
  web.answers["https://a.example/moved"] = GetParam().answer;
  web.answers["https://a.example/target"] = Html("<a href='https://b.example/'>b</a>");
  const CrawlResult result = Crawled(web, From("https://a.example/"));
  const std::optional<PageRecord> moved = FindPage(result, "https://a.example/moved");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, GetParam().answer.status);
  EXPECT_EQ(ErrorOf(moved), GetParam().error);
  EXPECT_EQ(web.Asked("https://a.example/target"), GetParam().target_followed);
  EXPECT_EQ(result.links.size(), GetParam().target_followed ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Crawler, RedirectTest,
    testing::Values(
        RedirectCase{"Moved301", Redirect(301, "/target"), "", true},
        RedirectCase{"Found302", Redirect(302, "target#top"), "", true},
        RedirectCase{"Temporary307", Redirect(307, "http://www.a.example/target"), "", false},
        RedirectCase{"Permanent308", Redirect(308, "https://A.example:443/target"), "", true},
        RedirectCase{"OffTheSite", Redirect(301, "https://b.example/target"),
                     "redirect off the site: https://b.example/target", false},
        RedirectCase{"ToFtp", Redirect(302, "ftp://a.example/target"),
                     "redirect to a URL that is not http or https: "
                     "ftp://a.example/target",
                     false}),
    [](const testing::TestParamInfo<RedirectCase>& info) { return std::string(info.param.name); });

TEST(CrawlerTest, RedirectsEndAfterTenAndLoopsEndAtOnce) {
  FakeFetcher web;
  web.answers["https://a.example/"] = Html("<a href='/loop'>l</a><a href='/r?0'>r</a>");
  web.answers["https://a.example/loop"] = Redirect(301, "/loop2");
  web.answers["https://a.example/loop2"] = Redirect(301, "/loop");
  web.generated = [](const std::string& url) -> std::optional<Response> {
    const std::string prefix = "https://a.example/r?";
    if (!url.starts_with(prefix)) return std::nullopt;
    return Redirect(302, "/r?" + std::to_string(std::stoi(url.substr(prefix.size())) + 1));
  };
  const CrawlResult result = Crawled(web, From("https://a.example/"));
  EXPECT_EQ(std::ranges::count(web.started, "https://a.example/loop"), 1);
  EXPECT_EQ(std::ranges::count(web.started, "https://a.example/loop2"), 1);
  EXPECT_TRUE(web.Asked("https://a.example/r?10"));
  EXPECT_FALSE(web.Asked("https://a.example/r?11"));
  ASSERT_TRUE(FindPage(result, "https://a.example/r?10"));
  EXPECT_EQ(ErrorOf(FindPage(result, "https://a.example/r?10")), "too many redirects");
  ASSERT_TRUE(FindPage(result, "https://a.example/loop2"));
  EXPECT_EQ(ErrorOf(FindPage(result, "https://a.example/loop2")), "redirect loop");
  EXPECT_EQ(ErrorOf(FindPage(result, "https://a.example/loop")), "");
}

TEST(CrawlerTest, ARedirectToAPageTakenAlreadyIsNoLoop) {
  FakeFetcher web;
  web.answers["https://a.example/"] = Html("<a href='/old'>o</a><a href='/self'>s</a>");
  web.answers["https://a.example/old"] = Redirect(301, "/");
  web.answers["https://a.example/self"] = Redirect(302, "/self#again");
  const CrawlResult result = Crawled(web, From("https://a.example/"));
  ASSERT_TRUE(FindPage(result, "https://a.example/old"));
  EXPECT_EQ(ErrorOf(FindPage(result, "https://a.example/old")), "");
  ASSERT_TRUE(FindPage(result, "https://a.example/self"));
  EXPECT_EQ(ErrorOf(FindPage(result, "https://a.example/self")), "redirect loop");
  EXPECT_EQ(std::ranges::count(web.started, "https://a.example/"), 1);
}

TEST(CrawlerTest, RecordsFailuresAndReadsOnlyHtml) {
  FakeFetcher web;
  web.answers["https://a.example/"] = Html(
      "<a href='/missing'>1</a><a href='/broken'>2</a><a href='/plain'>3</a>"
      "<a href='/xhtml'>4</a><a href='/slow'>5</a>");
  web.answers["https://a.example/broken"] =
      Answer(500, "<a href='https://b.example/'>b</a>", "text/html");
  web.answers["https://a.example/plain"] = Html("<a href='https://c.example/'>c</a>", "text/plain");
  web.answers["https://a.example/xhtml"] =
      Html("<a href='https://d.example/'>d</a>", "Application/XHTML+XML;charset=utf-8");
  web.answers["https://a.example/slow"].error = "timed out";
  const CrawlResult result = Crawled(web, From("https://a.example/"));
  EXPECT_EQ(result.links, std::vector<std::string>{"https://d.example/"});
  EXPECT_EQ(FindPage(result, "https://a.example/missing")->status, 404);
  EXPECT_EQ(FindPage(result, "https://a.example/broken")->status, 500);
  EXPECT_EQ(FindPage(result, "https://a.example/plain")->content_type, "text/plain");
  EXPECT_EQ(ErrorOf(FindPage(result, "https://a.example/slow")), "the request failed (timed out)");
  EXPECT_FALSE(web.Asked("https://a.example/lost"));  // the 404 page's link
}

// rel=nofollow marks a link but doesn't stop the crawl: /meta is fetched despite it. A robots meta
// tag with nofollow does stop it, so /hidden isn't asked for.
TEST(CrawlerTest, NofollowIsRecordedAndMetaNofollowIsNotFollowed) {
  FakeFetcher web;
  web.answers["https://a.example/"] = Html(
      "<a href='https://b.example/' rel='NOFOLLOW noopener'>b</a>"
      "<a href='https://c.example/' rel='sponsored'>c</a><a href='/meta' "
      "rel=nofollow>m</a>");
  web.answers["https://a.example/meta"] = Html(
      "<meta name=robots content='noindex, nofollow'>"
      "<a href='https://d.example/'>d</a><a href='/hidden'>h</a>");
  const CrawlResult result = Crawled(web, From("https://a.example/"));
  // Three external links make three occurrences; the links to /meta and /hidden are internal and
  // make none.
  ASSERT_EQ(result.occurrences.size(), 3u);
  // The rel value is recorded in lower case.
  EXPECT_EQ(result.occurrences[0].rel, u"nofollow noopener");
  EXPECT_TRUE(result.occurrences[0].nofollow);
  EXPECT_FALSE(result.occurrences[1].nofollow);
  // `link` is an index into result.links.
  EXPECT_EQ(result.links[result.occurrences[2].link], "https://d.example/");
  // This link has no rel of its own; the mark comes from its page's meta tag.
  EXPECT_TRUE(result.occurrences[2].nofollow);
  EXPECT_TRUE(web.Asked("https://a.example/meta"));
  EXPECT_FALSE(web.Asked("https://a.example/hidden"));
}

TEST(CrawlerTest, RobotsRulesAreObeyedUnlessIgnored) {
  FakeFetcher web;
  web.answers["https://a.example/robots.txt"] =
      Answer(200,
             "User-agent: *\nDisallow: /\n\n"
             "User-agent: tessarin\nDisallow: /private\nAllow: /private/open\n"
             "Disallow: /*.pdf$\n");
  web.answers["https://a.example/"] = Html(
      "<a href=/private/x>1</a><a href=/private/open/y>2</a><a "
      "href=/f.pdf>3</a>"
      "<a href=/f.pdf?v=1>4</a>");
  CrawlOptions options = From("https://a.example/");
  // Keeps sitemap requests out of the exact list of URLs compared below.
  options.sitemaps = false;
  Crawled(web, options);
  EXPECT_EQ(web.started, (std::vector<std::string>{
                             "https://a.example/robots.txt", "https://a.example/",
                             "https://a.example/private/open/y", "https://a.example/f.pdf?v=1"}));
  // The log grows across crawls, so it has to be emptied before the second list is compared.
  web.started.clear();
  // With the rules ignored, robots.txt isn't even requested.
  options.ignore_robots = true;
  Crawled(web, options);
  EXPECT_EQ(web.started,
            (std::vector<std::string>{"https://a.example/", "https://a.example/private/x",
                                      "https://a.example/private/open/y", "https://a.example/f.pdf",
                                      "https://a.example/f.pdf?v=1"}));
}

TEST(CrawlerTest, UnreachableRobotsAllowNothingMissingOnesAll) {
  FakeFetcher web;
  web.answers["https://a.example/robots.txt"] = Answer(503);
  web.answers["https://a.example/"] = Html("");
  CrawlOptions options = From("https://a.example/");
  options.sitemaps = false;
  CrawlResult result = Crawled(web, options);
  ASSERT_EQ(PagesOf(result).size(), 1u);
  EXPECT_EQ(ErrorOf(PagesOf(result)[0]), "robots.txt answered HTTP 503");
  EXPECT_FALSE(web.Asked("https://a.example/"));
  // No answer at all: the page names the reason.
  Response refused;
  refused.error = "Couldn't connect to server";
  refused.failure = FetchFailure::kNoConnection;
  web.answers["https://a.example/robots.txt"] = refused;
  result = Crawled(web, options);
  ASSERT_EQ(PagesOf(result).size(), 1u);
  EXPECT_EQ(ErrorOf(PagesOf(result)[0]),
            "robots.txt could not be fetched: no connection to the server (Couldn't connect to "
            "server)");
  web.answers.erase("https://a.example/robots.txt");  // a 404
  result = Crawled(web, options);
  EXPECT_TRUE(web.Asked("https://a.example/"));
}

TEST(CrawlerTest, SitemapsAndTheirIndexesSeedTheCrawl) {
  FakeFetcher web;
  web.answers["https://a.example/robots.txt"] =
      Answer(200,
             "Sitemap: https://a.example/index.xml\nSitemap: "
             "https://b.example/s.xml\n");
  web.answers["https://a.example/"] = Html("<a href='/linked'>l</a>");
  web.answers["https://a.example/sitemap.xml"] =
      Answer(200,
             "<urlset><url><loc>https://a.example/from-sitemap</loc></url>"
             "<url><loc>https://c.example/off-site</loc></url></urlset>");
  web.answers["https://a.example/index.xml"] =
      Answer(200,
             "<sitemapindex><sitemap><loc>https://a.example/part.xml</loc></sitemap>"
             "<sitemap><loc>https://a.example/packed.xml</loc></sitemap>"
             "<sitemap><loc>https://a.example/broken.xml.gz</loc></sitemap></sitemapindex>");
  web.answers["https://a.example/part.xml"] =
      Answer(200, "<urlset><url><loc>https://a.example/from-index</loc></url></urlset>");
  web.answers["https://a.example/packed.xml"] = Answer(
      200, Gzipped("<urlset><url><loc>https://a.example/from-packed</loc></url></urlset>"),
      "application/octet-stream");
  web.answers["https://a.example/broken.xml.gz"] = Answer(200, "\x1F\x8B\x08 broken");
  web.answers["https://a.example/from-index"] = Html("<a href='https://x.example/'>x</a>");
  web.answers["https://a.example/from-packed"] = Html("<a href='https://y.example/'>y</a>");
  const CrawlResult result = Crawled(web, From("https://a.example/"));
  EXPECT_EQ(PageUrls(result),
            (std::vector<std::string>{"https://a.example/", "https://a.example/linked",
                                      "https://a.example/from-sitemap",
                                      "https://a.example/from-index",
                                      "https://a.example/from-packed"}));
  EXPECT_EQ(result.links, (std::vector<std::string>{"https://x.example/", "https://y.example/"}));
  EXPECT_FALSE(web.Asked("https://b.example/s.xml"));
  EXPECT_FALSE(web.Asked("https://c.example/off-site"));
  const std::optional<PageRecord> packed = FindPage(result, "https://a.example/packed.xml");
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->kind, RecordKind::kSitemap);
  EXPECT_EQ(ErrorOf(packed), "");
  EXPECT_EQ(ErrorOf(FindPage(result, "https://a.example/broken.xml.gz")),
            "the gzipped sitemap could not be inflated: the compressed data are corrupt");
  EXPECT_EQ(FindPage(result, "https://a.example/robots.txt")->kind, RecordKind::kRobots);

  CrawlOptions options = From("https://a.example/");
  options.sitemaps = false;
  EXPECT_EQ(PagesOf(Crawled(web, options)).size(), 2u);
}

TEST(CrawlerTest, ACalendarTrapEndsAtMaxPages) {
  FakeFetcher web;
  web.generated = [](const std::string& url) -> std::optional<Response> {
    const std::string prefix = "https://a.example/cal?m=";
    if (!url.starts_with(prefix)) return std::nullopt;
    const int month = std::stoi(url.substr(prefix.size()));
    const std::string ad_host = "e" + std::to_string(month) + ".example";
    return Html("<a href='?m=" + std::to_string(month + 1) + "'>next</a><a href='https://" +
                ad_host + "/'>ad</a>");
  };
  CrawlOptions options = From("https://a.example/cal?m=0");
  options.max_pages = 25;
  const CrawlResult result = Crawled(web, options);
  EXPECT_EQ(PagesOf(result).size(), 25u);
  EXPECT_EQ(result.links.size(), 25u);
  EXPECT_EQ(result.links.back(), "https://e24.example/");
  EXPECT_EQ(result.limit, CrawlLimit::kPages);
}

TEST(CrawlerTest, DepthLimitsTheLinksFollowed) {
  FakeFetcher web;
  web.answers["https://a.example/"] = Html("<a href='/1'>1</a>");
  web.answers["https://a.example/1"] = Html("<a href='/2'>2</a><a href='https://b.example/'>b</a>");
  web.answers["https://a.example/2"] = Html("<a href='https://c.example/'>c</a>");
  CrawlOptions options = From("https://a.example/");
  options.depth = 1;
  const CrawlResult result = Crawled(web, options);
  EXPECT_EQ(result.links, std::vector<std::string>{"https://b.example/"});
  EXPECT_FALSE(web.Asked("https://a.example/2"));
  options.depth = 0;
  EXPECT_EQ(PagesOf(Crawled(web, options)).size(), 1u);
}

struct EncodingCase {
  const char* name;
  std::string content_type;
  std::string body;
};

class PageEncodingTest : public testing::TestWithParam<EncodingCase> {};

// "Привет" in each page's encoding.
TEST_P(PageEncodingTest, AnchorTextIsDecoded) {
  FakeFetcher web;
  web.answers["https://a.example/"] = Html(GetParam().body, GetParam().content_type);
  const CrawlResult result = Crawled(web, From("https://a.example/"));
  // Each body holds a single link, so the decoded anchor is found at index 0.
  ASSERT_EQ(result.occurrences.size(), 1u);
  EXPECT_EQ(result.occurrences[0].anchor, u"Привет");
  EXPECT_EQ(result.links[result.occurrences[0].link], "https://b.example/");
}

// Writes each code unit as two bytes and adds no byte order mark; callers put one in front where
// the case needs it. The first letter of "Привет", 0x041F, becomes 1F 04 in little-endian and 04
// 1F in big-endian.
std::string Utf16(std::u16string_view text, bool big_endian) {
  std::string bytes;
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    // Appending std::string objects keeps the zero bytes that ASCII characters such as '<'
    // produce.
    bytes += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// One byte per letter in windows-1251. These bytes aren't valid UTF-8, so a wrong choice of
// encoding shows up in the anchor text.
const std::string k1251Anchor = "<a href='https://b.example/'>\xCF\xF0\xE8\xE2\xE5\xF2</a>";

INSTANTIATE_TEST_SUITE_P(
    Crawler, PageEncodingTest,
    testing::Values(
        EncodingCase{"Windows1251ByContentType", "text/html; charset=\"windows-1251\"",
                     k1251Anchor},
        EncodingCase{"Windows1251ByMeta", "text/html", "<meta charset=cp1251>" + k1251Anchor},
        EncodingCase{"ContentTypeBeforeMeta", "text/html;charset=windows-1251",
                     "<meta charset=utf-8>" + k1251Anchor},
        EncodingCase{"Utf8ByDefault", "text/html", "<a href='https://b.example/'>Привет</a>"},
        EncodingCase{"Utf16ByMark", "text/html; charset=windows-1251",
                     "\xFF\xFE" + Utf16(u"<a href='https://b.example/'>Привет</a>", false)},
        EncodingCase{"Utf16BigEndianByMark", "text/html",
                     "\xFE\xFF" + Utf16(u"<a href='https://b.example/'>Привет</a>", true)},
        EncodingCase{"Utf16ByContentType", "text/html; charset=UTF-16LE",
                     Utf16(u"<a href='https://b.example/'>Привет</a>", false)}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

// Malformed UTF-8 reads as ICU reads it on every platform, each malformed
// sequence one U+FFFD: E0 80 is two (no 80 follows E0), F0 90 80 one (the
// start of a character cut off), with a byte-order mark or without.
TEST(CrawlerTest, MalformedUtf8ReadsAlikeOnEveryPlatform) {
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    FakeFetcher web;
    web.answers["https://a.example/"] =
        Html(mark + "<a href='https://b.example/'>P\xE0\x80Q\xF0\x90\x80R</a>");
    const CrawlResult result = Crawled(web, From("https://a.example/"));
    ASSERT_EQ(result.occurrences.size(), 1u);
    EXPECT_EQ(result.occurrences[0].anchor, u"P\uFFFD\uFFFDQ\uFFFDR") << mark.size();
  }
}

// A web of 30 pages, each linking to the next three and to one site.
FakeFetcher Chain() {
  FakeFetcher web;
  for (int k = 0; k < 30; ++k) {
    std::string html;
    // The cap at 29 keeps links within the chain: /p28 links only to /p29, and /p29 to no further
    // page.
    for (int next = k + 1; next <= std::min(k + 3, 29); ++next) {
      html += "<a href='/p" + std::to_string(next) + "'>p</a>";
    }
    // The remainder gives hosts s0 to s6, so 30 pages yield 30 occurrences but 7 distinct links.
    const std::string host = "s" + std::to_string(k % 7) + ".example";
    html += "<a href='https://" + host + "/'>s</a>";
    web.answers["https://a.example/p" + std::to_string(k)] = Html(html);
  }
  return web;
}

TEST(CrawlerTest, TheOrderOfAnswersChangesNothing) {
  FakeFetcher in_order = Chain();
  FakeFetcher reversed = Chain();
  reversed.reversed = true;
  const CrawlResult first = Crawled(in_order, From("https://a.example/p0"));
  const CrawlResult second = Crawled(reversed, From("https://a.example/p0"));
  EXPECT_EQ(PagesOf(first).size(), 30u);
  EXPECT_EQ(first.links.size(), 7u);
  EXPECT_EQ(first.links, second.links);
  EXPECT_EQ(PageUrls(first), PageUrls(second));
  // The robots.txt and sitemap records too, in their places.
  const auto urls = [](const CrawlResult& result) {
    std::vector<std::string> all;
    for (const PageRecord& record : result.pages) all.push_back(record.url);
    return all;
  };
  EXPECT_EQ(urls(first), urls(second));
  EXPECT_EQ(first.occurrences.size(), second.occurrences.size());
}

TEST(CrawlerTest, StoppingReturnsWhatWasFound) {
  class StopAfterFive : public CrawlProgress {
   public:
    void Advanced(const CrawlCounts& counts) override {
      last = counts;
      if (counts.pages_done == 5) Stop();
    }
    CrawlCounts last;
  };
  FakeFetcher web = Chain();
  StopAfterFive progress;
  const CrawlResult result = Crawl(web, From("https://a.example/p0"), progress);
  EXPECT_TRUE(result.stopped);
  EXPECT_GE(PagesOf(result).size(), 5u);
  EXPECT_LT(PagesOf(result).size(), 30u);
  EXPECT_EQ(progress.last.links, result.links.size());
  EXPECT_GT(progress.last.pages_queued, 0u);
}

// The requests are robots.txt, the start page, /1 and /2; the last two get a 404 but are still
// spaced out.
TEST(CrawlerTest, WaitsBetweenRequestsToOneHost) {
  FakeFetcher web;
  web.answers["https://a.example/robots.txt"] = Answer(200, "User-agent: *\nCrawl-delay: 0.03\n");
  web.answers["https://a.example/"] = Html("<a href='/1'>1</a><a href='/2'>2</a>");
  CrawlOptions options = From("https://a.example/");
  options.sitemaps = false;
  options.delay = milliseconds(10);
  Crawled(web, options);
  ASSERT_EQ(web.started.size(), 4u);
  // The robots.txt delay isn't known until that file has been answered, so the first gap is held
  // only to the 10 ms from the options.
  EXPECT_GE(web.start_times[1] - web.start_times[0], milliseconds(10));
  // From the start page on, the crawl delay of 0.03 seconds, or 30 ms, applies because it is
  // longer than the option's 10 ms.
  for (std::size_t k = 2; k < web.start_times.size(); ++k) {
    EXPECT_GE(web.start_times[k] - web.start_times[k - 1], milliseconds(30));
  }
}

TEST(CrawlerTest, AStartUrlThatIsNoWebAddressIsAnError) {
  FakeFetcher web;
  const CrawlResult result = Crawled(web, From("mailto:a@a.example"));
  ASSERT_EQ(result.pages.size(), 1u);
  EXPECT_EQ(ErrorOf(result.pages[0]), "not an http or https URL");
  EXPECT_TRUE(web.started.empty());
}

TEST(CrawlerTest, APageRobotsTxtClosesIsTakenAndRecordedUnfetched) {
  FakeFetcher web;
  web.answers["https://a.example/robots.txt"] = Answer(200, "User-agent: *\nDisallow: /private\n");
  web.answers["https://a.example/"] =
      Html("<a href=/private/x>x</a><a href=/open>o</a><a href=/more>m</a>");
  web.answers["https://a.example/open"] = Html("");
  CrawlOptions options = From("https://a.example/");
  options.sitemaps = false;
  options.max_pages = 3;
  const CrawlResult result = Crawled(web, options);
  EXPECT_EQ(PageUrls(result), (std::vector<std::string>{"https://a.example/",
                                                        "https://a.example/private/x",
                                                        "https://a.example/open"}));
  const std::optional<PageRecord> closed = FindPage(result, "https://a.example/private/x");
  EXPECT_EQ(closed->depth, 1u);
  EXPECT_EQ(closed->status, 0);
  EXPECT_EQ(ErrorOf(closed), "robots.txt forbids");
  EXPECT_FALSE(web.Asked("https://a.example/private/x"));
  EXPECT_FALSE(web.Asked("https://a.example/more"));
  EXPECT_EQ(result.limit, CrawlLimit::kPages);
  EXPECT_EQ(result.pages_taken, 3u);
  const CrawlTally tally = TallyOf(result);
  EXPECT_EQ(tally.pages, 3u);
  EXPECT_EQ(tally.pages_failed, 1u);
  EXPECT_EQ(tally.site_files, 1u);  // the robots.txt
  EXPECT_EQ(tally.site_files_failed, 0u);
}

// What ended the start page, after its redirects, is what the failure says.
TEST(CrawlerTest, StartFailureTellsWhatTheLastRequestMet) {
  const auto chain = [](const std::string& url) -> std::optional<Response> {
    const std::string prefix = "https://a.example/chain?";
    if (!url.starts_with(prefix)) return std::nullopt;
    return Redirect(301, "/chain?" + std::to_string(std::stoi(url.substr(prefix.size())) + 1));
  };
  const struct {
    const char* name;
    std::map<std::string, Response> answers;
    std::string failure;
  } kCases[] = {
      {"twenty redirects",
       {{"https://a.example/", Redirect(302, "/chain?0")}},
       "cannot fetch https://a.example/chain?9: too many redirects"},
      {"ping and pong",
       {{"https://a.example/", Redirect(302, "/pong")},
        {"https://a.example/pong", Redirect(302, "/")}},
       "cannot fetch https://a.example/pong: redirect loop"},
      {"to www and back",
       {{"https://a.example/", Redirect(301, "https://www.a.example/")},
        {"https://www.a.example/", Redirect(301, "https://a.example/")}},
       "cannot fetch https://www.a.example/: redirect loop"},
      {"no Location", {{"https://a.example/", Answer(302)}},
       "cannot fetch https://a.example/: redirect without a Location"},
      {"not found", {{"https://a.example/", Answer(404)}},
       "cannot fetch https://a.example/: HTTP status 404. Check the address."},
      {"escape codes",
       {{"https://a.example/", Redirect(302, "javascript:\x1B]0;title\x07\x1B[2J\x1B[31mFAKE")}},
       "cannot fetch https://a.example/: redirect to a URL that is not http or https: "
       "javascript:\\x1B]0;title\\x07\\x1B[2J\\x1B[31mFAKE"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeFetcher web;
    web.answers = c.answers;
    web.generated = chain;
    CrawlOptions options = From("https://a.example/");
    options.sitemaps = false;
    const CrawlResult result = Crawled(web, options);
    EXPECT_EQ(StartFailure(result, Language::kEnglish), c.failure);
  }
}

TEST(CrawlerTest, StartFailureSaysWhatToDo) {
  FakeFetcher web;
  Response refused;
  refused.error = "Failed to connect";
  refused.failure = FetchFailure::kNoConnection;
  web.answers["https://a.example/robots.txt"] = Answer(404);
  web.answers["https://a.example/"] = refused;
  CrawlOptions options = From("https://a.example/");
  options.sitemaps = false;
  const CrawlResult result = Crawled(web, options);
  EXPECT_EQ(StartFailure(result, Language::kEnglish),
            "cannot fetch https://a.example/: no connection to the server (Failed to connect). "
            "Check the address and the network connection.");
  EXPECT_EQ(StartFailure(result, Language::kRussian),
            "не удаётся загрузить https://a.example/: нет соединения с сервером. Проверьте адрес "
            "и подключение к сети.");
  // A failure of no kind of its own keeps the transport's words in Russian
  // too: they are all there is to say.
  refused.failure = FetchFailure::kOther;
  web.answers["https://a.example/"] = refused;
  EXPECT_EQ(StartFailure(Crawled(web, options), Language::kRussian),
            "не удаётся загрузить https://a.example/: запрос не удался (Failed to connect)");
}

TEST(CrawlerTest, SitemapsAreReadOnlyForPagesStillToTake) {
  std::string index = "<sitemapindex>";
  for (int k = 0; k < 5000; ++k) {
    index += "<sitemap><loc>https://a.example/s" + std::to_string(k) + ".xml</loc></sitemap>";
  }
  index += "</sitemapindex>";
  FakeFetcher web;
  web.answers["https://a.example/sitemap.xml"] = Answer(200, index);
  web.generated = [](const std::string& url) -> std::optional<Response> {
    const std::string prefix = "https://a.example/s";
    if (!url.starts_with(prefix) || !url.ends_with(".xml")) return std::nullopt;
    const std::string k = url.substr(prefix.size(), url.size() - prefix.size() - 4);
    return Answer(200, "<urlset><url><loc>https://a.example/" + k + "a</loc></url><url><loc>" +
                           "https://a.example/" + k + "b</loc></url></urlset>");
  };
  CrawlOptions options = From("https://a.example/");
  options.max_pages = 1;
  Crawled(web, options);
  EXPECT_EQ(web.started,
            (std::vector<std::string>{"https://a.example/robots.txt", "https://a.example/"}));

  web.started.clear();
  options.max_pages = 3;
  const CrawlResult result = Crawled(web, options);
  EXPECT_EQ(PageUrls(result), (std::vector<std::string>{"https://a.example/",
                                                        "https://a.example/0a",
                                                        "https://a.example/0b"}));
  EXPECT_EQ(web.started.size(), 6u);  // robots.txt, /, the index, s0.xml, 0a, 0b
  EXPECT_FALSE(web.Asked("https://a.example/s1.xml"));
}

TEST(CrawlerTest, TheLinkLimitEndsTheCrawlOnThePageThatReachedIt) {
  FakeFetcher web;
  web.generated = [](const std::string& url) -> std::optional<Response> {
    const std::string prefix = "https://a.example/p";
    if (!url.starts_with(prefix)) return std::nullopt;
    const std::string k = url.substr(prefix.size());
    std::string html = "<a href='/p" + std::to_string(std::stoi(k) + 1) + "'>next</a>";
    for (int n = 0; n < 3; ++n) {
      html += "<a href='https://l" + k + "-" + std::to_string(n) + ".example/'>l</a>";
    }
    return Html(html);
  };
  CrawlOptions options = From("https://a.example/p0");
  options.sitemaps = false;
  options.max_links = 5;
  const CrawlResult result = Crawled(web, options);
  EXPECT_EQ(result.links.size(), 5u);
  EXPECT_EQ(result.occurrences.size(), 5u);
  EXPECT_EQ(result.limit, CrawlLimit::kLinks);
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(PageUrls(result),
            (std::vector<std::string>{"https://a.example/p0", "https://a.example/p1"}));
  const std::optional<PageRecord> last = FindPage(result, "https://a.example/p1");
  EXPECT_EQ(ErrorOf(last), "the limit of 5 distinct links was reached here");
  EXPECT_FALSE(last->Failed());
}

// ... and is fetched without it, once: as its other links name it, and as
// resolvers find it.
TEST(CrawlerTest, AHostWithAFinalDotIsTheSameHost) {
  FakeFetcher web;
  web.answers["https://a.example/"] =
      Html("<a href='https://a.example/x'>x</a><a href='http://A.EXAMPLE./y'>y</a>"
           "<a href='https://a.example./x'>x again</a><a href='https://b.example./'>b</a>");
  CrawlOptions options = From("https://a.example./");
  options.sitemaps = false;
  const CrawlResult result = Crawled(web, options);
  EXPECT_EQ(result.links, std::vector<std::string>{"https://b.example./"});
  EXPECT_EQ(web.started,
            (std::vector<std::string>{"https://a.example/robots.txt", "https://a.example/",
                                      "https://a.example/x", "http://a.example/robots.txt",
                                      "http://a.example/y"}));
}

// Start URLs come from the command line, Sitemap lines and <loc>s from
// files: all UTF-8, whatever their scripts, or percent-encoded already.
TEST(CrawlerTest, ReadsUrlsInUtf8) {
  FakeFetcher web;
  const std::string origin = "https://xn--bcher-kva.example";
  web.answers[origin + "/robots.txt"] =
      Answer(200, "Sitemap: https://bücher.example/карта.xml\n"
                  "Sitemap: https://bücher.example/%C3%BCber.xml\n");
  web.answers[origin + "/%D0%BA%D0%B0%D1%80%D1%82%D0%B0.xml"] =
      Answer(200, "<urlset><url><loc>https://bücher.example/страница</loc></url></urlset>");
  web.answers[origin + "/%C3%BCber.xml"] =
      Answer(200, "<urlset><url><loc>https://xn--bcher-kva.example/%C3%BC</loc></url></urlset>");
  const CrawlResult result = Crawled(web, From("https://bücher.example/"));
  EXPECT_EQ(web.started.at(1), origin + "/");
  EXPECT_TRUE(web.Asked(origin + "/%D1%81%D1%82%D1%80%D0%B0%D0%BD%D0%B8%D1%86%D0%B0"))
      << testing::PrintToString(web.started);
  EXPECT_TRUE(web.Asked(origin + "/%C3%BC"));
  EXPECT_EQ(PagesOf(result).at(0).url, "https://bücher.example/");

  FakeFetcher cyrillic;
  cyrillic.answers["http://xn--e1afmkfd.localhost:8080/"] = Html("");
  CrawlOptions options = From("http://пример.localhost:8080/");
  options.sitemaps = false;
  EXPECT_EQ(StartFailure(Crawled(cyrillic, options)), std::nullopt);
  EXPECT_TRUE(cyrillic.Asked("http://xn--e1afmkfd.localhost:8080/"));
}

// What is reported names hosts as browsers show them and holds no
// password; what is fetched keeps the credentials for their own host.
TEST(CrawlerTest, ReportsHostsAsBrowsersShowThemAndNoPasswords) {
  FakeFetcher web;
  web.answers["https://user:s3cret@a.example/"] =
      Html("<a href='http://xn--e1afmkfd.xn--80akhbyknj4f/'>1</a>"
           "<a href='http://ПРИМЕР.испытание/'>2</a><a href='https://u:p@b.example/'>3</a>"
           "<a href='/inner'>4</a>");
  web.answers["https://user:s3cret@a.example/inner"] = Answer(500);
  CrawlOptions options = From("https://user:s3cret@a.example/");
  options.sitemaps = false;
  options.ignore_robots = true;
  const CrawlResult result = Crawled(web, options);
  EXPECT_EQ(result.links,
            (std::vector<std::string>{"http://пример.испытание/", "https://u@b.example/"}));
  EXPECT_EQ(result.occurrences.size(), 3u);
  EXPECT_EQ(result.occurrences[0].page, "https://user@a.example/");
  EXPECT_EQ(PageUrls(result),
            (std::vector<std::string>{"https://user@a.example/", "https://user@a.example/inner"}));
  EXPECT_TRUE(web.Asked("https://user:s3cret@a.example/inner"));

  FakeFetcher refused;
  refused.answers["https://user:s3cret@a.example/"] = Answer(403);
  const std::optional<std::string> failure =
      StartFailure(Crawled(refused, options), Language::kEnglish);
  EXPECT_EQ(failure, "cannot fetch https://user@a.example/: HTTP status 403");
}

}  // namespace
}  // namespace tessarin::web
