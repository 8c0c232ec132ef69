/*
 * Parses arguments against a table of option specs, calling back for each option and collecting
 * the rest as operands. Parse walks the arguments with next_; ParseLong and ParseShortGroup move
 * the same index on when a value is the following argument, so it is not read again as an option
 * or operand. Callbacks run during the walk, so options before a faulty one have already been
 * applied when UsageError is thrown.
 */
#include "options.h"

#include <string_view>

#include "tessarin/errors.h"
#include "tessarin/messages.h"

namespace tessarin::cmdline {
namespace {

// Good for one Parse call, since next_ is not reset and the operands are moved out. It only refers
// to the arguments, specs and callback, which must outlive it.
class Parser {
 public:
  Parser(std::span<const std::string> args, std::span<const OptionSpec> options,
         const OptionApplier& apply)
      : args_(args), options_(options), apply_(apply) {}

  std::vector<std::string> Parse() {
    bool options_ended = false;
    while (next_ < args_.size()) {
      const std::string& arg = args_[next_++];
      // The size test makes "-" and an empty argument operands, and keeps arg[1] below within the
      // text.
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
    // Among the crawl's options, "max-p" finds --max-pages, while "max" also fits --max-links and
    // is ambiguous.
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
    // In "--=x" the name is empty, which would be a prefix of every long name, so it is refused
    // before the search.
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
      // "--name=" passes an empty value; the next argument is not used.
      apply_(spec, std::string(body.substr(equals + 1)));
    } else {
      if (next_ == args_.size()) throw UsageError(Text(Message::kOptionNeedsArgument, {shown}));
      // Taken as it stands, even if it begins with '-'.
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
      // In "-qwFILE", `w` is at index 1, so its value starts at index 2. The return below keeps
      // the value's letters from being read as flags.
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

}  // namespace tessarin::cmdline
