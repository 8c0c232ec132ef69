// ParseUrl against whatwg-url, the URL Standard's reference implementation,
// run once by Node (whatwg_url_oracle.js) over every input of the
// web-platform-tests corpus against a few http and https bases. Where the
// reference gives an http or https URL, ours must give the same href; where
// it fails or gives another scheme, ours must give nothing crawlable.
//
// The oracle is required: the test fails when Node or whatwg-url is missing.
// Configure with -DTESSARIN_URL_ORACLE=OFF to build without it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tessarin/web/url.h"
#include "temp_folder.h"
#include "test_text.h"

namespace tessarin::web {
namespace {

const std::vector<std::string> kBases = {
    "http://example.org/foo/bar", "https://a.example/b/c?d#e", "http://[::1]:8080/x/",
    "https://user:pw@sub.example:8443/dir/"};

// Hosts that UTS #46 processing finds hard, beside the corpus: hyphens
// where a DNS label may not have them, right-to-left labels, joiners, empty
// labels, characters that map to nothing or to a dot, punycode in any case.
const std::vector<std::u16string> kIdnaInputs = {
    u"//-пример.test/", u"http://пример-.test/", u"http://пр--имер.test/",
    u"http://\u05D0a.test/", u"http://a\u200Db.test/", u"http://пример..test/",
    u"http://пример.test./", u"http://\u00AD.test/", u"http://ß.test/",
    u"http://xn--E1AFMKFD.test/", u"http://a\u2488b.test/", u"http://\u0661.\u06F1/",
    u"http://ПРИМЕР\uFF0Eиспытание/", u"http://xn--zca.test/"};

// Inputs where the platform's UTS #46 (ICU, as the text services open it)
// and the reference's tr46 answer differently, and why. Keyed by input, as
// UTF-8.
const std::map<std::string, std::string> kKnownDifferences = {
    {"//-пример.test/", "ICU reports a leading hyphen; the standard checks no hyphens"},
    {"http://пример-.test/", "ICU reports a trailing hyphen; the standard checks no hyphens"},
    {"http://пр--имер.test/", "ICU reports hyphens in places 3 and 4; the standard checks none"},
    {"http://\u00AD.test/", "the label maps to nothing: ICU reports an empty label, which the "
                            "standard allows (it verifies no DNS lengths)"},
    {"http://\u05D0a.test/", "the text services' ICU conversion checks no bidi rule"},
    {"http://\u0661.\u06F1/", "the text services' ICU conversion checks no bidi rule"},
    {"http://a\u200Db.test/", "the text services' ICU conversion checks no joiner context"},
};

// Writes `strings` as a JSON array, every unit beyond printable ASCII
// escaped (lone surrogates too).
void WriteJsonStrings(const std::filesystem::path& path, const std::vector<std::u16string>& strings) {
  std::ofstream out(path, std::ios::binary);
  out << "[";
  for (std::size_t i = 0; i < strings.size(); ++i) {
    out << (i ? ",\n\"" : "\"");
    for (const char16_t unit : strings[i]) {
      if (unit >= 0x20 && unit < 0x7F && unit != u'"' && unit != u'\\') {
        out << static_cast<char>(unit);
      } else {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
        out << escape;
      }
    }
    out << "\"";
  }
  out << "]";
}

std::string Utf8(const std::u16string& text) { return testing::U8(text); }

// Runs the oracle over `inputs` and the bases; returns its results.
std::vector<std::u16string> OracleResults(const std::filesystem::path& folder,
                                          const std::vector<std::u16string>& inputs) {
  const std::filesystem::path inputs_path = folder / "inputs.json";
  const std::filesystem::path bases = folder / "bases.json";
  const std::filesystem::path results = folder / "results.json";
  WriteJsonStrings(inputs_path, inputs);
  std::vector<std::u16string> base_texts;
  for (const std::string& base : kBases) base_texts.push_back(testing::U16(base));
  WriteJsonStrings(bases, base_texts);
  const std::string command = "NODE_PATH='" TESSARIN_URL_ORACLE_MODULES
                              "' node '" TESSARIN_URL_ORACLE_SCRIPT "' '" +
                              inputs_path.string() + "' '" + bases.string() + "' > '" +
                              results.string() + "'";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << "the oracle did not run: " << command
                       << "\n(./test installs Node and whatwg-url; -DTESSARIN_URL_ORACLE=OFF "
                          "builds without this test)";
  return status == 0 ? testing::ReadJsonStrings(results.string()) : std::vector<std::u16string>{};
}

TEST(UrlOracle, ResolvesAsWhatwgUrl) {
  const testing::TempFolder folder;
  auto inputs = testing::ReadJsonStrings(TESSARIN_URL_INPUTS);
  ASSERT_FALSE(inputs.empty());
  inputs.insert(inputs.end(), kIdnaInputs.begin(), kIdnaInputs.end());
  const auto results = OracleResults(folder.path(), inputs);
  ASSERT_EQ(results.size(), inputs.size() * kBases.size());
  std::size_t compared = 0;
  for (std::size_t b = 0; b < kBases.size(); ++b) {
    const auto base = ParseUrl(testing::U16(kBases[b]));
    ASSERT_TRUE(base.has_value()) << kBases[b];
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const std::string input = Utf8(inputs[i]);
      if (kKnownDifferences.contains(input)) continue;
      const std::string theirs = Utf8(results[b * inputs.size() + i]);
      const auto ours = ParseUrl(inputs[i], &*base);
      const bool theirs_crawlable = theirs.starts_with("http:") || theirs.starts_with("https:");
      if (theirs_crawlable) {
        ++compared;
        EXPECT_TRUE(ours.has_value()) << "input: " << input << "\nbase: " << kBases[b]
                                      << "\ntheirs: " << theirs;
        if (ours) {
          EXPECT_EQ(ours->Href(), theirs) << "input: " << input << "\nbase: " << kBases[b];
        }
      } else {
        EXPECT_FALSE(ours && IsCrawlable(*ours))
            << "input: " << input << "\nbase: " << kBases[b] << "\ntheirs: " << theirs
            << "\nours: " << ours->Href();
      }
    }
  }
  EXPECT_GT(compared, inputs.size());
}

}  // namespace
}  // namespace tessarin::web
