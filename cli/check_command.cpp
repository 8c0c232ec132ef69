#include "check_command.h"

#include <charconv>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "command_line.h"
#include "crawl_options.h"
#include "crawl_status.h"
#include "tessarin/code_page.h"
#include "tessarin/errors.h"
#include "tessarin/link_list.h"
#include "tessarin/list_file.h"
#include "tessarin/messages.h"
#include "tessarin/process.h"
#include "tessarin/result_files.h"
#include "tessarin/version.h"
#include "tessarin/web/site_links.h"

namespace tessarin::cli {
namespace {

constexpr std::string_view kProgram = "tessarin-check";
constexpr std::string_view kStandardStream = "-";

// A failure of the command itself, not of the core; what() is the message.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Returns `message` with the reason for errno, when there is one.
std::string WithReason(Message message) {
  const int error = errno;
  std::string text = Text(message);
  if (error != 0) {
    text += ": ";
    text += SystemErrorReason(ErrnoError(error));
  }
  return text;
}

// Reads `in` to its end. A read error is an error, not the end of the list.
std::string ReadAll(std::istream& in) {
  // Failed reads throw here, so that their reason is not lost; the caller's
  // stream gets its own setting back on every way out.
  struct ExceptionsRestored {
    std::istream& in;
    std::ios::iostate before = in.exceptions();
    ~ExceptionsRestored() { in.exceptions(before & ~in.rdstate()); }
  } restored{in};
  std::string bytes;
  char chunk[1 << 16];
  errno = 0;
  try {
    in.exceptions(std::ios::badbit);
    do {
      in.read(chunk, sizeof chunk);
      bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    } while (in);
  } catch (const std::ios::failure&) {
    throw CommandError(WithReason(Message::kErrorReadingInput));
  } catch (const std::system_error& error) {  // from DescriptorInput
    throw CommandError(Text(Message::kErrorReadingInput) + ": " +
                       SystemErrorReason(ErrnoError(error.code().value())));
  }
  return bytes;
}

// Returns the note on the list named `name` (quoted): how a code page that
// falls back read it, or nothing where there is nothing to say.
std::string ReadingNote(const std::string& name, const ListReading& reading) {
  if (reading.fallback) return Text(Message::kFallbackReading, {name, reading.fallback->label()});
  if (reading.malformed_bytes == 1) return Text(Message::kOneMalformedByte, {name});
  if (reading.malformed_bytes > 1) {
    return Text(Message::kMalformedBytes, {name, std::to_string(reading.malformed_bytes)});
  }
  if (reading.utf8_instead_of) {
    return Text(Message::kUtf8Reading, {name, reading.utf8_instead_of->label()});
  }
  return {};
}

// Loads the list at `path` ("-": standard input). Where the code page fell
// back to another, read the list as UTF-8 instead of the ANSI code page, or
// read bytes that are not UTF-8 as U+FFFD, appends a line naming the path as
// given and what happened to `notes`, which are shown with the counts.
// Decodes on up to `threads` threads (0: one per core).
LinkList LoadList(const std::string& path, const CodePage& code_page, std::istream& in,
                  std::string& notes, unsigned threads) {
  ListReading reading;
  LinkList list;
  if (path == kStandardStream) {
    list = DecodeList(ReadAll(in), code_page, &reading, threads);
  } else {
    // Pipes too, as a shell user hands them over: <(sort list.txt), /dev/stdin.
    list.LoadFromFile(PathFromArgument(path), code_page, ListSource::kFileOrPipe, &reading,
                      nullptr, threads);
  }
  if (const std::string note = ReadingNote(QuotedName(path), reading); !note.empty()) {
    notes += std::string(kProgram) + ": " + note + "\n";
  }
  return list;
}

// The report format that --report-format names; CSV when it names none.
ReportFormat ReportFormatOf(const CommandLine& line) {
  if (!line.report_format || *line.report_format == "csv") return ReportFormat::kCsv;
  if (*line.report_format == "jsonl") return ReportFormat::kJsonLines;
  throw UsageError(Text(Message::kInvalidReportFormat, {*line.report_format}));
}

// The CSV report's field separator that --csv-separator names; ',' when it
// names none.
char CsvSeparatorOf(const CommandLine& line) {
  if (!line.csv_separator) return ',';
  const std::string& text = *line.csv_separator;
  if (text.size() != 1 || !IsCsvSeparator(text[0])) {
    throw UsageError(Text(Message::kInvalidCsvSeparator, {text}));
  }
  return text[0];
}

// The most threads --threads may ask for.
constexpr unsigned kMostThreads = 1024;

// The thread count that --threads gives, from 1 to kMostThreads; 0 (one per
// core) when it gives none.
unsigned ThreadsOf(const CommandLine& line) {
  if (!line.threads) return 0;
  const std::string& text = *line.threads;
  unsigned threads = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
  if (error != std::errc() || end != text.data() + text.size() || threads < 1 ||
      threads > kMostThreads) {
    throw UsageError(Text(Message::kInvalidThreads, {text, std::to_string(kMostThreads)}));
  }
  return threads;
}

// Reads the command line, rejecting what no run could carry out.
CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  CommandLine line = ParseCommandLine(args);
  // With --crawl the expected list is the one operand.
  const std::size_t most_operands = line.crawl_url ? 1 : 2;
  if (line.operands.size() > most_operands) {
    throw UsageError(
        Text(Message::kExtraOperand, {QuotedName(line.operands[most_operands], '\'')}));
  }
  if (line.save_site_path && !line.crawl_url) {
    throw UsageError(Text(Message::kSaveSiteWithoutCrawl));
  }
  if (line.crawl_url && line.site_links_path) throw UsageError(Text(Message::kCrawlWithSiteLinks));
  if (line.crawl_url) line.crawl_url = StartUrl(*line.crawl_url);
  ReportFormatOf(line);  // refuses an unknown one now
  CsvSeparatorOf(line);
  ThreadsOf(line);
  return line;
}

// The site list that --crawl collects, as its saved file loads, and what
// the crawl saw of it. Shows the crawl's progress on `err` unless --quiet.
struct CrawledSite {
  LinkList site;
  std::string bytes;  // as --save-site saves them
  web::SiteLinks links;
  std::optional<int> stop_status;  // when stopped (--partial): the exit status
  std::string notes;               // what is shown before the counts
};

CrawledSite Crawl(const CommandLine& line, std::ostream& err,
                  const ProgressSettings& progress_settings) {
  CrawlLine crawling = line.crawling;
  crawling.crawl.start_urls = {*line.crawl_url};
  // Where each link was found is kept for the report's site_* columns alone.
  crawling.crawl.keep_occurrences = line.report_path.has_value();
  CrawlStatus status(err, progress_settings);
  if (line.quiet) status.Disable();
  web::CrawlResult result = CrawlSite(crawling, status, err, kProgram);
  CrawledSite crawled;
  if (line.report_path) {
    crawled.links = web::SiteLinks::FromCrawl(result);
    crawled.bytes = tessarin::SiteListBytes(result.links);
  } else {
    crawled.bytes = tessarin::SiteListBytes(std::move(result.links));  // needed no more
  }
  crawled.site = LinkList::FromFileText(DecodeListBytes(crawled.bytes, CodePage("UTF-8")));
  if (result.stopped) crawled.stop_status = status.StopStatus();
  if (const std::optional<std::string> notice = LimitNotice(crawling, result)) {
    crawled.notes = std::string(kProgram) + ": " + *notice + "\n";
  }
  return crawled;
}

// What the links table at `path` (--site-links) tells of `site`, the site
// list as loaded.
web::SiteLinks ReadSiteLinks(const std::string& path, const LinkList& site) {
  const ByteBuffer bytes = ReadListFile(PathFromArgument(path), ListSource::kFileOrPipe);
  try {
    return web::SiteLinks::FromLinksTable(std::string_view(bytes.data(), bytes.size()), site);
  } catch (const web::LinksTableError& e) {
    throw CommandError(Text(Message::kLinksTableFile, {QuotedName(path), e.what()}));
  }
}

int Check(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err,
          const ProgressSettings& progress_settings) {
  // A missing operand is an empty path, as an empty field is in the window.
  // With --crawl there is no site list file: the crawl makes the list.
  const std::size_t expected_operand = line.crawl_url ? 0 : 1;
  const std::string site_path =
      !line.crawl_url && line.operands.size() > 0 ? line.operands[0] : std::string();
  const std::string expected_path = line.operands.size() > expected_operand
                                        ? line.operands[expected_operand]
                                        : std::string();
  if (line.crawl_url ? expected_path.empty() : ListPathsRefused(site_path, expected_path)) {
    throw CommandError(Text(Message::kNoListFiles));
  }

  const CodePage code_page =
      line.encoding ? CodePage(*line.encoding) : CodePage::FromEnvironment();
  // The result files are prepared first: one that cannot be written fails
  // now, before a long run, and none is replaced unless all can be. In the
  // order of ResultKind.
  const ResultOption result_options[] = {{"--white", line.white_path},
                                         {"--black", line.black_path},
                                         {"--report", line.report_path},
                                         {"--save-site", line.save_site_path}};
  const std::string site_links_path = line.site_links_path.value_or("");
  const RunInput inputs[] = {{site_path, Message::kResultIsSiteList},
                             {expected_path, Message::kResultIsExpectedList},
                             {site_links_path, Message::kResultIsLinksTable}};
  ResultFiles result_files(result_options, out, inputs);

  ProgressSettings shown = progress_settings;
  shown.enabled = shown.enabled && !line.quiet;
  // Shown only once the run has succeeded, before the counts: the site
  // list's, then the expected list's.
  std::string notes, expected_notes;
  // The expected list before the crawl: one that cannot be read fails now.
  const unsigned threads = ThreadsOf(line);
  LinkList expected = LoadList(expected_path, code_page, in, expected_notes, threads);
  std::optional<CrawledSite> crawled;
  if (line.crawl_url) crawled = Crawl(line, err, shown);
  ProgressBar progress(err, shown);
  LinkList site =
      crawled ? std::move(crawled->site) : LoadList(site_path, code_page, in, notes, threads);
  if (crawled) notes = crawled->notes + notes;
  notes += expected_notes;
  std::optional<web::SiteLinks> site_links;
  if (crawled) {
    site_links = std::move(crawled->links);
  } else if (line.site_links_path) {
    site_links = ReadSiteLinks(*line.site_links_path, site);
  }
  const RunOptions options{.report = line.report_path ? RunReport::kRows : RunReport::kNone,
                           .threads = threads};
  const ResultLists results = ProcessLists(site, expected, progress, options);
  progress.Refresh();  // the full bar, last
  progress.Clear();

  // `site` holds the normalised lines now, which the site_* columns need.
  std::optional<ReportSiteLinks> report_links;
  if (site_links && results.report) report_links.emplace(*site_links, site, *results.report);
  const ResultEncoding encoding{
      .code_page = code_page,
      .report_format = ReportFormatOf(line),
      .csv_separator = CsvSeparatorOf(line),
      .site_list = crawled ? std::string_view(crawled->bytes) : std::string_view(),
      .report_links = report_links ? &*report_links : nullptr};
  SaveResultLists(result_files, results, encoding, threads);
  if (!line.quiet) {
    err << notes << Text(Message::kWhiteCount, {std::to_string(results.white.Count())}) << '\n'
        << Text(Message::kBlackCount, {std::to_string(results.black.Count())}) << '\n'
        << std::flush;
  }
  // A stopped crawl's list is not the site's: the counts say nothing of it.
  if (crawled && crawled->stop_status) return *crawled->stop_status;
  return results.black.Count() == 0 ? kAllFound : kSomeMissing;
}

}  // namespace

int RunCheck(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, const ProgressSettings& progress) {
  // The command speaks the user's language, the core's messages included.
  SetLanguage(UserLanguage());
  try {
    const CommandLine line = ReadCommandLine(args);
    if (line.help) {
      WriteToOutput(out, Text(Message::kCheckHelp));
      return 0;
    }
    if (line.version) {
      WriteToOutput(out, std::string(kProgram) + " (Tessarin) " TESSARIN_VERSION "\n");
      return 0;
    }
    return Check(line, in, out, err, progress);
  } catch (...) {
    return ReportFailure(kProgram, err, kFailed);
  }
}

}  // namespace tessarin::cli
