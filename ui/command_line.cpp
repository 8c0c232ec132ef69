#include "command_line.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "Unit1.h"
#include "tessarin/errors.h"
#include "tessarin/messages.h"
#include "tessarin/version.h"

namespace {

using tessarin::Language;
using tessarin::Message;
using tessarin::Text;
using tessarin::UsageError;

constexpr std::string_view kProgram = "tessarin";

// The options that QApplication takes out of the command line itself, with
// one dash or two, and whether each takes a value.
constexpr struct {
  std::string_view name;
  bool takes_value;
} kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},          {"qwindowgeometry", true},    {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},            {"display", true},
    {"geometry", true},        {"style", true},              {"stylesheet", true},
    {"reverse", false},        {"widgetcount", false},
};

// Returns how many arguments the Qt option at args[at] takes up, itself
// included, or 0 where it is none of Qt's.
std::size_t QtOptionLength(std::span<const std::string> args, std::size_t at) {
  std::string_view name = args[at];
  name.remove_prefix(name.starts_with("--") ? 2 : 1);
  const std::size_t equals = name.find('=');
  const auto option = std::find_if(std::begin(kQtOptions), std::end(kQtOptions),
                                   [&](const auto& o) { return o.name == name.substr(0, equals); });
  if (option == std::end(kQtOptions)) return 0;
  const bool value_follows = option->takes_value && equals == std::string_view::npos;
  return value_follows && at + 1 < args.size() ? 2 : 1;
}

struct Parsed {
  std::vector<std::string> list_files;
  bool help = false;
  bool version = false;
};

// Reads the options and list files; throws UsageError, its reason in
// `language`.
Parsed Parse(std::span<const std::string> args, Language language) {
  Parsed parsed;
  bool options_ended = false;
  for (std::size_t at = 0; at < args.size();) {
    const std::string& arg = args[at];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      parsed.list_files.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "-h" || arg == "--help") {
      parsed.help = true;
    } else if (arg == "--version") {
      parsed.version = true;
    } else if (const std::size_t length = QtOptionLength(args, at)) {
      at += length;
      continue;
    } else {
      throw UsageError(Text(language, Message::kUnrecognizedOption, {arg}));
    }
    ++at;
  }
  if (parsed.list_files.size() > 2) {
    throw UsageError(
        Text(language, Message::kExtraOperand, {"'" + parsed.list_files[2] + "'"}));
  }
  return parsed;
}

// Writes `text` to `out`, the program's standard output. Returns whether
// it took all of it; where not, says so on `err`, with the reason, in
// `language`.
bool Printed(std::ostream& out, std::string_view text, std::ostream& err, Language language) {
  errno = 0;
  out << text << std::flush;
  if (out) return true;
  const int error = errno;
  err << kProgram << ": " << Text(language, Message::kErrorWritingOutput);
  if (error != 0) {
    err << ": " << tessarin::SystemErrorReason(language, tessarin::ErrnoError(error));
  }
  err << '\n' << std::flush;
  return false;
}

}  // namespace

WindowArguments ReadWindowArguments(std::span<const std::string> args, std::ostream& out,
                                    std::ostream& err) {
  // The terminal gets the user's language; the window speaks Russian.
  const Language language = tessarin::UserLanguage();
  WindowArguments result;
  try {
    Parsed parsed = Parse(args, language);
    if (parsed.help) {
      result.exit_status = Printed(out, Text(language, Message::kWindowHelp), err, language) ? 0 : 2;
    } else if (parsed.version) {
      const std::string version = std::string(kProgram) + " (Tessarin) " TESSARIN_VERSION "\n";
      result.exit_status = Printed(out, version, err, language) ? 0 : 2;
    } else {
      result.list_files = std::move(parsed.list_files);
    }
  } catch (const UsageError& error) {
    err << tessarin::UsageErrorText(language, kProgram, error.what()) << std::flush;
    result.exit_status = 2;
  }
  return result;
}

void FillPathFields(TForm1& form, std::span<const std::string> list_files) {
  TEdit* const fields[] = {form.Edit1, form.Edit2};
  for (std::size_t i = 0; i < list_files.size() && i < std::size(fields); ++i) {
    fields[i]->setText(QFile::decodeName(QByteArray::fromStdString(list_files[i])));
  }
}
