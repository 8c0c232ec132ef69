// Robots::Parse on any bytes, and Allowed on paths the input gives; and the
// matching of one pattern against one path, against a table-filling model
// that tries every way the pattern's "*"s can split the path.
//
// Input: a robots.txt. Its lines that start with "/" are also paths to ask
// about. Its first line, cut at "#" and trimmed, is also a Disallow pattern
// for the model, and its second line the path (both cut to 256 bytes, so
// the model's table stays small).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "tessarin/web/robots.h"

namespace tessarin::fuzz {
namespace {

constexpr std::size_t kModelCap = 256;
constexpr int kAnyRun = -1;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The octets of `text` with "%XX" decoded, "*" as kAnyRun when `wildcards`.
std::vector<int> Octets(std::string_view text, bool wildcards) {
  std::vector<int> octets;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (wildcards && text[i] == '*') {
      octets.push_back(kAnyRun);
    } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
               HexDigit(text[i + 2]) >= 0) {
      octets.push_back(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      octets.push_back(static_cast<unsigned char>(text[i]));
    }
  }
  return octets;
}

// Whether `pattern` matches `path` from its start: row by row over the
// pattern, which path prefixes the pattern so far can match.
bool ModelMatches(std::string_view pattern, std::string_view path) {
  const bool anchored = pattern.ends_with('$');
  if (anchored) pattern.remove_suffix(1);
  const std::vector<int> tokens = Octets(pattern, true);
  const std::vector<int> text = Octets(path, false);
  std::vector<bool> reach(text.size() + 1, false);
  reach[0] = true;
  for (const int token : tokens) {
    std::vector<bool> next(text.size() + 1, false);
    for (std::size_t j = 0; j <= text.size(); ++j) {
      if (token == kAnyRun) {
        next[j] = reach[j] || (j > 0 && next[j - 1]);
      } else {
        next[j] = j > 0 && reach[j - 1] && text[j - 1] == token;
      }
    }
    reach = std::move(next);
  }
  if (anchored) return reach[text.size()];
  for (const bool reached : reach) {
    if (reached) return true;
  }
  return false;
}

// Returns line `number` of `text` (from 0; empty past the end).
std::string_view Line(std::string_view text, std::size_t number) {
  for (std::size_t start = 0, line = 0; start <= text.size(); ++line) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    if (line == number) return text.substr(start, end - start);
    start = end + 1;
  }
  return {};
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") + 1 - start);
}

void CheckParse(std::string_view body) {
  const web::Robots robots = web::Robots::Parse(body);
  FUZZ_CHECK(robots.Allowed("/robots.txt"));
  (void)robots.Allowed("");
  (void)robots.Allowed("/");
  std::size_t asked = 0;
  for (std::size_t start = 0; start < body.size() && asked < 16;) {
    const std::size_t end = std::min(body.find_first_of("\r\n", start), body.size());
    const std::string_view line = body.substr(start, end - start);
    if (line.starts_with('/')) {
      (void)robots.Allowed(line);
      ++asked;
    }
    start = end + 1;
  }
  if (const std::optional<double> delay = robots.CrawlDelay()) FUZZ_CHECK(*delay >= 0);
  for (const std::string& sitemap : robots.Sitemaps()) {
    FUZZ_CHECK(sitemap.size() > 7 && sitemap.find_first_of(" \t\r\n#") == std::string::npos);
  }
}

void CheckMatching(std::string_view body) {
  const std::string_view first = Line(body, 0);
  const std::string pattern(Trimmed(first.substr(0, std::min(first.find('#'), kModelCap))));
  const std::string path(Line(body, 1).substr(0, kModelCap));
  const web::Robots robots = web::Robots::Parse("User-agent: *\nDisallow: " + pattern + "\n");
  const std::string_view asked = path.empty() ? "/" : std::string_view(path);
  const bool robots_txt = asked.substr(0, asked.find('?')) == "/robots.txt";
  const bool disallowed = !pattern.empty() && !robots_txt && ModelMatches(pattern, asked);
  FUZZ_CHECK(robots.Allowed(path) == !disallowed);
}

}  // namespace
}  // namespace tessarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  tessarin::fuzz::CheckParse(body);
  tessarin::fuzz::CheckMatching(body);
  return 0;
}
