#include "collect_command.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "command_line.h"
#include "tessarin/errors.h"
#include "tessarin/list_file.h"
#include "tessarin/messages.h"
#include "tessarin/result_files.h"
#include "tessarin/table_file.h"

namespace tessarin::collect {
namespace {

constexpr std::string_view kProgram = "tessarin-collect";

enum class Id {
  kOutput,
  kSubdomains,
  kMaxPages,
  kDepth,
  kIgnoreRobots,
  kNoSitemaps,
  kJobs,
  kDelay,
  kTimeout,
  kInsecure,
  kUserAgent,
  kLinks,
  kLinksFormat,
  kPages,
  kPartial,
  kQuiet,
  kHelp,
  kVersion,
};

constexpr int operator+(Id id) { return static_cast<int>(id); }

constexpr cli::OptionSpec kOptions[] = {
    {+Id::kOutput, 'o', "output", true},
    {+Id::kSubdomains, '\0', "subdomains", false},
    {+Id::kMaxPages, '\0', "max-pages", true},
    {+Id::kDepth, '\0', "depth", true},
    {+Id::kIgnoreRobots, '\0', "ignore-robots", false},
    {+Id::kNoSitemaps, '\0', "no-sitemaps", false},
    {+Id::kJobs, 'j', "jobs", true},
    {+Id::kDelay, '\0', "delay", true},
    {+Id::kTimeout, '\0', "timeout", true},
    {+Id::kInsecure, '\0', "insecure", false},
    {+Id::kUserAgent, '\0', "user-agent", true},
    {+Id::kLinks, '\0', "links", true},
    {+Id::kLinksFormat, '\0', "links-format", true},
    {+Id::kPages, '\0', "pages", true},
    {+Id::kPartial, '\0', "partial", false},
    {+Id::kQuiet, 'q', "quiet", false},
    {+Id::kHelp, 'h', "help", false},
    {+Id::kVersion, '\0', "version", false},
};

// The most requests at once that --jobs takes.
constexpr std::uint64_t kMostJobs = 256;
// The most at once to one host.
constexpr unsigned kJobsPerHost = 4;

// Returns `value` as a whole number from `least` to `most`; throws
// UsageError naming `option` otherwise.
std::uint64_t Count(std::string_view option, std::string_view value, std::uint64_t least,
                    std::uint64_t most) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
      number < least || number > most) {
    throw UsageError(Text(Message::kInvalidCount, {"--" + std::string(option), value}));
  }
  return number;
}

ReportFormat LinksFormat(std::string_view value) {
  if (value == "csv") return ReportFormat::kCsv;
  if (value == "jsonl") return ReportFormat::kJsonLines;
  throw UsageError(Text(Message::kInvalidLinksFormat, {value}));
}

void Apply(const cli::OptionSpec& spec, const std::string& value, CollectLine& line,
           std::optional<ReportFormat>& links_format) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max();
  switch (static_cast<Id>(spec.id)) {
    case Id::kOutput:
      line.output_path = value;
      break;
    case Id::kSubdomains:
      line.crawl.subdomains = true;
      break;
    case Id::kMaxPages:
      line.crawl.max_pages = Count(spec.long_name, value, 1, kMost);
      break;
    case Id::kDepth:
      line.crawl.depth = static_cast<unsigned>(Count(spec.long_name, value, 0, kMost));
      break;
    case Id::kIgnoreRobots:
      line.crawl.ignore_robots = true;
      break;
    case Id::kNoSitemaps:
      line.crawl.sitemaps = false;
      break;
    case Id::kJobs:
      line.fetch.max_requests = static_cast<unsigned>(Count(spec.long_name, value, 1, kMostJobs));
      break;
    case Id::kDelay:
      line.crawl.delay = std::chrono::milliseconds(Count(spec.long_name, value, 0, kMost));
      break;
    case Id::kTimeout:
      line.fetch.response_timeout = std::chrono::seconds(Count(spec.long_name, value, 1, kMost));
      break;
    case Id::kInsecure:
      line.fetch.insecure = line.insecure_warning = true;
      break;
    case Id::kUserAgent:
      line.fetch.user_agent = value;
      break;
    case Id::kLinks:
      line.links_path = value;
      break;
    case Id::kLinksFormat:
      links_format = LinksFormat(value);
      break;
    case Id::kPages:
      line.pages_path = value;
      break;
    case Id::kPartial:
      line.partial = true;
      break;
    case Id::kQuiet:
      line.quiet = true;
      break;
    case Id::kHelp:
      line.help = true;
      break;
    case Id::kVersion:
      line.version = true;
      break;
  }
}

