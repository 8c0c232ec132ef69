// The report of a run: one row for every expected line with a non-empty
// entry, giving the evidence for the list the entry went to, and for a
// missing entry a hint at why it may be missing.
//
//   tessarin::LinkList loaded_site = site;       // the site list as loaded
//   tessarin::NormalizeList(site, ...);           // both lists normalised
//   tessarin::NormalizeList(expected, ...);
//   const tessarin::ReportRows rows = tessarin::MakeReport(loaded_site, site, expected);
//   const std::string csv = tessarin::EncodeReport(rows, tessarin::ReportFormat::kCsv);
//
// ProcessLists (process.h) makes the rows in the same search that sorts the
// entries, when asked to.
#ifndef TESSARIN_REPORT_H_
#define TESSARIN_REPORT_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarin/big_buffer.h"
#include "tessarin/link_list.h"
#include "tessarin/table_file.h"

namespace tessarin {

// Why a missing entry may be missing after all. MakeReport tries them in this
// order and gives the first that applies.
enum class Hint {
  kNone,
  kSpace,     // without its leading and trailing white space it occurs in a site line
  kCut,       // it occurs in a site line longer than LinkList::kMaxLineRead units,
              // read whole (as normalising would leave it then), past what is read
  kWww,       // it starts with "www." and the rest occurs as a whole host name in a
              // site line (as the core's FindOccurrences finds one): not after a "."
  kIdn,       // its other IDNA form occurs in a site line: ToASCII of a Unicode
              // name, ToUnicode of an "xn--" one, where that is a valid host name
              // (UTS #46 without errors, and no space or other character that no
              // host name holds)
  kSameSite,  // a site line's host (the normalised line) has the same registrable
              // domain, by the public suffix list: both without a port, compared
              // in their ASCII form, label by label (a Unicode label as its
              // ToASCII form)
};

// Returns the name the report gives `hint`: "", "space", "cut", "www", "idn"
// or "same-site".
[[nodiscard]] std::string_view HintName(Hint hint);

// One row of the report. Lines are numbered from 0, as in LinkList; a
// number that does not apply is kNoLine.
struct ReportRow {
  static constexpr LinkList::Index kNoLine = -1;

  LinkList::Index expected_line = kNoLine;
  std::u16string entry;  // as the White or Black List holds it, after "http://"
  bool white = false;    // in the White List, else in the Black List
  // White: the first site line that contains the entry, and that line as
  // loaded, whole (before normalising, and not cut to LinkList::kMaxLineRead).
  LinkList::Index site_line = kNoLine;
  std::u16string site_text;
  LinkList::Index site_lines = 0;  // how many site lines contain the entry
  bool partial = false;            // white, with no occurrence bounded
  // Black: the first hint that applies, and the first site line it points
  // to, as loaded, whole.
  Hint hint = Hint::kNone;
  LinkList::Index hint_site_line = kNoLine;
  std::u16string hint_site_text;

  friend bool operator==(const ReportRow&, const ReportRow&) = default;
};

// The rows of a report, in big storage (see big_buffer.h).
using ReportRows = BigVector<ReportRow>;

// Returns the report rows, in the order of the expected lines. `site` and
// `expected` are the normalised lists, `loaded_site` the site list as loaded,
// line for line. The rows put each entry in the list ClassifyLinks puts it
// in, and a white entry's site_line is always a line FindExpected finds it
// in. `idle` and `threads` as for FindExpected: `idle`, when set, is called
// now and then on the calling thread, and up to `threads` threads (0: one per
// core) do the work.
[[nodiscard]] ReportRows MakeReport(const LinkList& loaded_site, const LinkList& site,
                                    const LinkList& expected,
                                    const std::function<void()>& idle = {},
                                    unsigned threads = 1);

// MakeReport in two halves, as ExpectedFinder is for FindExpected: the
// search for the entries and their hints' forms is prepared for the
// normalised `expected` (which must not change until Make) while the site
// list is still being normalised.
class ReportMaker {
 public:
  ReportMaker(const LinkList& expected, LinkList::Index site_lines);
  ~ReportMaker();
  ReportMaker(const ReportMaker&) = delete;
  ReportMaker& operator=(const ReportMaker&) = delete;

