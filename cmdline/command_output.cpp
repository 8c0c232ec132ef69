#include "command_output.h"

#include <exception>
#include <optional>

#include "crawl_options.h"
#include "tessarin/errors.h"
#include "tessarin/result_files.h"
#include "tessarin/version.h"

namespace tessarin::cmdline {

std::string VersionText(std::string_view program) {
  return std::string(program) + " (Tessarin) " TESSARIN_VERSION "\n";
}

int Answer(std::string_view program, std::string_view text, std::ostream& out, std::ostream& err,
           Language language, int failed) {
  const std::optional<std::string> failure = OutputFailure(out, text, language);
  if (!failure) return 0;
  err << program << ": " << *failure << '\n' << std::flush;
  return failed;
}

int ReportFailure(std::string_view program, std::ostream& err, int failed) {
  try {
    throw;
  } catch (const CrawlStoppedError& e) {
    err << program << ": " << e.what() << '\n' << std::flush;
    return e.exit_status();
  } catch (const UsageError& e) {
    err << UsageErrorText(CurrentLanguage(), program, e.what());
  } catch (const std::exception& e) {
    err << program << ": " << ErrorMessage(e) << '\n';
  }
  err.flush();
  return failed;
}

}  // namespace tessarin::cmdline