// ---- The results ----

constexpr std::string_view kLinkColumns[] = {"page", "link",   "site_line",
                                             "rel",  "anchor", "nofollow"};
constexpr std::string_view kPageColumns[] = {"url", "status", "content_type", "bytes",
                                             "ms",  "depth",  "error"};

std::string LinksBytes(const web::CrawlResult& result, ReportFormat format) {
  std::unordered_map<std::string_view, std::int64_t> site_lines;
  for (std::size_t i = 0; i < result.links.size(); ++i) {
    site_lines.emplace(result.links[i], static_cast<std::int64_t>(i) + 1);
  }
  std::string bytes = TableStart(format, kLinkColumns);
  for (const web::LinkOccurrence& found : result.occurrences) {
    const auto line = site_lines.find(found.link);
    const TableCell cells[] = {
        Utf8Text{found.page},
        Utf8Text{found.link},
        line == site_lines.end() ? TableCell(NoNumber{}) : TableCell(line->second),
        std::u16string_view(found.rel),
        std::u16string_view(found.anchor),
        found.nofollow,
    };
    AppendTableRow(bytes, format, kLinkColumns, cells);
  }
  return bytes;
}

std::string PagesBytes(const web::CrawlResult& result, ReportFormat format) {
  std::string bytes = TableStart(format, kPageColumns);
  for (const web::PageRecord& page : result.pages) {
    const TableCell cells[] = {
        Utf8Text{page.url},
        page.status == 0 ? TableCell(NoNumber{}) : TableCell(std::int64_t{page.status}),
        Utf8Text{page.content_type},
        static_cast<std::int64_t>(page.bytes),
        static_cast<std::int64_t>(page.time.count()),
        std::int64_t{page.depth},
        Utf8Text{page.error},
    };
    AppendTableRow(bytes, format, kPageColumns, cells);
  }
  return bytes;
}

// The results a run saves, in the order they are saved.
enum Result : std::size_t { kSiteList, kLinks, kPages, kResultCount };
constexpr std::string_view kResultOptions[] = {"--output", "--links", "--pages"};

class Results {
 public:
  // Prepares the targets the command line names, "-" as `out`. Throws
  // UsageError when two name standard output or the same file.
  Results(const CollectLine& line, std::ostream& out) {
    const std::optional<std::string> paths[] = {line.output_path.value_or("-"), line.links_path,
                                                line.pages_path};
    const ListWriter to_out = [&out](std::string_view bytes) {
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.flush();
      if (!out) throw std::runtime_error(Text(Message::kErrorWritingOutput));
    };
    std::optional<std::size_t> on_out;
    for (std::size_t i = 0; i < kResultCount; ++i) {
      if (!paths[i]) continue;
      if (*paths[i] == "-") {
        if (on_out) Refuse(*on_out, i, "-");
        on_out = i;
        targets_[i].Prepare(to_out);
      } else {
        targets_[i].Prepare(PathFromArgument(*paths[i]));
      }
      for (std::size_t j = 0; j < i; ++j) {
        if (targets_[i].file && targets_[j].file &&
            targets_[i].file->SameFileAs(*targets_[j].file)) {
          Refuse(j, i, *paths[i]);
        }
      }
    }
  }

  void Save(const CollectLine& line, const web::CrawlResult& result) {
    targets_[kSiteList].bytes = SiteListBytes(result.links);
    if (targets_[kLinks].Asked()) targets_[kLinks].bytes = LinksBytes(result, line.links_format);
    if (targets_[kPages].Asked()) targets_[kPages].bytes = PagesBytes(result, line.pages_format);
    SaveTogether(targets_);
  }

 private:
  [[noreturn]] static void Refuse(std::size_t first, std::size_t second, std::string_view path) {
    throw UsageError(Text(Message::kSameResultFile,
                          {kResultOptions[first], kResultOptions[second], QuotedName(path, '\'')}));
  }

  std::array<PreparedTarget, kResultCount> targets_;
};

