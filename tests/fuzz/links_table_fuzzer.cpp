// SiteLinks::FromLinksTable on any bytes, and on tables written the way
// tessarin-collect writes its --links table, in both forms: what is read
// back is what was written (an apostrophe before a formula's first
// character, which the CSV form adds and takes away again, aside).
//
// Input: a first byte that picks the form of the raw read's site list,
// then rows of four parts (link line, page, rel, anchor), each taken as
// Latin-1 up to a NUL byte; the whole input is also read as a table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "tessarin/link_list.h"
#include "tessarin/table_file.h"
#include "tessarin/web/site_links.h"

namespace tessarin::fuzz {
namespace {

constexpr std::string_view kColumns[] = {"page", "link", "site_line", "rel", "anchor", "nofollow"};
constexpr std::size_t kMostRows = 64;
constexpr std::size_t kSiteLines = 4;

std::u16string Latin1(std::string_view bytes) {
  return std::u16string(bytes.begin(), bytes.end());
}

// Takes the bytes up to the next NUL (or the end).
std::string_view Part(FuzzInput& input) {
  const std::string_view rest = input.Rest();
  const std::size_t end = rest.find('\0');
  const std::string_view part = rest.substr(0, end);
  // Put back what follows the NUL: the reader has no other way to peek.
  input = FuzzInput(reinterpret_cast<const std::uint8_t*>(rest.data()) + part.size() +
                        (end == std::string_view::npos ? 0 : 1),
                    rest.size() - part.size() - (end == std::string_view::npos ? 0 : 1));
  return part;
}

// What the CSV form reads back of `text`: without the apostrophe written
// before a formula's first character.
std::u16string CsvReadBack(std::u16string text) {
  const auto formula = [](char16_t c) {
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
  };
  if (text.size() >= 2 && text[0] == u'\'' && formula(text[1])) text.erase(0, 1);
  return text;
}

struct Row {
  LinkList::Index line;
  std::string page;
  std::u16string rel;
  std::u16string anchor;
  bool nofollow;
};

void CheckRoundTrip(const LinkList& site, const std::vector<Row>& rows, ReportFormat format) {
  std::string table = TableStart(format, kColumns);
  for (const Row& row : rows) {
    const std::u16string link(site.View(row.line));
    const TableCell cells[] = {Utf8Text{row.page},   std::u16string_view(link),
                               std::int64_t{row.line + 1}, std::u16string_view(row.rel),
                               std::u16string_view(row.anchor), row.nofollow};
    AppendTableRow(table, format, kColumns, cells);
  }
  const web::SiteLinks read = web::SiteLinks::FromLinksTable(table, site);
  web::SiteLinks written;
  for (const Row& row : rows) {
    const bool csv = format == ReportFormat::kCsv;
    written.Add(row.line, {row.page, csv ? CsvReadBack(row.rel) : row.rel,
                           csv ? CsvReadBack(row.anchor) : row.anchor, row.nofollow});
  }
  for (LinkList::Index line = 0; line < static_cast<LinkList::Index>(kSiteLines); ++line) {
    const web::SiteLinkSeen* got = read.First(line);
    const web::SiteLinkSeen* want = written.First(line);
    FUZZ_CHECK((got == nullptr) == (want == nullptr));
    if (got != nullptr) {
      FUZZ_CHECK(got->page == want->page);
      FUZZ_CHECK(got->rel == want->rel);
      FUZZ_CHECK(got->anchor == want->anchor);
      FUZZ_CHECK(got->nofollow == want->nofollow);
    }
    FUZZ_CHECK(read.Followed(line) == written.Followed(line));
  }
}

}  // namespace
}  // namespace tessarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  LinkList site;
  for (const char16_t* line : {u"https://a.example/", u"http://b.example/x?y=\"1\"", u"=c.example",
                               u"https://d.example/,;"}) {
    site.Add(line);
  }
  try {
    (void)web::SiteLinks::FromLinksTable(whole, site);
  } catch (const web::LinksTableError&) {
  }

  fuzz::FuzzInput input(data, size);
  std::vector<fuzz::Row> rows;
  while (!input.empty() && rows.size() < fuzz::kMostRows) {
    const std::uint8_t pick = input.Byte();
    // Pages are URLs: printable ASCII, never empty.
    std::string page = "http://s.test/";
    for (const char c : fuzz::Part(input)) {
      if (c > ' ' && c < 0x7F) page += c;
    }
    const std::u16string rel = fuzz::Latin1(fuzz::Part(input));
    const std::u16string anchor = fuzz::Latin1(fuzz::Part(input));
    rows.push_back({static_cast<LinkList::Index>(pick % fuzz::kSiteLines), page, rel, anchor,
                    (pick & 0x80) != 0});
  }
  fuzz::CheckRoundTrip(site, rows, ReportFormat::kCsv);
  fuzz::CheckRoundTrip(site, rows, ReportFormat::kJsonLines);
  return 0;
}
