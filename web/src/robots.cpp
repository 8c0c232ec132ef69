// robots.txt as the Robots Exclusion Protocol (RFC 9309) defines it: its
// lines and groups, and the longest-match rule with "*" and "$" patterns.
#include "tessarin/web/robots.h"

#include <algorithm>
#include <unordered_set>

#include "tessarin/ascii.h"

namespace tessarin::web {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Returns `text` with each "%" and two hex digits turned into that octet; a
// "%" without them stays as it is.
std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && AsciiHexDigitValue(text[i + 1]) >= 0 &&
        AsciiHexDigitValue(text[i + 2]) >= 0) {
      decoded +=
          static_cast<char>(AsciiHexDigitValue(text[i + 1]) * 16 + AsciiHexDigitValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// Returns the product token a User-agent value names: "*", or the letters,
// "-" and "_" it starts with.
std::string_view ProductToken(std::string_view value) {
  if (value.starts_with('*')) return "*";
  const auto is_token = [](char c) { return IsAsciiAlpha(c) || c == '-' || c == '_'; };
  return value.substr(0, std::find_if_not(value.begin(), value.end(), is_token) - value.begin());
}

// Returns the seconds a Crawl-delay value gives: digits, optionally a "."
// and more digits; nothing for anything else.
std::optional<double> Seconds(std::string_view value) {
  double seconds = 0;
  double scale = 1;
  bool digits = false;
  bool point = false;
  for (const char c : value) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (point) {
        scale /= 10;
        seconds += (c - '0') * scale;
      } else {
        seconds = seconds * 10 + (c - '0');
      }
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  return seconds;
}

// Returns whether `value` is an absolute http or https URL with something
// after its scheme.
bool IsHttpUrl(std::string_view value) {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (StartsWithIgnoringAsciiCase(value, scheme) && value.size() > scheme.size()) {
      return value.find_first_of(kBlanks) == std::string_view::npos;
    }
  }
  return false;
}

// Returns the body without a byte-order mark, cut to Robots::kMaxBytes
// before the line that runs over that limit.
std::string_view ReadablePart(std::string_view body) {
  if (body.starts_with(kByteOrderMark)) body.remove_prefix(kByteOrderMark.size());
  if (body.size() <= Robots::kMaxBytes) return body;
  const bool ends_at_line_end = body[Robots::kMaxBytes] == '\n' || body[Robots::kMaxBytes] == '\r';
  body = body.substr(0, Robots::kMaxBytes);
  if (ends_at_line_end) return body;
  const std::size_t last_end = body.find_last_of("\r\n");
  return last_end == std::string_view::npos ? std::string_view() : body.substr(0, last_end + 1);
}

}  // namespace

// Reads the lines of a robots.txt and keeps the rules of the groups that
// apply to one agent: those that name it, else those of "*".
class RobotsParser {
 public:
  explicit RobotsParser(std::string_view agent) : agent_(ProductToken(agent)) {}

  void ReadLine(std::string_view line) {
    line = line.substr(0, line.find('#'));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view key = TrimAscii(line.substr(0, colon), kBlanks);
    const std::string_view value = TrimAscii(line.substr(colon + 1), kBlanks);
    if (EqualsIgnoringAsciiCase(key, "user-agent")) {
      ReadAgent(value);
    } else if (EqualsIgnoringAsciiCase(key, "allow") || EqualsIgnoringAsciiCase(key, "disallow")) {
      StartRules();
      if (!value.empty()) AddRule(MakeRule(EqualsIgnoringAsciiCase(key, "allow"), value));
    } else if (EqualsIgnoringAsciiCase(key, "crawl-delay")) {
      StartRules();
      if (const std::optional<double> seconds = Seconds(value)) AddDelay(*seconds);
    } else if (EqualsIgnoringAsciiCase(key, "sitemap")) {
      if (IsHttpUrl(value) && sitemaps_seen_.emplace(value).second) {
        result_.sitemaps_.emplace_back(value);
      }
    }
  }

  Robots Finish() && {
    Applying& applying = any_specific_ ? specific_ : global_;
    result_.rules_ = std::move(applying.rules);
    result_.crawl_delay_ = applying.crawl_delay;
    return std::move(result_);
  }

 private:
  // The rules and delay of the groups of one kind, combined.
  struct Applying {
    std::vector<Robots::Rule> rules;
    std::optional<double> crawl_delay;
  };

