#include "ErrorReport.h"

#include <exception>

#include "tessarin/errors.h"

namespace tessarin::window {

std::u16string ErrorReportText(std::u16string_view message) {
  std::u16string text(message);
  if (!text.empty() && text.back() > u'.') text += u'.';
  return text;
}

void RunReportingErrors(const std::function<void()>& handler, const ErrorReporter& report) {
  try {
    handler();
  } catch (const std::exception& error) {
    report(tessarin::ErrorMessage(error));
  }
}

tessarin::CodePage ListCodePage(const ErrorReporter& report) {
  try {
    return tessarin::CodePage::FromEnvironment();
  } catch (const tessarin::EncodingError& error) {
    report(error.what());
    return tessarin::CodePage::FromLocale();
  }
}

}  // namespace tessarin::window
