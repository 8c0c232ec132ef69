#include "collect_command.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "command_output.h"
#include "options.h"
#include "tessarin/ascii.h"
#include "tessarin/errors.h"
#include "tessarin/list_file.h"
#include "tessarin/messages.h"
#include "tessarin/result_files.h"
#include "tessarin/table_file.h"
#include "tessarin/web/site_links.h"

namespace tessarin::collect {
namespace {

constexpr std::string_view kProgram = "tessarin-collect";

enum class Id {
  kOutput,
  kLinks,
  kLinksFormat,
  kPages,
  kQuiet,
  kHelp,
  kVersion,
};

constexpr int operator+(Id id) { return static_cast<int>(id); }

// The collector's own options; the crawl's are added to them.
std::vector<cmdline::OptionSpec> Options() {
  std::vector<cmdline::OptionSpec> options = {
      {+Id::kOutput, 'o', "output", true},
      {+Id::kLinks, '\0', "links", true},
      {+Id::kLinksFormat, '\0', "links-format", true},
      {+Id::kPages, '\0', "pages", true},
      {+Id::kQuiet, 'q', "quiet", false},
      {+Id::kHelp, 'h', "help", false},
      {+Id::kVersion, '\0', "version", false},
  };
  cmdline::AppendCrawlOptions(options, 'j');
  return options;
}

ReportFormat LinksFormat(std::string_view value) {
  if (value == "csv") return ReportFormat::kCsv;
  if (value == "jsonl") return ReportFormat::kJsonLines;
  throw UsageError(Text(Message::kInvalidLinksFormat, {value}));
}

void Apply(const cmdline::OptionSpec& spec, const std::string& value, CollectLine& line,
           std::optional<ReportFormat>& links_format) {
  if (line.CrawlLine::Apply(spec, value)) return;
  switch (static_cast<Id>(spec.id)) {
    case Id::kOutput:
      line.output_path = value;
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

constexpr const auto& kLinkColumns = web::kLinksTableColumns;
constexpr std::string_view kPageColumns[] = {"url", "status", "content_type", "bytes", "ms",
                                             "depth", "error", "kind"};

std::string LinksBytes(const web::CrawlResult& result, ReportFormat format) {
  std::string bytes = TableStart(format, kLinkColumns);
  for (std::size_t i = 0; i < result.occurrences.size(); ++i) {
    const web::LinkOccurrence found = result.occurrences[i];
    const TableCell cells[] = {
        Utf8Text{found.page},
        Utf8Text{result.links[found.link]},
        static_cast<std::int64_t>(found.link) + 1,
        found.rel,
        found.anchor,
        found.nofollow,
    };
    AppendTableRow(bytes, format, kLinkColumns, cells);
  }
  return bytes;
}

std::string_view KindName(web::RecordKind kind) {
  switch (kind) {
    case web::RecordKind::kPage: return "page";
    case web::RecordKind::kRobots: return "robots";
    case web::RecordKind::kSitemap: return "sitemap";
  }
  return {};
}

std::string PagesBytes(const web::CrawlResult& result, ReportFormat format) {
  std::string bytes = TableStart(format, kPageColumns);
  // A spreadsheet or a terminal shows CSV as it is: what the site sent goes
  // there escaped. JSON Lines escapes control characters itself.
  const auto from_site = [format](std::string text) {
    return format == ReportFormat::kCsv ? ShownText(text) : text;
  };
  for (const web::PageRecord& page : result.pages) {
    const std::string content_type = from_site(page.content_type);
    const std::string error = from_site(web::ProblemText(page, Language::kEnglish));
    const TableCell cells[] = {
        Utf8Text{page.url},
        page.status == 0 ? TableCell(NoNumber{}) : TableCell(std::int64_t{page.status}),
        Utf8Text{content_type},
        static_cast<std::int64_t>(page.bytes),
        static_cast<std::int64_t>(page.time.count()),
        std::int64_t{page.depth},
        Utf8Text{error},
        KindName(page.kind),
    };
    AppendTableRow(bytes, format, kPageColumns, cells);
  }
  return bytes;
}

// The results a run saves, in the order they are saved.
enum Result : std::size_t { kSiteList, kLinks, kPages };

int Collect(const CollectLine& line, std::ostream& out, std::ostream& err,
            cmdline::CrawlStatus& status) {
  // The targets first: one that cannot be written, or two that would mix,
  // fail before the crawl. In the order of Result.
  const ResultOption result_options[] = {{"--output", line.output_path.value_or("-")},
                                         {"--links", line.links_path},
                                         {"--pages", line.pages_path}};
  ResultFiles results(result_options, out);
  if (line.quiet) status.Disable();
  web::CrawlResult result = cmdline::CrawlSite(line, status, err, kProgram);
  const std::string summary = cmdline::CrawlSummary(result);
  results.Save([&](std::size_t i) {
    switch (static_cast<Result>(i)) {
      case kSiteList:
        // Without a links table, nothing needs the links once they are the
        // site list's bytes: they make room for them as they go.
        return line.links_path ? SiteListBytes(result.links)
                               : SiteListBytes(std::move(result.links));
      case kLinks:
        return LinksBytes(result, line.links_format);
      case kPages:
        break;
    }
    return PagesBytes(result, line.pages_format);
  });
  if (!line.quiet) {
    if (const std::optional<std::string> notice = cmdline::LimitNotice(line, result)) {
      err << kProgram << ": " << *notice << '\n';
    }
    err << kProgram << ": " << summary << '\n';
  }
  // Stopped, with --partial: saved, but not the whole site.
  return result.stopped ? status.StopStatus() : kCrawled;
}

}  // namespace

ReportFormat FormatByExtension(std::string_view path) {
  const auto ends_with = [&](std::string_view suffix) {
    return EndsWithIgnoringAsciiCase(path, suffix);
  };
  return ends_with(".jsonl") || ends_with(".json") ? ReportFormat::kJsonLines : ReportFormat::kCsv;
}

CollectLine ParseCollectLine(std::span<const std::string> args) {
  CollectLine line;
  std::optional<ReportFormat> links_format;
  const auto apply = [&](const cmdline::OptionSpec& spec, std::string value) {
    Apply(spec, value, line, links_format);
  };
  line.crawl.start_urls = cmdline::ParseOptions(args, Options(), apply);
  line.Finish();
  for (std::string& start : line.crawl.start_urls) start = cmdline::StartUrl(start);
  // Where each link was found is kept for the links table alone.
  line.crawl.keep_occurrences = line.links_path.has_value();
  if (line.links_path)
    line.links_format = links_format.value_or(FormatByExtension(*line.links_path));
  if (line.pages_path) line.pages_format = FormatByExtension(*line.pages_path);
  if (line.crawl.start_urls.empty() && !line.help && !line.version) {
    throw UsageError(Text(Message::kNoStartUrl));
  }
  return line;
}

int RunCollect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               cmdline::CrawlStatus& status) {
  SetLanguage(UserLanguage());
  try {
    const CollectLine line = ParseCollectLine(args);
    if (line.help || line.version) {
      const std::string answer =
          line.help ? Text(Message::kCollectHelp) : cmdline::VersionText(kProgram);
      return cmdline::Answer(kProgram, answer, out, err, CurrentLanguage(), kFailed);
    }
    return Collect(line, out, err, status);
  } catch (...) {
    return cmdline::ReportFailure(kProgram, err, kFailed);
  }
}

}  // namespace tessarin::collect