  void ReadAgent(std::string_view value) {
    if (!in_agent_lines_) {
      group_names_agent_ = group_names_all_ = false;
      in_agent_lines_ = true;
    }
    const std::string_view token = ProductToken(value);
    if (token == "*") {
      group_names_all_ = true;
    } else if (!token.empty() && EqualsIgnoringAsciiCase(token, agent_)) {
      group_names_agent_ = any_specific_ = true;
    }
  }

  void StartRules() { in_agent_lines_ = false; }

  static Robots::Rule MakeRule(bool allow, std::string_view pattern) {
    Robots::Rule rule;
    rule.allow = allow;
    rule.anchored = pattern.ends_with('$');
    if (rule.anchored) pattern.remove_suffix(1);
    rule.length = rule.anchored ? 1 : 0;
    for (std::size_t start = 0;;) {
      const std::size_t star = std::min(pattern.find('*', start), pattern.size());
      rule.pieces.push_back(PercentDecoded(pattern.substr(start, star - start)));
      rule.length += rule.pieces.back().size();
      if (star == pattern.size()) break;
      ++rule.length;
      start = star + 1;
    }
    return rule;
  }

  void AddRule(const Robots::Rule& rule) {
    if (group_names_agent_) specific_.rules.push_back(rule);
    if (group_names_all_) global_.rules.push_back(rule);
  }

  void AddDelay(double seconds) {
    const auto raise = [seconds](std::optional<double>& delay) {
      delay = std::max(delay.value_or(0), seconds);
    };
    if (group_names_agent_) raise(specific_.crawl_delay);
    if (group_names_all_) raise(global_.crawl_delay);
  }

  std::string_view agent_;
  bool in_agent_lines_ = false;
  bool group_names_agent_ = false;
  bool group_names_all_ = false;
  bool any_specific_ = false;
  Applying specific_;
  Applying global_;
  std::unordered_set<std::string_view> sitemaps_seen_;
  Robots result_;
};

Robots Robots::Parse(std::string_view body, std::string_view agent) {
  body = ReadablePart(body);
  RobotsParser parser(agent);
  for (std::size_t start = 0; start < body.size();) {
    const std::size_t end = std::min(body.find_first_of("\r\n", start), body.size());
    parser.ReadLine(body.substr(start, end - start));
    start = end + (body.substr(end).starts_with("\r\n") ? 2 : 1);
  }
  return std::move(parser).Finish();
}

Robots Robots::AllowAll() { return Robots(); }

Robots Robots::DisallowAll() {
  Robots robots;
  robots.rules_.push_back(Rule{.allow = false, .pieces = {"/"}, .anchored = false, .length = 1});
  return robots;
}

Robots Robots::ForStatus(int http_status) {
  return http_status >= 200 && http_status < 500 ? AllowAll() : DisallowAll();
}

// Leftmost matching of each piece after the first is exact for patterns
// whose only wildcard is "*": a later piece found further left never leaves
// less room for the rest.
bool Robots::Matches(const Rule& rule, std::string_view path) {
  const std::vector<std::string>& pieces = rule.pieces;
  if (!path.starts_with(pieces.front())) return false;
  std::size_t position = pieces.front().size();
  if (pieces.size() == 1) return !rule.anchored || position == path.size();
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    const std::size_t found = path.find(pieces[i], position);
    if (found == std::string_view::npos) return false;
    position = found + pieces[i].size();
  }
  const std::string& last = pieces.back();
  if (rule.anchored) return path.size() - position >= last.size() && path.ends_with(last);
  return path.find(last, position) != std::string_view::npos;
}

bool Robots::Allowed(std::string_view path_and_query) const {
  if (path_and_query.empty()) path_and_query = "/";
  if (path_and_query.substr(0, path_and_query.find('?')) == "/robots.txt") return true;
  const std::string path = PercentDecoded(path_and_query);
  const Rule* decisive = nullptr;
  for (const Rule& rule : rules_) {
    if (!Matches(rule, path)) continue;
    if (decisive == nullptr || rule.length > decisive->length ||
        (rule.length == decisive->length && rule.allow)) {
      decisive = &rule;
    }
  }
  return decisive == nullptr || decisive->allow;
}

}  // namespace tessarin::web
