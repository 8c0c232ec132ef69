#include "check_command.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "command_line.h"
#include "tessarin/code_page.h"
#include "tessarin/errors.h"
#include "tessarin/link_list.h"
#include "tessarin/list_file.h"
#include "tessarin/process.h"
#include "tessarin/result_files.h"

namespace tessarin::cli {
namespace {

constexpr std::string_view kProgram = "tessarin-check";
constexpr std::string_view kStandardStream = "-";
// The descriptor of standard output, which "-" names for a result.
constexpr int kStandardOutput = 1;

constexpr std::string_view kHelp =
    R"(Usage: tessarin-check [OPTIONS] SITE_LIST EXPECTED_LIST
Checks which links of EXPECTED_LIST are among the external links of a site,
listed in SITE_LIST.

Both lists are plain text, one link per line. Every line is reduced to its
host ('http://Shop.Example.org/page' becomes 'shop.example.org'). Each entry
of the expected list that occurs within some entry of the site list goes to
the White List, every other one to the Black List, both with "http://" in
front. Either list may be "-" to read it from standard input (not both), or
a pipe such as <(sort list.txt).

Options:
  -w, --white=FILE      save the White List (the entries found) to FILE
  -b, --black=FILE      save the Black List (the entries missing) to FILE;
                          FILE "-" writes the list to standard output, which
                          only one result may do, however it is named ("-",
                          /dev/stdout, /dev/fd/1, /dev/stderr after 2>&1);
                          no two results may name the same file or stream,
                          and none the file of SITE_LIST or EXPECTED_LIST
  -r, --report=FILE     save the report to FILE ("-": standard output, when
                          neither list goes there): one row for each
                          expected entry, in the order of EXPECTED_LIST, with
                          its list, the first site line holding it and how
                          many do, whether it only occurs inside a longer
                          name, and for a missing one a hint (space, cut,
                          www, idn, same-site) with the site line it points
                          to
      --report-format=FORMAT
                        the report's form: csv (the default; UTF-8 with a
                          byte-order mark, CR LF line ends; a text that
                          begins with = + - @, a tab or a CR, as a formula
                          does, gets an apostrophe in front) or jsonl (one
                          JSON object a line)
      --csv-separator=CHAR
                        separate the CSV report's fields with CHAR, one
                          ASCII character (default ','; ';' for a
                          spreadsheet that splits at semicolons)
  -e, --encoding=NAME   code page of list files without a byte-order mark and
                          of the saved lists: windows-1251, KOI8-R, UTF-8, ...
                          (default: TESSARIN_ENCODING, else the locale's
                          character set, UTF-8 in the C locale; under UTF-8,
                          a list that is not UTF-8 as a whole is read in the
                          Windows code page of the locale's language or, for
                          Cyrillic, in KOI8-R or IBM866 where these give
                          lower-case letters, and a few bytes that are not
                          UTF-8 in a UTF-8 list as U+FFFD; a line on
                          standard error says which)
  -j, --threads=N       normalise and search on N threads (default: one for
                          each core; 1 runs on one); the results are the
                          same whatever N is
  -q, --quiet           print neither the counts nor a progress bar
  -h, --help            print this help and exit
      --version         print the version and exit

Environment:
  TESSARIN_ENCODING     the code page, as --encoding names it; --encoding wins

Result files are checked before the lists are read (a name too long for the
file system fails then), and a closed standard output too. Results for
standard output and other streams are written first; the result files are
replaced only once these are written and all new files are complete. On an
error no result file changes. /dev/stdout, /dev/fd/N and other paths naming
an open descriptor are written through it, as a shell redirect does. A list
that the code page cannot represent exactly is saved as UTF-8 with a
byte-order mark; in UTF-16 (UTF-16LE, UTF-16BE), with its byte-order mark.
Only the first 4096 characters (UTF-16 code units) of a line are read; the
rest of a longer line plays no part. Unless --quiet is given, the counts
"White List: N" and "Black List: M" are printed on standard error, and a
progress bar on a terminal during a long run.

Exit status:
  0  every expected entry was found (the Black List is empty)
  1  some expected entries are missing (the Black List is not empty)
  2  an error: bad command line, unreadable list, unwritable result, or
     unknown encoding
)";

// A failure of the command itself, not of the core; what() is the message.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Appends the system's text for errno, when there is one.
std::string WithReason(std::string message) {
  if (errno != 0) {
    message += ": ";
    message += std::strerror(errno);
  }
  return message;
}

// Refuses standard output that cannot be written at all: closed (the
// program marks it bad then).
void RefuseClosedOutput(const std::ostream& out) {
  if (out) return;
  errno = EBADF;
  throw CommandError(WithReason("error writing standard output"));
}

