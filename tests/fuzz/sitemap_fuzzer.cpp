// ParseSitemap on any bytes, within its limits; and the round trip of
// addresses the input gives: written into a <urlset> (escaped, or in CDATA
// sections), they come back as they were, white space trimmed.
//
// Input: a sitemap file. Its lines are also the addresses of the round
// trip, the first 16 of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "tessarin/web/sitemap.h"

namespace tessarin::fuzz {
namespace {

constexpr std::string_view kXmlBlanks = " \t\r\n";

std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kXmlBlanks);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kXmlBlanks) + 1 - start);
}

std::string Escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '&') {
      escaped += "&amp;";
    } else if (c == '<') {
      escaped += "&#60;";
    } else if (c == '>') {
      escaped += "&gt;";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

void CheckParse(std::string_view xml) {
  const web::Sitemap sitemap = web::ParseSitemap(xml);
  FUZZ_CHECK(sitemap.locs.size() <= web::kMaxSitemapLocs);
  for (const std::string& loc : sitemap.locs) {
    FUZZ_CHECK(!loc.empty() && loc.size() <= web::kMaxSitemapLocBytes);
    FUZZ_CHECK(Trimmed(loc) == loc);
  }
}

void CheckRoundTrip(std::string_view input) {
  std::string xml =
      "<?xml version=\"1.0\"?>\n<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
  std::vector<std::string> expected;
  for (std::size_t start = 0, count = 0; start < input.size() && count < 16; ++count) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    const std::string_view address = input.substr(start, end - start);
    start = end + 1;
    const bool cdata = count % 2 == 1 && address.find("]]>") == std::string_view::npos;
    xml += "<url><loc>" + (cdata ? "<![CDATA[" + std::string(address) + "]]>" : Escaped(address)) +
           "</loc></url>\n";
    const std::string_view trimmed = Trimmed(address);
    // A loc may carry as many blanks around it as it holds octets.
    if (!trimmed.empty() && trimmed.size() <= web::kMaxSitemapLocBytes &&
        address.size() <= 2 * web::kMaxSitemapLocBytes) {
      expected.emplace_back(trimmed);
    }
  }
  xml += "</urlset>\n";
  FUZZ_CHECK(web::ParseSitemap(xml).locs == expected);
}

}  // namespace
}  // namespace tessarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  tessarin::fuzz::CheckParse(input);
  tessarin::fuzz::CheckRoundTrip(input);
  return 0;
}