  // Returns what MakeReport(loaded_site, site, expected, idle, threads)
  // returns. Call it once.
  [[nodiscard]] ReportRows Make(const LinkList& loaded_site, const LinkList& site,
                                const std::function<void()>& idle = {}, unsigned threads = 1);

 private:
  struct Prepared;
  std::unique_ptr<Prepared> prepared_;
};

// The forms of a report file: those of every table Tessarin saves
// (table_file.h). No number or word of the report begins as a formula does;
// an entry such as "-a.example" may, and is written in CSV after the
// apostrophe; "partial" is a truth value.
using ReportFormat = TableFormat;

// The first occurrence of a site line's link, as the site_page, site_rel
// and site_anchor columns show it.
struct SiteLinkCells {
  std::string_view page;       // UTF-8, the page's URL
  std::u16string_view rel;     // rel's tokens, lower case, joined by spaces
  std::u16string_view anchor;  // the link's text
};

// What the crawl that made the site list saw of its lines (web::SiteLinks,
// web/site_links.h, is one), numbered from 0 as in LinkList.
class SiteLinesSeen {
 public:
  // The first occurrence of line `line`'s link, or nothing when none is
  // known (or `line` is out of range).
  [[nodiscard]] virtual std::optional<SiteLinkCells> FirstCells(LinkList::Index line) const = 0;
  // Whether some occurrence of line `line`'s link is not nofollow. False
  // when none is known.
  [[nodiscard]] virtual bool Followed(LinkList::Index line) const = 0;

 protected:
  SiteLinesSeen() = default;
  SiteLinesSeen(const SiteLinesSeen&) = default;
  SiteLinesSeen& operator=(const SiteLinesSeen&) = default;
  ~SiteLinesSeen() = default;
};

// What the crawl saw of the site list, for the four site_* columns of a
// white row:
//   site_page, site_rel, site_anchor: those of the first occurrence of the
//     link of the row's site_line (SiteLinesSeen::FirstCells);
//   site_nofollow_only: whether every occurrence in every site line that
//     contains the entry is nofollow, that is whether the entry occurs in no
//     site line that was followed (SiteLinesSeen::Followed), found as
//     FindExpected finds it.
struct ReportSiteLinks {
  // Finds site_nofollow_only for each of `rows`, made with the normalised
  // site list `site` of which `links` tells. `links` must outlive this.
  ReportSiteLinks(const SiteLinesSeen& links, const LinkList& site, const ReportRows& rows);

  const SiteLinesSeen& links;
  std::vector<bool> nofollow_only;  // by row
};

// Returns the bytes of the report file for `rows`. The columns are, in this
// order: expected_line, entry, list ("white" or "black"), site_line,
// site_text, site_lines, partial ("yes" or "no" in CSV), hint, hint_site_line,
// hint_site_text; line numbers from 1, and an empty field (CSV) or null
// (JSON) for a number that does not apply. With `site_links` (the site list
// came from a crawl, or with its links table), site_page, site_rel,
// site_anchor and site_nofollow_only (a truth value) follow, empty (null) for
// a black row and for a white one whose site line no occurrence is known
// of; without, the report is the ten columns alone. Text is written as
// UTF-8; a lone surrogate, which UTF-8 cannot hold, becomes U+FFFD in both
// forms. CSV fields are separated by `csv_separator`, which must pass
// IsCsvSeparator (else std::invalid_argument is thrown).
[[nodiscard]] std::string EncodeReport(const ReportRows& rows, ReportFormat format,
                                       char csv_separator = ',',
                                       const ReportSiteLinks* site_links = nullptr);

}  // namespace tessarin

#endif  // TESSARIN_REPORT_H_