// Returns why no start URL could be fetched, naming the first; nothing when
// one was. The start URLs and their redirects are the pages at depth 0.
std::optional<std::string> StartFailure(const web::CrawlResult& result) {
  const web::PageRecord* first = nullptr;
  for (const web::PageRecord& page : result.pages) {
    if (page.depth != 0) continue;
    if (page.status >= 200 && page.status < 300) return std::nullopt;
    if (first == nullptr) first = &page;
  }
  if (first == nullptr) return std::nullopt;
  const std::string reason = !first->error.empty()
                                 ? first->error
                                 : Text(Message::kHttpStatus, {std::to_string(first->status)});
  return Text(Message::kStartNotFetched, {first->url, reason});
}

std::size_t FailedPages(const web::CrawlResult& result) {
  return static_cast<std::size_t>(
      std::count_if(result.pages.begin(), result.pages.end(), [](const web::PageRecord& page) {
        return !page.error.empty() || page.status == 0 || page.status >= 400;
      }));
}

int Collect(const CollectLine& line, std::ostream& out, std::ostream& err, CrawlStatus& status) {
  // The targets first: one that cannot be written fails before the crawl.
  Results results(line, out);
  if (line.insecure_warning) err << kProgram << ": " << Text(Message::kInsecureWarning) << '\n';
  if (line.quiet) status.Disable();
  const std::unique_ptr<web::Fetcher> fetcher = web::MakeFetcher(line.fetch);
  const web::CrawlResult result = web::Crawl(*fetcher, line.crawl, status);
  status.Clear();
  if (result.stopped && !line.partial) {
    err << kProgram << ": " << Text(Message::kCrawlStopped) << '\n';
    return kStopped;
  }
  if (!result.stopped) {
    if (const std::optional<std::string> failure = StartFailure(result)) {
      err << kProgram << ": " << *failure << '\n';
      return kFailed;
    }
  }
  results.Save(line, result);
  if (!line.quiet) {
    err << kProgram << ": "
        << Text(Message::kCrawlSummary,
                {std::to_string(result.pages.size()), std::to_string(result.links.size()),
                 std::to_string(FailedPages(result))});
    if (result.stopped) err << " (" << Text(Message::kCrawlStopped) << ')';
    err << '\n';
  }
  return kCrawled;
}

}  // namespace

ReportFormat FormatByExtension(std::string_view path) {
  const auto ends_with = [&](std::string_view suffix) {
    return path.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), path.end() - suffix.size(),
                      [](char lower, char c) {
                        return (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) == lower;
                      });
  };
  return ends_with(".jsonl") || ends_with(".json") ? ReportFormat::kJsonLines : ReportFormat::kCsv;
}

CollectLine ParseCollectLine(std::span<const std::string> args) {
  CollectLine line;
  line.fetch.user_agent = "Tessarin/" TESSARIN_VERSION;
  line.fetch.max_requests_per_host = kJobsPerHost;
  std::optional<ReportFormat> links_format;
  line.crawl.start_urls =
      cli::ParseOptions(args, kOptions, [&](const cli::OptionSpec& spec, std::string value) {
        Apply(spec, value, line, links_format);
      });
  line.fetch.max_requests_per_host = std::min(line.fetch.max_requests, kJobsPerHost);
  if (line.links_path)
    line.links_format = links_format.value_or(FormatByExtension(*line.links_path));
  if (line.pages_path) line.pages_format = FormatByExtension(*line.pages_path);
  if (line.crawl.start_urls.empty() && !line.help && !line.version) {
    throw UsageError(Text(Message::kNoStartUrl));
  }
  return line;
}

int RunCollect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               CrawlStatus& status) {
  SetLanguage(UserLanguage());
  try {
    const CollectLine line = ParseCollectLine(args);
    if (line.help) {
      out << Text(Message::kCollectHelp) << std::flush;
      return out ? kCrawled : kFailed;
    }
    if (line.version) {
      out << kProgram << " (Tessarin) " TESSARIN_VERSION "\n" << std::flush;
      return out ? kCrawled : kFailed;
    }
    return Collect(line, out, err, status);
  } catch (const UsageError& e) {
    err << UsageErrorText(CurrentLanguage(), kProgram, e.what());
  } catch (const std::exception& e) {
    err << kProgram << ": " << ErrorMessage(e) << '\n';
  }
  err.flush();
  return kFailed;
}

}  // namespace tessarin::collect
