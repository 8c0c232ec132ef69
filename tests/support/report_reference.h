// The report rows worked out the plain way, straight from their rules: every
// expected entry looked for in every site line in turn, at every position.
// Kept as the oracle that MakeReport must agree with, never used by the
// program.
#ifndef TESSARIN_TESTS_SUPPORT_REPORT_REFERENCE_H_
#define TESSARIN_TESTS_SUPPORT_REPORT_REFERENCE_H_

#include <libpsl.h>
#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessarin/link_list.h"
#include "tessarin/normalize.h"
#include "tessarin/report.h"

namespace tessarin::testing {

// The code point that ends just before unit `at` of `line`, a surrogate pair
// read whole; nothing at the start.
inline std::optional<UChar32> CodePointBefore(std::u16string_view line, std::size_t at) {
  if (at == 0) return std::nullopt;
  if (at >= 2 && U16_IS_TRAIL(line[at - 1]) && U16_IS_LEAD(line[at - 2])) {
    return U16_GET_SUPPLEMENTARY(line[at - 2], line[at - 1]);
  }
  return line[at - 1];
}

// The code point that begins at unit `at` of `line`; nothing at the end.
inline std::optional<UChar32> CodePointAt(std::u16string_view line, std::size_t at) {
  if (at == line.size()) return std::nullopt;
  if (at + 1 < line.size() && U16_IS_LEAD(line[at]) && U16_IS_TRAIL(line[at + 1])) {
    return U16_GET_SUPPLEMENTARY(line[at], line[at + 1]);
  }
  return line[at];
}

// Whether the code point `c`, if there is one, can be part of a host name:
// a letter, a digit, a combining mark, a joiner, "-" or "_".
inline bool InHostName(std::optional<UChar32> c) {
  return c && (*c == '-' || *c == '_' || *c == 0x200C || *c == 0x200D || u_isalnum(*c) ||
               (U_GET_GC_MASK(*c) & U_GC_M_MASK) != 0);
}

// Where `pattern` occurs in the lines of `site` as read (at most 4096 units).
struct ReferenceFinding {
  LinkList::Index first_line = ReportRow::kNoLine;
  LinkList::Index lines = 0;
  LinkList::Index first_bounded_line = ReportRow::kNoLine;
  LinkList::Index first_whole_line = ReportRow::kNoLine;  // bounded, and not after "."
};

inline ReferenceFinding FindEverywhere(const LinkList& site, std::u16string_view pattern) {
  ReferenceFinding finding;
  for (LinkList::Index j = 0; !pattern.empty() && j < site.Count(); ++j) {
    const std::u16string_view line = site.View(j);
    bool contains = false;
    for (std::size_t at = line.find(pattern); at != line.npos; at = line.find(pattern, at + 1)) {
      contains = true;
      const std::optional<UChar32> before = CodePointBefore(line, at);
      const bool bounded =
          !InHostName(before) && !InHostName(CodePointAt(line, at + pattern.size()));
      if (bounded && finding.first_bounded_line == ReportRow::kNoLine) {
        finding.first_bounded_line = j;
      }
      if (bounded && before != UChar32{'.'} && finding.first_whole_line == ReportRow::kNoLine) {
        finding.first_whole_line = j;
      }
    }
    if (!contains) continue;
    if (finding.lines++ == 0) finding.first_line = j;
  }
  return finding;
}

inline std::string Utf8Of(std::u16string_view text) {
  std::string utf8;
  icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())).toUTF8String(utf8);
  return utf8;
}

// `text` converted by UTS #46 (nontransitional), to ASCII or to Unicode;
// nothing where it reports an error, or where the result holds a code point
// that no host name holds: a control, a space, one of "#%/:<>?@[\]^|", DEL.
inline std::optional<std::u16string> ReferenceUts46(std::u16string_view text, bool to_ascii) {
  UErrorCode status = U_ZERO_ERROR;
  UIDNA* idna =
      uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE, &status);
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  char16_t converted[1 << 14];
  const int32_t length = (to_ascii ? uidna_nameToASCII : uidna_nameToUnicode)(
      idna, text.data(), static_cast<int32_t>(text.size()), converted, 1 << 14, &info, &status);
  uidna_close(idna);
  if (U_FAILURE(status) || info.errors != 0) return std::nullopt;
  std::u16string result(converted, static_cast<std::size_t>(length));
  for (const char16_t unit : result) {
    if (unit <= 0x20 || unit == 0x7F || std::u16string_view(u"#%/:<>?@[\\]^|").find(unit) !=
                                            std::u16string_view::npos) {
      return std::nullopt;
    }
  }
  return result;
}

