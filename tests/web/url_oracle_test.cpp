// ParseUrl against whatwg-url, the URL Standard's reference implementation,
// run once by Node (whatwg_url_oracle.js) over every input of the
// web-platform-tests corpus against a few http and https bases. Where the
// reference gives an http or https URL, ours must give the same href; where
// it fails or gives another scheme, ours must give nothing crawlable.
//
// The oracle is required: the test fails when Node or whatwg-url is missing.
// Configure with -DTESSARIN_URL_ORACLE=OFF to build without it.
#include <gtest/gtest.h>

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

// Inputs where the platform's UTS #46 and the reference's tr46 answer
// differently, and why. Keyed by input, as UTF-8.
const std::map<std::string, std::string> kKnownDifferences = {
};

std::string Utf8(const std::u16string& text) { return testing::U8(text); }

// Runs the oracle over `inputs_path` and the bases; returns its results.
std::vector<std::u16string> OracleResults(const std::filesystem::path& folder) {
  const std::filesystem::path bases = folder / "bases.json";
  const std::filesystem::path results = folder / "results.json";
  {
    std::ofstream out(bases);
    out << "[";
    for (std::size_t i = 0; i < kBases.size(); ++i) out << (i ? "," : "") << '"' << kBases[i] << '"';
    out << "]";
  }
  const std::string command = "NODE_PATH='" TESSARIN_URL_ORACLE_MODULES "' node '" TESSARIN_URL_ORACLE_SCRIPT
                              "' '" TESSARIN_URL_INPUTS "' '" +
                              bases.string() + "' > '" + results.string() + "'";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << "the oracle did not run: " << command
                       << "\n(./test installs Node and whatwg-url; -DTESSARIN_URL_ORACLE=OFF "
                          "builds without this test)";
  return status == 0 ? testing::ReadJsonStrings(results.string()) : std::vector<std::u16string>{};
}

TEST(UrlOracle, ResolvesAsWhatwgUrl) {
  const testing::TempFolder folder;
  const auto inputs = testing::ReadJsonStrings(TESSARIN_URL_INPUTS);
  ASSERT_FALSE(inputs.empty());
  const auto results = OracleResults(folder.path());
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
