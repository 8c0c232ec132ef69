// Robots: what a site's robots.txt lets one crawler fetch, as the Robots
// Exclusion Protocol (RFC 9309) defines it.
//
//   const Robots robots = Robots::Parse(body);       // for "Tessarin"
//   if (robots.Allowed("/catalog/page?id=7")) ...    // path and query
//
// Parse only reads a body the server gave with a 2xx status. The crawler
// decides the other outcomes of fetching /robots.txt:
//   - a redirect is followed, at most kMaxRedirects times; after that the
//     file counts as unavailable;
//   - unavailable (a 4xx status, too many redirects): everything is allowed,
//     Robots::AllowAll();
//   - unreachable (a 5xx status, a network error, a time-out): nothing is
//     allowed, Robots::DisallowAll().
// Robots::ForStatus maps a status to those two.
#ifndef TESSARIN_WEB_ROBOTS_H_
#define TESSARIN_WEB_ROBOTS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessarin::web {

// The product token the collector looks for in User-agent lines.
inline constexpr std::string_view kRobotsAgent = "Tessarin";

class Robots {
 public:
  // How much of a robots.txt body is read: the first 500 KiB; a line that
  // runs over the end is dropped.
  static constexpr std::size_t kMaxBytes = 500 * 1024;
  // How many redirects the crawler follows when fetching /robots.txt.
  static constexpr int kMaxRedirects = 5;

  // Reads a robots.txt body (UTF-8, with or without a byte-order mark; lines
  // end in LF, CR or CR LF; "#" starts a comment) for the crawler whose
  // product token is `agent`:
  //   - keys are matched without regard to case; unknown keys are ignored;
  //   - one or more User-agent lines in a row start a group, whose rules
  //     (Allow, Disallow, Crawl-delay) follow; rules before the first group
  //     are ignored;
  //   - a User-agent line names the agent by its product token, the letters,
  //     "-" and "_" it starts with, compared without regard to case
  //     ("tessarin/2.0" names "Tessarin"), or "*" for every agent;
  //   - the groups that name `agent` apply, combined; when none does, the
  //     groups of "*", combined; when neither, nothing is disallowed;
  //   - an empty Allow or Disallow is no rule;
  //   - Sitemap lines count wherever they are.
  [[nodiscard]] static Robots Parse(std::string_view body, std::string_view agent = kRobotsAgent);

  // Returns a Robots that allows every path: what an unavailable robots.txt
  // means.
  [[nodiscard]] static Robots AllowAll();

  // Returns a Robots that allows no path but /robots.txt: what an
  // unreachable robots.txt means.
  [[nodiscard]] static Robots DisallowAll();

  // Returns what a fetch of /robots.txt that ended with `http_status` and no
  // body to parse means: AllowAll() for a 4xx status or a 3xx one left after
  // kMaxRedirects redirects, DisallowAll() for anything else (5xx; 0 for a
  // server that could not be reached).
  [[nodiscard]] static Robots ForStatus(int http_status);

  // Returns whether the crawler may fetch `path_and_query`: the URL's path,
  // and "?" and its query when it has one, percent-encoded as a URL parser
  // serialises them ("/a/b%20c?q=1"); an empty one is "/".
  //
  // The rule with the longest pattern that matches decides; Allow wins over
  // a Disallow of the same length; no matching rule allows. A pattern
  // matches from the path's start; "*" in it matches any run of characters
  // and a "$" at its end anchors it at the path's end. Both sides are
  // compared as octets with percent-encoding decoded, so "%2F" matches "/",
  // "%62" matches "b", and a rule written in UTF-8 matches its encoded form
  // ("/ツ" matches "/%E3%83%84"); a pattern's length is counted the same
  // way. The time taken grows with the product of the lengths of a pattern
  // and the path at most, however many "*" the pattern holds.
  // /robots.txt itself is always allowed.
  [[nodiscard]] bool Allowed(std::string_view path_and_query) const;

  // Returns the Crawl-delay in seconds of the groups that apply (the largest
  // if they give several), if any gives a valid one ("2", "0.5"). The
  // crawler caps it.
  [[nodiscard]] std::optional<double> CrawlDelay() const { return crawl_delay_; }

  // Returns the URLs of the Sitemap lines, in the order given, each once;
  // only absolute http and https URLs are kept, as written.
  [[nodiscard]] const std::vector<std::string>& Sitemaps() const { return sitemaps_; }

 private:
  // One Allow or Disallow line of the groups that apply: its pattern,
  // percent-decoded, cut at each "*".
  struct Rule {
    bool allow = false;
    std::vector<std::string> pieces;  // the literal runs between the "*"s
    bool anchored = false;            // whether the pattern ended in "$"
    std::size_t length = 0;           // the pattern's octets, "*" and "$" counted
  };

  Robots() = default;
  [[nodiscard]] static bool Matches(const Rule& rule, std::string_view path);
  friend class RobotsParser;

  std::vector<Rule> rules_;
  std::optional<double> crawl_delay_;
  std::vector<std::string> sitemaps_;
};

}  // namespace tessarin::web

#endif  // TESSARIN_WEB_ROBOTS_H_
