#include "RunInput.h"

#include <utility>

#include "Texts.h"
#include "tessarin/messages.h"

namespace tessarin::window {

RunInput ReadRunInput(const std::filesystem::path& site, const std::filesystem::path& expected,
                      const tessarin::CodePage& code_page) {
  RunInput input;
  input.site.LoadFromFile(site, code_page, tessarin::ListSource::kRegularFile,
                          &input.site_reading, &input.site_bytes);
  input.expected.LoadFromFile(expected, code_page, tessarin::ListSource::kRegularFile,
                              &input.expected_reading);
  return input;
}

std::u16string RunDoneMessage(const RunInput& input, std::u16string_view site_name,
                              std::u16string_view expected_name) {
  std::u16string message = texts::kRunDone;
  const std::pair<const tessarin::ListReading&, std::u16string_view> lists[] = {
      {input.site_reading, site_name}, {input.expected_reading, expected_name}};
  const auto page_name = [](const tessarin::CodePage& page) {
    return std::u16string(page.label().begin(), page.label().end());
  };
  for (const auto& [reading, name] : lists) {
    if (reading.fallback) {
      message += u'\n' + tessarin::FillMarkers(texts::kReadInCodePage,
                                               {name, page_name(*reading.fallback)});
    } else if (reading.malformed_bytes > 0) {
      const auto bytes = static_cast<tessarin::LinkList::Index>(reading.malformed_bytes);
      message += u'\n' + tessarin::FillMarkers(texts::kReadWithReplacements,
                                               {name, tessarin::DecimalText(bytes)});
    } else if (reading.utf8_instead_of) {
      message += u'\n' + tessarin::FillMarkers(texts::kReadAsUtf8,
                                               {name, page_name(*reading.utf8_instead_of)});
    }
  }
  return message;
}

}  // namespace tessarin::window