inline bool IsAsciiText(std::u16string_view text) {
  for (const char16_t unit : text) {
    if (unit >= 0x80) return false;
  }
  return true;
}

// The other IDNA form: ToASCII when the entry holds anything but ASCII,
// ToUnicode when one of its labels starts with "xn--"; empty when there is
// none, when the conversion fails (see ReferenceUts46), or when it changes
// nothing.
inline std::u16string ReferenceOtherIdnaForm(std::u16string_view entry) {
  const bool ascii = IsAsciiText(entry);
  bool punycode = false;
  for (std::size_t start = 0;;) {
    const std::size_t dot = entry.find(u'.', start);
    punycode = punycode || entry.substr(start, dot - start).starts_with(u"xn--");
    if (dot == entry.npos) break;
    start = dot + 1;
  }
  if (entry.empty() || (ascii && !punycode)) return {};
  const std::optional<std::u16string> other = ReferenceUts46(entry, !ascii);
  return !other || *other == entry ? std::u16string() : *other;
}

// `host` without a port: what follows its last ":" when that is only digits.
inline std::u16string_view ReferenceWithoutPort(std::u16string_view host) {
  const std::size_t colon = host.rfind(u':');
  if (colon == host.npos) return host;
  for (const char16_t unit : host.substr(colon + 1)) {
    if (unit < u'0' || unit > u'9') return host;
  }
  return host.substr(0, colon);
}

// A name with each label that holds anything but ASCII in its ToASCII form,
// where that converts (see ReferenceUts46) and holds no "."; the other labels
// as they are.
inline std::u16string ReferenceAsciiName(std::u16string_view name) {
  std::u16string ascii;
  for (std::size_t start = 0;;) {
    const std::size_t dot = std::min(name.find(u'.', start), name.size());
    const std::u16string_view label = name.substr(start, dot - start);
    std::optional<std::u16string> converted;
    if (!IsAsciiText(label)) converted = ReferenceUts46(label, true);
    ascii += converted && converted->find(u'.') == std::u16string::npos ? *converted
                                                                       : std::u16string(label);
    if (dot == name.size()) return ascii;
    ascii += u'.';
    start = dot + 1;
  }
}

// The registrable domain of a lower-case name: the tail of the name, from
// its start or after a dot, that the public suffix list gives; nothing for
// none. The list is asked in UTF-8, where every lone surrogate becomes
// U+FFFD; the tail is the name's own text, so names that differ only in
// their lone surrogates have different registrable domains.
inline std::optional<std::u16string_view> ReferenceRegistrableDomain(std::u16string_view host) {
  const std::string utf8 = Utf8Of(host);
  // A pointer into `utf8`.
  const char* domain = psl_registrable_domain(psl_builtin(), utf8.c_str());
  if (domain == nullptr || *domain == '\0') return std::nullopt;
  for (std::size_t start = 0; start < host.size(); ++start) {
    const bool label_start = start == 0 || host[start - 1] == u'.';
    if (label_start && Utf8Of(host.substr(start)) == domain) return host.substr(start);
  }
  return std::nullopt;
}

// The site of a host, as the same-site hint compares them: the registrable
// domain of the host without its port, in its ASCII form.
inline std::optional<std::u16string> ReferenceSite(std::u16string_view host) {
  const std::optional<std::u16string_view> domain =
      ReferenceRegistrableDomain(ReferenceWithoutPort(host));
  if (!domain) return std::nullopt;
  return ReferenceAsciiName(*domain);
}

inline void SetReferenceHint(ReportRow& row, Hint hint, LinkList::Index line,
                             const LinkList& loaded_site) {
  row.hint = hint;
  row.hint_site_line = line;
  row.hint_site_text = loaded_site.WholeView(line);
}

