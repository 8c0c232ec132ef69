// The lists that the report tests run on and the rows they expect, built
// from readable text.
#ifndef TESSARIN_TESTS_CORE_REPORT_LISTS_H_
#define TESSARIN_TESTS_CORE_REPORT_LISTS_H_

#include <string>
#include <string_view>

#include "tessarin/link_list.h"
#include "tessarin/normalize.h"
#include "tessarin/report.h"
#include "test_text.h"

namespace tessarin::testing {

constexpr LinkList::Index kNoLine = ReportRow::kNoLine;

// Both lists as a run holds them: the site list as loaded, and both
// normalised.
struct Lists {
  Lists(std::u16string_view site_text, std::u16string_view expected_text)
      : loaded_site(site_text), site(site_text), expected(expected_text) {
    NormalizeList(site, [] {});
    NormalizeList(expected, [] {});
  }
  LinkList loaded_site, site, expected;
};

inline ReportRow White(LinkList::Index expected_line, std::string_view entry, LinkList::Index site_line,
                std::string_view site_text, LinkList::Index site_lines, bool partial) {
  ReportRow row;
  row.expected_line = expected_line;
  row.entry = U16(entry);
  row.white = true;
  row.site_line = site_line;
  row.site_text = U16(site_text);
  row.site_lines = site_lines;
  row.partial = partial;
  return row;
}

inline ReportRow Black(LinkList::Index expected_line, std::string_view entry, Hint hint = Hint::kNone,
                LinkList::Index hint_site_line = kNoLine, std::string_view hint_site_text = "") {
  ReportRow row;
  row.expected_line = expected_line;
  row.entry = U16(entry);
  row.hint = hint;
  row.hint_site_line = hint_site_line;
  row.hint_site_text = U16(hint_site_text);
  return row;
}

inline const Lists& Example() {
  static const Lists lists(U16("https://www.Alpha.example/page\r\n"
                               "http://notbeta.example/\r\n"
                               "https://xn--e1afmkfd.xn--p1ai/путь\r\n"
                               "https://epsilon.example/\r\n"),
                           U16("alpha.example\r\nbeta.example\r\nwww.epsilon.example\r\n"
                               "пример.рф\r\n"));
  return lists;
}

}  // namespace tessarin::testing

#endif  // TESSARIN_TESTS_CORE_REPORT_LISTS_H_
