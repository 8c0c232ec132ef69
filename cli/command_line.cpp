#include "command_line.h"

#include <iterator>
#include <string_view>

#include "tessarin/messages.h"

namespace tessarin::cli {
namespace {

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

class Parser {
 public:
  Parser(std::span<const std::string> args, std::span<const OptionSpec> options,
         const OptionApplier& apply)
      : args_(args), options_(options), apply_(apply) {}

  std::vector<std::string> Parse() {
    bool options_ended = false;
    while (next_ < args_.size()) {
      const std::string& arg = args_[next_++];
      if (options_ended || arg.size() < 2 || arg[0] != '-') {
        operands_.push_back(arg);
      } else if (arg == "--") {
        options_ended = true;
      } else if (arg[1] == '-') {
        ParseLong(std::string_view(arg).substr(2));
      } else {
        ParseShortGroup(std::string_view(arg).substr(1));
      }
    }
    return std::move(operands_);
  }

 private:
  const OptionSpec* FindShort(char name) const {
    for (const OptionSpec& spec : options_) {
      if (name != '\0' && spec.short_name == name) return &spec;
    }
    return nullptr;
  }

  // An exact name wins; otherwise a prefix of exactly one long name.
  const OptionSpec& FindLong(std::string_view name) const {
    const OptionSpec* match = nullptr;
    int prefix_matches = 0;
    for (const OptionSpec& spec : options_) {
      if (spec.long_name == name) return spec;
      if (spec.long_name.starts_with(name)) {
        match = &spec;
        ++prefix_matches;
      }
    }
    const std::string shown = "--" + std::string(name);
    if (prefix_matches == 0) throw UsageError(Text(Message::kUnrecognizedOption, {shown}));
    if (prefix_matches > 1) throw UsageError(Text(Message::kAmbiguousOption, {shown}));
    return *match;
  }

  void ParseLong(std::string_view body) {
    const std::size_t equals = body.find('=');
    if (equals == 0) {
      throw UsageError(Text(Message::kUnrecognizedOption, {"--" + std::string(body)}));
    }
    const OptionSpec& spec = FindLong(body.substr(0, equals));
    const std::string shown = "--" + std::string(spec.long_name);
    if (!spec.takes_value) {
      if (equals != std::string_view::npos) {
        throw UsageError(Text(Message::kOptionTakesNoArgument, {shown}));
      }
      apply_(spec, {});
    } else if (equals != std::string_view::npos) {
      apply_(spec, std::string(body.substr(equals + 1)));
    } else {
      if (next_ == args_.size()) throw UsageError(Text(Message::kOptionNeedsArgument, {shown}));
      apply_(spec, args_[next_++]);
    }
  }

  // "-qwFILE": flags one after another; an option with a value takes the rest
  // of the group, or the next argument when nothing is left.
  void ParseShortGroup(std::string_view group) {
    for (std::size_t i = 0; i < group.size(); ++i) {
      const OptionSpec* spec = FindShort(group[i]);
      if (spec == nullptr) {
        throw UsageError(Text(Message::kInvalidShortOption, {group.substr(i, 1)}));
      }
      if (!spec->takes_value) {
        apply_(*spec, {});
        continue;
      }
      if (i + 1 < group.size()) {
        apply_(*spec, std::string(group.substr(i + 1)));
      } else if (next_ < args_.size()) {
        apply_(*spec, args_[next_++]);
      } else {
        throw UsageError(Text(Message::kShortOptionNeedsArgument, {group.substr(i, 1)}));
      }
      return;
    }
  }

  std::span<const std::string> args_;
  std::span<const OptionSpec> options_;
  const OptionApplier& apply_;
  std::size_t next_ = 0;
  std::vector<std::string> operands_;
};

}  // namespace

std::vector<std::string> ParseOptions(std::span<const std::string> args,
                                      std::span<const OptionSpec> options,
                                      const OptionApplier& apply) {
  return Parser(args, options, apply).Parse();
}

CommandLine ParseCommandLine(std::span<const std::string> args) {
  CommandLine line;
  std::vector<OptionSpec> options(std::begin(kOwnOptions), std::end(kOwnOptions));
  // -j is --threads here: --jobs has no short name.
  AppendCrawlOptions(options, '\0');
  line.operands = ParseOptions(args, options, [&](const OptionSpec& spec, std::string value) {
    if (line.crawling.Apply(spec, value)) return;
    Apply(static_cast<Id>(spec.id), std::move(value), line);
  });
  line.crawling.Finish();
  return line;
}

}  // namespace tessarin::cli