void WriteAll(std::ostream& out, std::string_view bytes) {
  RefuseClosedOutput(out);
  errno = 0;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  if (!out) throw CommandError(WithReason("error writing standard output"));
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
    throw CommandError(WithReason("error reading standard input"));
  } catch (const std::system_error& error) {  // from DescriptorInput
    throw CommandError("error reading standard input: " + error.code().message());
  }
  return bytes;
}

// Returns what the note on a list says after its name: how a code page that
// falls back read it, or nothing where there is nothing to say.
std::string ReadingNote(const ListReading& reading) {
  if (reading.fallback) return " is not UTF-8; read as " + reading.fallback->label();
  if (reading.malformed_bytes == 1) return ": 1 byte is not UTF-8; read as U+FFFD";
  if (reading.malformed_bytes > 1) {
    return ": " + std::to_string(reading.malformed_bytes) + " bytes are not UTF-8; read as U+FFFD";
  }
  return {};
}

// Loads the list at `path` ("-": standard input). Where the code page fell
// back to another, or read bytes that are not UTF-8 as U+FFFD, appends a
// line naming the path as given and what happened to `notes`, which are
// shown with the counts.
LinkList LoadList(const std::string& path, const CodePage& code_page, std::istream& in,
                  std::string& notes) {
  ListReading reading;
  LinkList list;
  if (path == kStandardStream) {
    list = LinkList::FromFileText(DecodeListBytes(ReadAll(in), code_page, &reading));
  } else {
    // Pipes too, as a shell user hands them over: <(sort list.txt), /dev/stdin.
    list.LoadFromFile(PathFromArgument(path), code_page, ListSource::kFileOrPipe, &reading);
  }
  if (const std::string note = ReadingNote(reading); !note.empty()) {
    notes += std::string(kProgram) + ": " + QuotedName(path) + note + "\n";
  }
  return list;
}

// Where a result goes for a --white, --black or --report value: standard
// output for "-", else the file. A closed standard output is refused now,
// before the lists are read.
std::optional<ResultTarget> TargetOf(const std::optional<std::string>& path, std::ostream& out) {
  if (!path) return std::nullopt;
  if (*path == kStandardStream) {
    RefuseClosedOutput(out);
    return ListWriter([&out](std::string_view bytes) { WriteAll(out, bytes); });
  }
  return PathFromArgument(*path);
}

// The report format that --report-format names; CSV when it names none.
ReportFormat ReportFormatOf(const CommandLine& line) {
  if (!line.report_format || *line.report_format == "csv") return ReportFormat::kCsv;
  if (*line.report_format == "jsonl") return ReportFormat::kJsonLines;
  throw UsageError("invalid argument '" + *line.report_format +
                   "' for '--report-format' (valid: 'csv', 'jsonl')");
}

// The CSV report's field separator that --csv-separator names; ',' when it
// names none.
char CsvSeparatorOf(const CommandLine& line) {
  if (!line.csv_separator) return ',';
  const std::string& text = *line.csv_separator;
  if (text.size() != 1 || !IsCsvSeparator(text[0])) {
    throw UsageError("invalid argument '" + text +
                     "' for '--csv-separator' (valid: one ASCII character other than a "
                     "quote, an apostrophe, CR and LF)");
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
    throw UsageError("invalid number of threads '" + text + "' (valid: 1 to " +
                     std::to_string(kMostThreads) + ")");
  }
  return threads;
}

// Reads the command line, rejecting what no run could carry out.
CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  CommandLine line = ParseCommandLine(args);
  if (line.operands.size() > 2) {
    throw UsageError("extra operand " + QuotedName(line.operands[2], '\''));
  }
  ReportFormatOf(line);  // refuses an unknown one now
  CsvSeparatorOf(line);
  ThreadsOf(line);
  return line;
}

// The report target for the command line, if it asks for a report.
std::optional<ReportTarget> ReportTargetOf(const CommandLine& line, std::ostream& out) {
  if (!line.report_path) return std::nullopt;
  return ReportTarget{*TargetOf(line.report_path, out), ReportFormatOf(line),
                      CsvSeparatorOf(line)};
}

// The option that names where a result goes.
std::string OptionOf(ResultKind kind) {
  return kind == ResultKind::kWhite   ? "--white"
         : kind == ResultKind::kBlack ? "--black"
                                      : "--report";
}

// The value of the option that names where a result goes.
const std::optional<std::string>& PathOf(const CommandLine& line, ResultKind kind) {
  return kind == ResultKind::kWhite   ? line.white_path
         : kind == ResultKind::kBlack ? line.black_path
                                      : line.report_path;
}

