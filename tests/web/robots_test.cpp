#include "tessarin/web/robots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessarin::web {
namespace {

struct PathCase {
  std::string path;
  bool allowed;
};

void ExpectPaths(const Robots& robots, const std::vector<PathCase>& cases) {
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(robots.Allowed(c.path), c.allowed);
  }
}

// The example file of the protocol's standard, for each of its agents.
TEST(RobotsTest, StandardExampleForEachAgent) {
  constexpr std::string_view kFile =
      "User-Agent: *\n"
      "Disallow: *.gif$\n"
      "Disallow: /example/\n"
      "Allow: /publications/\n"
      "\n"
      "User-Agent: foobot\n"
      "Disallow:/\n"
      "Allow:/example/page.html\n"
      "Allow:/example/allowed.gif\n"
      "\n"
      "User-Agent: barbot\n"
      "User-Agent: bazbot\n"
      "Disallow: /example/page.html\n"
      "\n"
      "User-Agent: quxbot\n"
      "\n"
      "EOF\n";
  ExpectPaths(Robots::Parse(kFile, "foobot"), {{"/", false},
                                               {"/example/page.html", true},
                                               {"/example/allowed.gif", true},
                                               {"/example/other.gif", false},
                                               {"/publications/", false}});
  for (const std::string_view agent : {"barbot", "bazbot", "BazBot"}) {
    SCOPED_TRACE(agent);
    ExpectPaths(
        Robots::Parse(kFile, agent),
        {{"/example/page.html", false}, {"/example/", true}, {"/a.gif", true}, {"/", true}});
  }
  ExpectPaths(Robots::Parse(kFile, "quxbot"), {{"/example/page.html", true}, {"/a.gif", true}});
  ExpectPaths(Robots::Parse(kFile), {{"/", true},
                                     {"/a.gif", false},
                                     {"/images/a.gif", false},
                                     {"/a.gif?size=2", true},
                                     {"/example", true},
                                     {"/example/", false},
                                     {"/example/page.html", false},
                                     {"/publications/", true},
                                     {"/publications/list.gif", true}});
}

TEST(RobotsTest, LongestMatchWinsAndAllowWinsATie) {
  ExpectPaths(
      Robots::Parse("User-Agent: Tessarin\n"
                    "Allow: /example/page/\n"
                    "Disallow: /example/page/disallowed.gif\n"),
      {{"/example/page/", true}, {"/example/page/disallowed.gif", false}, {"/example/", true}});
  ExpectPaths(Robots::Parse("User-agent: *\nDisallow: /page\nAllow: /page\n"), {{"/page", true}});
  ExpectPaths(Robots::Parse("User-agent: *\nAllow: /page\nDisallow: /page\n"), {{"/page", true}});
  // "*" and "$" count as octets of the pattern.
  ExpectPaths(Robots::Parse("User-agent: *\nAllow: /p\nDisallow: /*\n"), {{"/page", true}});
  ExpectPaths(Robots::Parse("User-agent: *\nAllow: /a\nDisallow: /a$\n"),
              {{"/a", false}, {"/ab", true}});
  ExpectPaths(Robots::Parse("User-agent: *\nAllow: /folder\nDisallow: /folder/*.html\n"),
              {{"/folder/page.html", false}, {"/folder/page.htm", true}});
}

TEST(RobotsTest, WildcardsAndEndAnchor) {
  const Robots robots = Robots::Parse(
      "User-agent: *\n"
      "Disallow: /this/path/exactly$\n"
      "Disallow: /that/*/exactly\n"
      "Disallow: /*.php$\n"
      "Disallow: /fish*\n"
      "Disallow: /a$b\n"
      "Disallow: /**/twice*$\n");
  ExpectPaths(robots, {{"/this/path/exactly", false},
                       {"/this/path/exactly/", true},
                       {"/this/path/exactly?q", true},
                       {"/that/x/exactly", false},
                       {"/that//exactly/more", false},
                       {"/that/exactly", true},
                       {"/index.php", false},
                       {"/index.php?x=1", true},
                       {"/x.php5", true},
                       {"/fish", false},
                       {"/fishheads/x", false},
                       {"/Fish", true},
                       {"/a$b", false},
                       {"/ab", true},
                       {"/x/twice", false},
                       {"/a/twice/", false},
                       {"/twice/", true}});
}

