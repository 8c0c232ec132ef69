// tessarin-check with --site-links (the site_* report columns from a links
// table), and the command lines of --crawl, --save-site and --site-links
// that are refused. The crawl itself is tested against a local server with
// tessarin-collect's (tests/collect).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "outcome.h"
#include "run_check.h"
#include "temp_folder.h"

namespace tessarin::cli {
namespace {

using testing::Outcome;
using testing::TempFolder;

TEST(SiteLinksCommandTest, AddsTheSiteColumnsFromTheLinksTable) {
  TempFolder files;
  const std::string site =
      files.Write("site.txt", "https://a.example/\r\nhttps://blog.a.example/\r\n");
  const std::string expected = files.Write("expected.txt", "a.example\r\nb.example\r\n");
  const std::string links = files.Write(
      "links.jsonl",
      "{\"page\":\"http://s.test/\",\"link\":\"https://a.example/\",\"site_line\":1,"
      "\"rel\":\"nofollow\",\"anchor\":\"A\",\"nofollow\":true}\n"
      "{\"page\":\"http://s.test/b\",\"link\":\"https://blog.a.example/\",\"site_line\":2,"
      "\"rel\":\"\",\"anchor\":\"Blog\",\"nofollow\":false}\n");
  const Outcome run = RunCheckHere({"-q", "-r", "-", "--site-links", links, site, expected});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "\xEF\xBB\xBF"
            "expected_line,entry,list,site_line,site_text,site_lines,partial,hint,hint_site_line,"
            "hint_site_text,site_page,site_rel,site_anchor,site_nofollow_only\r\n"
            "1,a.example,white,1,https://a.example/,2,no,,,,http://s.test/,nofollow,A,no\r\n"
            "2,b.example,black,,,0,no,,,,,,,\r\n");

  // A table of another site list is refused, naming it and the line.
  const std::string other = files.Write("other.txt", "https://b.example/\r\n");
  const Outcome refused = RunCheckHere({"-q", "-r", "-", "--site-links", links, other, expected});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "tessarin-check: \"" + links + "\"" +
                             ": line 1: the link is not line 1 of the site list: the table was "
                             "not collected with this site list\n");

  // The report may not replace the table it is made from.
  const Outcome replacing = RunCheckHere({"-q", "-r", links, "--site-links", links, site, expected});
  EXPECT_EQ(replacing.status, 2);
  EXPECT_EQ(replacing.err, "tessarin-check: --report and --site-links name the same file '" +
                               links + "'\nTry 'tessarin-check --help' for more information.\n");
  EXPECT_EQ(files.Read("links.jsonl").substr(0, 9), "{\"page\":\"");
}

TEST(SiteLinksCommandTest, RefusesCrawlOptionsThatDoNotGoTogether) {
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"--save-site=s.txt", "site.txt", "expected.txt"}, "--save-site needs --crawl"},
      {{"--crawl=http://s.test/", "--site-links=l.csv", "expected.txt"},
       "--site-links cannot go with --crawl"},
      {{"--crawl=http://s.test/", "site.txt", "expected.txt"}, "extra operand 'expected.txt'"},
      {{"--crawl=http://s.test/", "--save-site=-", "-w-", "expected.txt"},
       "only one of --white, --black, --report and --save-site may write to standard output"},
      {{"--crawl=http://s.test/", "--jobs=0", "expected.txt"},
       "invalid argument '0' for '--jobs' (valid: 1 to 256)"},
      {{"--crawl=http://s.test/", "--de=1", "expected.txt"}, "option '--de' is ambiguous"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Outcome run = RunCheckHere(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tessarin-check: " + c.reason +
                           "\nTry 'tessarin-check --help' for more information.\n");
  }
}

// A start URL that is no absolute http or https URL is refused before the
// expected list is read, naming it and why.
TEST(SiteLinksCommandTest, RefusesAStartUrlThatIsNoHttpUrl) {
  const struct {
    std::string url;
    std::string reason;
  } cases[] = {
      {"http://[::1:8080/",
       "'http://[::1:8080/': not a URL: the IPv6 address lacks its closing ']'"},
      {"www.example", "'www.example': not a URL: no scheme, such as http://"},
      {"file:///etc/passwd", "'file:///etc/passwd': not an http or https URL"},
      {"http://256.1.1.1/",
       "'http://256.1.1.1/': not a URL: a number of the IPv4 address is out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const Outcome run = RunCheckHere({"--crawl", c.url, "missing-expected.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tessarin-check: " + c.reason +
                           "\nTry 'tessarin-check --help' for more information.\n");
  }
}

}  // namespace
}  // namespace tessarin::cli
