// The report's rows where they rest on the platform's text services, on both
// platforms. The rows compared with the reference model, which asks ICU and
// libpsl, are in linux_report_test.cpp.
#include "tessarin/report.h"

#include <gtest/gtest.h>

#include <string>

#include "report_lists.h"
#include "test_text.h"

namespace tessarin {
namespace {

using testing::Lists;
using testing::U16;

// The hints and the boundaries of names that ask the platform: its IDNA
// conversion, its character classes and its public suffix list. Windows has
// no public suffix list, so no same-site hint, and takes no character beyond
// the BMP for a letter.
TEST(MakeReportTest, HintsAndBoundariesFollowThePlatformsServices) {
  const struct {
    const char* site;
    const char* entry;
    bool white;
    bool partial;          // of a white row
    Hint hint;             // of a black row, on Linux
    Hint windows_hint;
    bool windows_partial;
  } cases[] = {
      {"http://пример.рф/", "xn--e1afmkfd.xn--p1ai", false, false, Hint::kIdn, Hint::kIdn, false},
      {"https://xn--e1afmkfd.xn--p1ai/", "Пример.рф", false, false, Hint::kIdn, Hint::kIdn, false},
      {"жalpha.example", "alpha.example", true, true, Hint::kNone, Hint::kNone, true},
      {"٣alpha.example", "alpha.example", true, true, Hint::kNone, Hint::kNone, true},
      {"𝐚alpha.example", "alpha.example", true, true, Hint::kNone, Hint::kNone, false},
      {"😀alpha.example", "alpha.example", true, false, Hint::kNone, Hint::kNone, false},
      {"blog.alpha.example", "shop.alpha.example", false, false, Hint::kSameSite, Hint::kNone,
       false},
      {"b.co.uk", "a.co.uk", false, false, Hint::kNone, Hint::kNone, false},
      // Combining marks and joiners belong to a name.
      {"mu\u0308nchen.example", "nchen.example", true, true, Hint::kNone, Hint::kNone, true},
      {"\u20DDalpha.example", "alpha.example", true, true, Hint::kNone, Hint::kNone, true},
      {"\u093Falpha.example", "alpha.example", true, true, Hint::kNone, Hint::kNone, true},
      {"\u200Dalpha.example", "alpha.example", true, true, Hint::kNone, Hint::kNone, true},
      {"\u00B4alpha.example", "alpha.example", true, false, Hint::kNone, Hint::kNone, false},
      // The other form must be a valid host name: U+00A0 becomes a space.
      {"login page.example/", "login\u00A0page.example", false, false, Hint::kNone,
       Hint::kNone, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " | " + c.entry);
    const Lists lists(U16(c.site), U16(c.entry));
    const ReportRows rows = MakeReport(lists.loaded_site, lists.site, lists.expected);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].white, c.white);
    EXPECT_EQ(rows[0].partial, testing::kOnWindows ? c.windows_partial : c.partial);
    EXPECT_EQ(rows[0].hint, testing::kOnWindows ? c.windows_hint : c.hint);
  }
}

}  // namespace
}  // namespace tessarin