TEST(RobotsTest, PercentEncodingIsDecodedOnBothSides) {
  ExpectPaths(
      Robots::Parse("User-agent: *\nDisallow: /foo/bar?baz=https://foo.bar\n"),
      {{"/foo/bar?baz=https%3A%2F%2Ffoo.bar", false}, {"/foo/bar?baz=https://foo.bar", false}});
  ExpectPaths(
      Robots::Parse("User-agent: *\nDisallow: /foo/bar/\xE3\x83\x84\n"),
      {{"/foo/bar/%E3%83%84", false}, {"/foo/bar/%e3%83%84", false}, {"/foo/bar/%E3%83", true}});
  ExpectPaths(Robots::Parse("User-agent: *\nDisallow: /foo/bar/%E3%83%84\n"),
              {{"/foo/bar/%E3%83%84", false}});
  ExpectPaths(Robots::Parse("User-agent: *\nDisallow: /foo/bar/%62%61%7A\n"),
              {{"/foo/bar/baz", false}, {"/foo/bar/%62az", false}, {"/foo/bar/bat", true}});
  ExpectPaths(Robots::Parse("User-agent: *\nDisallow: /a%2Fb\n"),
              {{"/a/b", false}, {"/a%2fb", false}});
  // An encoded "*" or "$" is the character, not a wildcard.
  ExpectPaths(Robots::Parse("User-agent: *\nDisallow: /x%2Ay\nDisallow: /z%24\n"),
              {{"/x*y", false}, {"/xy", true}, {"/x-y", true}, {"/z$", false}, {"/za", true}});
  // A "%" without two hex digits is itself.
  ExpectPaths(Robots::Parse("User-agent: *\nDisallow: /100%\n"),
              {{"/100%25", false}, {"/100%", false}});
}

TEST(RobotsTest, GroupsStartWithUserAgentLinesAndCombine) {
  constexpr std::string_view kFile =
      "Disallow: /before-any-group\n"
      "user-agent: a\n"
      "disallow: /c\n"
      "\n"
      "user-agent: b\n"
      "disallow: /d\n"
      "\n"
      "user-agent: e\n"
      "user-agent: f\n"
      "disallow: /g\n"
      "\n"
      "user-agent: h\n"
      "\n"
      "user-agent: a\n"
      "disallow: /i\n";
  ExpectPaths(Robots::Parse(kFile, "a"),
              {{"/c", false}, {"/i", false}, {"/d", true}, {"/before-any-group", true}});
  ExpectPaths(Robots::Parse(kFile, "A"), {{"/c", false}, {"/i", false}});
  ExpectPaths(Robots::Parse(kFile, "f"), {{"/g", false}, {"/c", true}});
  // Blank lines end no group: "h" and the second "a" are one group.
  ExpectPaths(Robots::Parse(kFile, "h"), {{"/c", true}, {"/g", true}, {"/i", false}});
  ExpectPaths(Robots::Parse(kFile, "z"), {{"/c", true}, {"/before-any-group", true}});
  // A rule ends a group's agent lines: the next User-agent starts another.
  ExpectPaths(
      Robots::Parse("User-agent: Tessarin\nDisallow: /x\nUser-agent: other\nDisallow: /y\n"),
      {{"/x", false}, {"/y", true}});
}