// Refuses two results on standard output, however named: "-", or a path
// that is written through into standard output's open file (/dev/stdout,
// /dev/fd/1, /proc/self/fd/1, /dev/stderr after 2>&1, ...).
void RefuseSharedStandardOutput(const ResultFiles& files, const CommandLine& line) {
  std::vector<ResultKind> on_output = files.WritingInto(kStandardOutput);
  for (const ResultKind kind : {ResultKind::kWhite, ResultKind::kBlack, ResultKind::kReport}) {
    if (PathOf(line, kind) == kStandardStream) on_output.push_back(kind);
  }
  if (on_output.size() < 2) return;
  const bool report = std::find(on_output.begin(), on_output.end(), ResultKind::kReport) !=
                      on_output.end();
  throw UsageError(report ? "only one of --white, --black and --report may write to standard output"
                          : "only one of --white and --black may write to standard output");
}

// Refuses result targets that would replace the same file or write into
// the same one, and a result that would replace a list (which "-" and pipes
// are not).
void RefuseSameFiles(const ResultFiles& files, const CommandLine& line,
                     const std::string& site_path, const std::string& expected_path) {
  if (const auto same = files.SameFile()) {
    throw UsageError(OptionOf(same->first) + " and " + OptionOf(same->second) +
                     " name the same file " + QuotedName(*PathOf(line, same->first), '\''));
  }
  const struct {
    const std::string& path;
    const char* name;
  } lists[] = {{site_path, "the site list"}, {expected_path, "the expected list"}};
  for (const auto& list : lists) {
    if (list.path == kStandardStream) continue;
    if (const auto kind = files.Replacing(PathFromArgument(list.path))) {
      throw UsageError(OptionOf(*kind) + " and " + list.name + " name the same file " +
                       QuotedName(list.path, '\''));
    }
  }
}

int Check(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err,
          const ProgressSettings& progress_settings) {
  // A missing operand is an empty path, as an empty field is in the window.
  const std::string site_path = line.operands.size() > 0 ? line.operands[0] : std::string();
  const std::string expected_path = line.operands.size() > 1 ? line.operands[1] : std::string();
  if (site_path.empty() || expected_path.empty() || site_path == expected_path) {
    throw CommandError(std::string(NoListFilesMessage()));
  }

  const CodePage code_page =
      line.encoding ? CodePage(*line.encoding) : CodePage::FromEnvironment();
  // The result files are prepared first: one that cannot be written fails
  // now, before a long run, and none is replaced unless all can be.
  ResultFiles result_files(TargetOf(line.white_path, out), TargetOf(line.black_path, out),
                           ReportTargetOf(line, out));
  RefuseSharedStandardOutput(result_files, line);
  RefuseSameFiles(result_files, line, site_path, expected_path);

  ProgressSettings shown = progress_settings;
  shown.enabled = shown.enabled && !line.quiet;
  ProgressBar progress(err, shown);
  std::string notes;  // shown only once the run has succeeded, before the counts
  LinkList site = LoadList(site_path, code_page, in, notes);
  LinkList expected = LoadList(expected_path, code_page, in, notes);
  const RunOptions options{.report = line.report_path ? RunReport::kRows : RunReport::kNone,
                           .threads = ThreadsOf(line)};
  const ResultLists results = ProcessLists(site, expected, progress, options);
  progress.Refresh();  // the full bar, last
  progress.Clear();

  result_files.Save(results, code_page);
  if (!line.quiet) {
    err << notes << "White List: " << results.white.Count()
        << "\nBlack List: " << results.black.Count() << '\n'
        << std::flush;
  }
  return results.black.Count() == 0 ? kAllFound : kSomeMissing;
}

}  // namespace

int RunCheck(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, const ProgressSettings& progress) {
  try {
    const CommandLine line = ReadCommandLine(args);
    if (line.help) {
      WriteAll(out, kHelp);
      return 0;
    }
    if (line.version) {
      WriteAll(out, std::string(kProgram) + " (Tessarin) " TESSARIN_VERSION "\n");
      return 0;
    }
    return Check(line, in, out, err, progress);
  } catch (const UsageError& e) {
    err << kProgram << ": " << e.what() << "\nTry '" << kProgram
        << " --help' for more information.\n";
  } catch (const std::exception& e) {
    // The core's errors and our own carry finished messages.
    err << kProgram << ": " << ErrorMessage(e) << '\n';
  }
  err.flush();
  return kFailed;
}

}  // namespace tessarin::cli
