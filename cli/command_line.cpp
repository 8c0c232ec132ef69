#include "command_line.h"

#include <iterator>

#include "options.h"

namespace tessarin::cli {
namespace {

using cmdline::OptionSpec;

enum class Id {
  kWhite,
  kBlack,
  kReport,
  kReportFormat,
  kCsvSeparator,
  kEncoding,
  kThreads,
  kQuiet,
  kHelp,
  kVersion,
  kCrawl,
  kSaveSite,
  kSiteLinks,
};

constexpr int operator+(Id id) { return static_cast<int>(id); }

// tessarin-check's own options; the crawl's are added to them.
constexpr OptionSpec kOwnOptions[] = {
    {+Id::kWhite, 'w', "white", true},
    {+Id::kBlack, 'b', "black", true},
    {+Id::kReport, 'r', "report", true},
    {+Id::kReportFormat, '\0', "report-format", true},
    {+Id::kCsvSeparator, '\0', "csv-separator", true},
    {+Id::kEncoding, 'e', "encoding", true},
    {+Id::kThreads, 'j', "threads", true},
    {+Id::kQuiet, 'q', "quiet", false},
    {+Id::kHelp, 'h', "help", false},
    {+Id::kVersion, '\0', "version", false},
    {+Id::kCrawl, '\0', "crawl", true},
    {+Id::kSaveSite, '\0', "save-site", true},
    {+Id::kSiteLinks, '\0', "site-links", true},
};

void Apply(Id id, std::string value, CommandLine& line) {
  switch (id) {
    case Id::kWhite:
      line.white_path = std::move(value);
      break;
    case Id::kBlack:
      line.black_path = std::move(value);
      break;
    case Id::kReport:
      line.report_path = std::move(value);
      break;
    case Id::kReportFormat:
      line.report_format = std::move(value);
      break;
    case Id::kCsvSeparator:
      line.csv_separator = std::move(value);
      break;
    case Id::kEncoding:
      line.encoding = std::move(value);
      break;
    case Id::kThreads:
      line.threads = std::move(value);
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
    case Id::kCrawl:
      line.crawl_url = std::move(value);
      break;
    case Id::kSaveSite:
      line.save_site_path = std::move(value);
      break;
    case Id::kSiteLinks:
      line.site_links_path = std::move(value);
      break;
  }
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string> args) {
  CommandLine line;
  std::vector<OptionSpec> options(std::begin(kOwnOptions), std::end(kOwnOptions));
  // -j is --threads here: --jobs has no short name.
  cmdline::AppendCrawlOptions(options, '\0');
  line.operands =
      cmdline::ParseOptions(args, options, [&](const OptionSpec& spec, std::string value) {
        if (line.crawling.Apply(spec, value)) return;
        Apply(static_cast<Id>(spec.id), std::move(value), line);
      });
  line.crawling.Finish();
  return line;
}

}  // namespace tessarin::cli