TEST(RobotsTest, TheAgentsOwnGroupsWinOverTheStar) {
  const struct {
    std::string file;
    std::vector<PathCase> paths;
  } cases[] = {
      {"User-agent: *\nDisallow: /\n\nUser-agent: Tessarin\nDisallow: /private\n",
       {{"/", true}, {"/private", false}}},
      {"User-agent: tessarin/2.1 (compatible)\nDisallow: /t\nUser-agent: *\nDisallow: /\n",
       {{"/", true}, {"/t", false}}},
      // An empty group for the agent still wins: it allows everything.
      {"User-agent: *\nDisallow: /\nUser-agent: TESSARIN\n", {{"/", true}}},
      // A longer token is another agent.
      {"User-agent: TessarinBot\nDisallow: /\nUser-agent: *\nDisallow: /star\n",
       {{"/", true}, {"/star", false}}},
      // One group may name the agent and "*" at once.
      {"User-agent: *\nUser-agent: Tessarin\nDisallow: /both\n", {{"/both", false}}},
      // No group at all: nothing is disallowed.
      {"Disallow: /\n", {{"/", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ExpectPaths(Robots::Parse(c.file), c.paths);
  }
}

TEST(RobotsTest, LinesCommentsAndLineEnds) {
  const std::vector<PathCase> expected = {
      {"/", true}, {"/private/x", false}, {"/open", true}, {"/open#x", true}};
  for (const std::string file : {
           "User-agent: *\nDisallow: /private\nDisallow:\nAllow: /open # not /private\n",
           "User-agent: *\r\nDisallow: /private\r\nAllow: /open\r\n",
           "User-agent: *\rDisallow: /private\rAllow: /open",
           "\xEF\xBB\xBFUser-agent: *\nDisallow: /private\n",
           "# comment\n  USER-AGENT :\t* # all\n\tdisallow\t:\t/private#x\nunknown: "
           "/open\nDisallow /open\n",
           "User-agent: *\n\nDisallow: /private\r\n\r\n\rAllow: /open\n",
       }) {
    SCOPED_TRACE(file);
    ExpectPaths(Robots::Parse(file), expected);
  }
}

TEST(RobotsTest, CrawlDelayOfTheGroupThatApplies) {
  const struct {
    std::string file;
    std::optional<double> delay;
  } cases[] = {
      {"User-agent: *\nCrawl-delay: 2\n", 2.0},
      {"User-agent: *\ncrawl-delay: 0.5 # half\n", 0.5},
      {"User-agent: *\nCrawl-delay: .25\n", 0.25},
      {"User-agent: *\nCrawl-delay: 3.\n", 3.0},
      {"User-agent: *\nCrawl-delay: 120\n", 120.0},
      {"User-agent: *\nCrawl-delay: -1\n", std::nullopt},
      {"User-agent: *\nCrawl-delay: 1,5\n", std::nullopt},
      {"User-agent: *\nCrawl-delay: soon\n", std::nullopt},
      {"User-agent: *\nCrawl-delay:\n", std::nullopt},
      {"User-agent: *\nDisallow: /\n", std::nullopt},
      {"Crawl-delay: 5\nUser-agent: *\n", std::nullopt},
      {"User-agent: *\nCrawl-delay: 5\nUser-agent: Tessarin\nCrawl-delay: 1\n", 1.0},
      {"User-agent: *\nCrawl-delay: 5\nUser-agent: Tessarin\nDisallow: /x\n", std::nullopt},
      {"User-agent: Tessarin\nCrawl-delay: 1\nUser-agent: Tessarin\nCrawl-delay: 4\nCrawl-delay: "
       "2\n",
       4.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Robots::Parse(c.file).CrawlDelay(), c.delay);
  }
}

TEST(RobotsTest, SitemapLinesCountAnywhere) {
  const Robots robots = Robots::Parse(
      "Sitemap: https://www.example.org/sitemap.xml\n"
      "User-agent: other\n"
      "SITEMAP:http://example.org/news.xml # news\n"
      "Disallow: /\n"
      "sitemap: /relative.xml\n"
      "Sitemap: ftp://example.org/x.xml\n"
      "Sitemap: https://www.example.org/sitemap.xml\n"
      "Sitemap:\n"
      "Sitemap: https://\n"
      "Sitemap: http://example.org/a b.xml\n"
      "User-agent: *\n"
      "Sitemap: HTTPS://example.org/index.xml\n");
  EXPECT_EQ(robots.Sitemaps(), (std::vector<std::string>{"https://www.example.org/sitemap.xml",
                                                         "http://example.org/news.xml",
                                                         "HTTPS://example.org/index.xml"}));
  EXPECT_TRUE(Robots::Parse("").Sitemaps().empty());
}

TEST(RobotsTest, RobotsTxtItselfIsAlwaysAllowed) {
  for (const Robots& robots :
       {Robots::Parse("User-agent: *\nDisallow: /\n"), Robots::DisallowAll()}) {
    ExpectPaths(robots, {{"/robots.txt", true},
                         {"/robots.txt?x=1", true},
                         {"/", false},
                         {"", false},
                         {"/robots.txt.bak", false}});
  }
}

TEST(RobotsTest, OutcomesOfAFetchWithoutABody) {
  ExpectPaths(Robots::AllowAll(), {{"/", true}, {"/any/path?q", true}});
  EXPECT_FALSE(Robots::AllowAll().CrawlDelay());
  for (const int status : {301, 308, 400, 401, 403, 404, 410, 429, 499}) {
    SCOPED_TRACE(status);
    EXPECT_TRUE(Robots::ForStatus(status).Allowed("/page"));
  }
  for (const int status : {0, 500, 502, 503, 599}) {
    SCOPED_TRACE(status);
    EXPECT_FALSE(Robots::ForStatus(status).Allowed("/page"));
    EXPECT_TRUE(Robots::ForStatus(status).Allowed("/robots.txt"));
  }
}

// What follows the first 500 KiB is not read, nor the line that crosses it.
TEST(RobotsTest, ReadsTheFirst500KiBOnly) {
  std::string file = "User-agent: *\nDisallow: /early\n";
  while (file.size() < Robots::kMaxBytes - 100) file += "# filler filler filler filler\n";
  // The next line starts 14 bytes before the limit: "Disallow: /cro" of it
  // would be inside.
  file += '#';
  file.append(Robots::kMaxBytes - 14 - file.size() - 1, 'x');
  file += '\n';
  file += "Disallow: /crossing-the-limit\n";
  while (file.size() < 600 * 1024) file += "Disallow: /late\n";
  ExpectPaths(Robots::Parse(file),
              {{"/early", false}, {"/crossing-the-limit", true}, {"/cro", true}, {"/late", true}});

  // A line that ends exactly at the limit is read.
  std::string exact = "User-agent: *\n";
  const std::string rule = "Disallow: /last";
  exact.append(Robots::kMaxBytes - exact.size() - rule.size(), '\n');
  exact += rule + "\nDisallow: /late\n";
  ExpectPaths(Robots::Parse(exact), {{"/last", false}, {"/late", true}});
}

// Many "*" against a long path that almost matches: the match takes time
// in proportion to the lengths, never exponential in the "*"s.
TEST(RobotsTest, ManyWildcardsAgainstALongPath) {
  std::string pattern = "/";
  for (int i = 0; i < 100; ++i) pattern += "a*";
  const std::string path = "/" + std::string(100'000, 'a');
  const Robots robots = Robots::Parse("User-agent: *\nDisallow: " + pattern + "b\nDisallow: /" +
                                      std::string(100, '*') + "c$\n");
  EXPECT_TRUE(robots.Allowed(path));
  EXPECT_FALSE(robots.Allowed(path + "b"));
  EXPECT_FALSE(robots.Allowed(path + "c"));
  EXPECT_TRUE(robots.Allowed(path + "cd"));
}

}  // namespace
}  // namespace tessarin::web