// What the hints of every row look at in the site list, worked out once
// for all the rows: each site line longer than a line that is read, read
// whole and normalised (left whole where that gives nothing), and the
// registrable domain of each site line, the first time it is asked for.
class ReferenceSiteLines {
 public:
  ReferenceSiteLines(const LinkList& loaded_site, const LinkList& site)
      : site_(site), sites_(static_cast<std::size_t>(site.Count())) {
    for (LinkList::Index j = 0; j < loaded_site.Count(); ++j) {
      const std::u16string_view whole = loaded_site.WholeView(j);
      if (whole.size() <= LinkList::kMaxLineRead) continue;
      std::u16string text = NormalizeLink(whole);
      long_lines_.emplace_back(j, text.empty() ? std::u16string(whole) : std::move(text));
    }
  }

  [[nodiscard]] const std::vector<std::pair<LinkList::Index, std::u16string>>& long_lines()
      const {
    return long_lines_;
  }
  // ReferenceSite of site line `j`.
  const std::optional<std::u16string>& SiteOf(LinkList::Index j) {
    auto& site = sites_[static_cast<std::size_t>(j)];
    if (!site) site = ReferenceSite(site_.View(j));
    return *site;
  }

 private:
  const LinkList& site_;
  std::vector<std::pair<LinkList::Index, std::u16string>> long_lines_;
  std::vector<std::optional<std::optional<std::u16string>>> sites_;  // by line, once asked
};

// The hints of a black row, tried in their order.
inline void AddReferenceHint(ReportRow& row, const LinkList& loaded_site, const LinkList& site,
                             ReferenceSiteLines& lines) {
  const std::u16string& entry = row.entry;
  std::u16string_view trimmed = entry;
  while (!trimmed.empty() && u_isUWhiteSpace(trimmed.front())) trimmed.remove_prefix(1);
  while (!trimmed.empty() && u_isUWhiteSpace(trimmed.back())) trimmed.remove_suffix(1);
  if (trimmed != entry) {
    const LinkList::Index line = FindEverywhere(site, trimmed).first_line;
    if (line != ReportRow::kNoLine) return SetReferenceHint(row, Hint::kSpace, line, loaded_site);
  }
  for (const auto& [j, text] : lines.long_lines()) {
    if (text.find(entry) != text.npos) return SetReferenceHint(row, Hint::kCut, j, loaded_site);
  }
  if (entry.starts_with(u"www.")) {
    const LinkList::Index line =
        FindEverywhere(site, std::u16string_view(entry).substr(4)).first_whole_line;
    if (line != ReportRow::kNoLine) return SetReferenceHint(row, Hint::kWww, line, loaded_site);
  }
  if (const std::u16string other = ReferenceOtherIdnaForm(entry); !other.empty()) {
    const LinkList::Index line = FindEverywhere(site, other).first_line;
    if (line != ReportRow::kNoLine) return SetReferenceHint(row, Hint::kIdn, line, loaded_site);
  }
  const std::optional<std::u16string> domain = ReferenceSite(entry);
  for (LinkList::Index j = 0; domain && j < site.Count(); ++j) {
    if (lines.SiteOf(j) == domain) {
      return SetReferenceHint(row, Hint::kSameSite, j, loaded_site);
    }
  }
}

// MakeReport's rows, worked out the plain way.
inline ReportRows ReferenceReport(const LinkList& loaded_site, const LinkList& site,
                                  const LinkList& expected) {
  ReferenceSiteLines lines(loaded_site, site);
  ReportRows rows;
  for (LinkList::Index i = 0; i < expected.Count(); ++i) {
    if (expected.View(i).empty()) continue;
    ReportRow row;
    row.expected_line = i;
    row.entry = expected.View(i);
    const ReferenceFinding finding = FindEverywhere(site, row.entry);
    row.site_lines = finding.lines;
    row.white = finding.lines > 0;
    if (row.white) {
      row.site_line = finding.first_line;
      row.site_text = loaded_site.WholeView(finding.first_line);
      row.partial = finding.first_bounded_line == ReportRow::kNoLine;
    } else {
      AddReferenceHint(row, loaded_site, site, lines);
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace tessarin::testing

#endif  // TESSARIN_TESTS_SUPPORT_REPORT_REFERENCE_H_
