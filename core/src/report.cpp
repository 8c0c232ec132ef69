// MakeReport: one FindOccurrences search over the site list finds, at once,
// the expected entries themselves (which list each goes to, the first line
// and the number of lines that hold it, whether any occurrence is bounded)
// and the forms of them that the space, www and idn hints look for. The
// same-site hint, which no substring search can decide, then takes one more
// pass over the site lines, for the missing entries that no other hint
// explains.
#include "tessarin/report.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "text_services.h"
#include "tessarin/big_buffer.h"
#include "tessarin/classify.h"

namespace tessarin {
namespace {

using Line = LinkList::Index;

// How many site lines the same-site pass goes through between two calls of
// `idle`.
constexpr Line kLinesPerIdle = 4096;

constexpr std::u16string_view kWwwPrefix = u"www.";

// Whether `unit` is white space: the characters with Unicode's White_Space
// property, a list that has stayed the same since Unicode 6.0. All are in the
// Basic Multilingual Plane, so one unit each.
constexpr bool IsWhiteSpace(char16_t unit) {
  return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0xA0 ||
         unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 ||
         unit == 0x2029 || unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
}

bool HasPunycodeLabel(std::u16string_view host) {
  return host.starts_with(u"xn--") || host.find(u".xn--") != std::u16string_view::npos;
}

// Returns the other IDNA form of `host`: ToASCII of a host holding any
// non-ASCII unit, ToUnicode of an ASCII host with a label that starts with
// "xn--". Returns the empty string for any other host, when the conversion
// reports an error, and when the other form is the host itself.
std::u16string OtherIdnaForm(std::u16string_view host) {
  const bool ascii = IsAscii(host);
  if (host.empty() || (ascii && !HasPunycodeLabel(host))) return {};
  std::u16string other = internal::IdnaConvert(host, !ascii);
  return other == host ? std::u16string() : other;
}

std::u16string_view TrimWhiteSpace(std::u16string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

// What the one search over the site list looks for: every expected entry,
// as pattern i for expected line i, then the forms of the entries that the
// space, www and idn hints look for, where they apply. Which entries are
// missing is known only once the search is done, so every entry's forms are
// looked for.
class SearchPatterns {
 public:
  static constexpr std::size_t kNoPattern = SIZE_MAX;
  // The patterns of one entry's forms, or kNoPattern where a hint does not
  // apply.
  struct Forms {
    std::size_t trimmed = kNoPattern;     // without leading and trailing white space
    std::size_t www_rest = kNoPattern;    // what follows "www."
    std::size_t other_idna = kNoPattern;  // the other IDNA form
  };

  explicit SearchPatterns(const LinkList& expected) {
    const auto count = static_cast<std::size_t>(expected.Count());
    patterns_.reserve(count + count / 2);
    for (std::size_t i = 0; i < count; ++i) {
      patterns_.push_back(expected.View(static_cast<Line>(i)));
    }
    forms_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (!patterns_[i].empty()) AddFormsOf(i);
    }
    // The other IDNA forms are views into idna_text_ only now that it is
    // complete.
    std::size_t start = 0;
    for (const auto& [i, end] : idna_ends_) {
      forms_[i].other_idna = Add(std::u16string_view(idna_text_).substr(start, end - start));
      start = end;
    }
  }

  [[nodiscard]] std::span<const std::u16string_view> patterns() const { return patterns_; }
  [[nodiscard]] const Forms& forms(std::size_t expected_line) const {
    return forms_[expected_line];
  }
  // Returns how many expected entries are not empty.
  [[nodiscard]] std::size_t entries() const { return entries_; }

 private:
  // Adds the forms of the entry of expected line i, the other IDNA form to
  // idna_text_ for now.
  void AddFormsOf(std::size_t i) {
    ++entries_;
    const std::u16string_view entry = patterns_[i];
    if (const std::u16string_view trimmed = TrimWhiteSpace(entry); trimmed != entry) {
      forms_[i].trimmed = Add(trimmed);
    }
    if (entry.starts_with(kWwwPrefix)) forms_[i].www_rest = Add(entry.substr(kWwwPrefix.size()));
    const std::u16string other = OtherIdnaForm(entry);
    if (other.empty()) return;
    idna_text_ += other;
    idna_ends_.emplace_back(i, idna_text_.size());
  }

  // Returns the pattern number of `form`, a new pattern, or kNoPattern for
  // an empty one.
  std::size_t Add(std::u16string_view form) {
    if (form.empty()) return kNoPattern;
    patterns_.push_back(form);
    return patterns_.size() - 1;
  }

  BigVector<std::u16string_view> patterns_;
  BigVector<Forms> forms_;    // by expected line
  std::u16string idna_text_;  // the other IDNA forms, one after another
  std::vector<std::pair<std::size_t, std::size_t>> idna_ends_;  // expected line, end in idna_text_
  std::size_t entries_ = 0;
};

// The hint that the search's findings give an entry with the forms `forms`,
// and the site line it points to; Hint::kNone when none applies.
std::pair<Hint, Line> FirstHint(const SearchPatterns::Forms& forms,
                                const std::vector<Occurrences>& found) {
  const auto line = [&](std::size_t pattern, Line Occurrences::*which) {
    return pattern == SearchPatterns::kNoPattern ? Occurrences::kNoLine : found[pattern].*which;
  };
  const std::pair<Hint, Line> hints[] = {
      {Hint::kSpace, line(forms.trimmed, &Occurrences::first_line)},
      {Hint::kWww, line(forms.www_rest, &Occurrences::first_bounded_line)},
      {Hint::kIdn, line(forms.other_idna, &Occurrences::first_line)},
  };
  for (const auto& hint : hints) {
    if (hint.second != Occurrences::kNoLine) return hint;
  }
  return {Hint::kNone, ReportRow::kNoLine};
}

void SetHint(ReportRow& row, Hint hint, Line line, const LinkList& loaded_site) {
  row.hint = hint;
  row.hint_site_line = line;
  row.hint_site_text = loaded_site.WholeView(line);
}

// The registrable domains that the same-site pass looks for, with the rows
// that look for each. A host has the registrable domain D only when it is D
// or ends in "." and D, so a host is worth asking the public suffix list
// about only when such a tail of it is looked for. To rule most hosts out in
// one pass over their units, the tails are hashed from the host's end, and a
// small table that counts the domains looked for by their hash is tried
// before the domains themselves.
class LookedForDomains {
 public:
  // Looks for the registrable domains of the entries of rows[r], for every r
  // of `unexplained`.
  LookedForDomains(const ReportRows& rows, const std::vector<std::size_t>& unexplained) {
    for (const std::size_t r : unexplained) {
      const std::u16string_view domain = internal::RegistrableDomain(rows[r].entry);
      if (!domain.empty()) rows_[domain].push_back(r);
    }
    const int bits = std::bit_width(rows_.size() * 8);  // an eighth of the slots used at most
    shift_ = 64 - bits;
    counts_.assign(std::size_t{1} << bits, 0);
    for (const auto& looked_for : rows_) {
      std::uint8_t& count = counts_[Slot(HashOf(looked_for.first))];
      if (count != kSaturated) ++count;
    }
  }

  [[nodiscard]] bool empty() const { return rows_.empty(); }

  // Returns whether `host` is, or ends in "." and, a domain looked for.
  // A registrable domain is a public suffix and a label before it, so a
  // tail without a dot is never one.
  [[nodiscard]] bool EndsInOne(std::u16string_view host) const {
    std::uint64_t hash = 0;
    bool dotted = false;
    for (std::size_t i = host.size(); i-- > 0;) {
      hash = hash * kMultiplier + host[i];
      if (i == 0 || host[i - 1] == u'.') {
        if (dotted && counts_[Slot(hash)] != 0 && rows_.contains(host.substr(i))) return true;
        dotted = true;
      }
    }
    return false;
  }

  // Returns the rows that look for `domain`, and looks for it no more.
  std::vector<std::size_t> Take(std::u16string_view domain) {
    const auto found = rows_.find(domain);
    if (found == rows_.end()) return {};
    std::uint8_t& count = counts_[Slot(HashOf(domain))];
    if (count != kSaturated) --count;  // a saturated count stays: "maybe"
    std::vector<std::size_t> rows = std::move(found->second);
    rows_.erase(found);
    return rows;
  }

 private:
  static constexpr std::uint64_t kMultiplier = 0x100000001B3;
  static constexpr std::uint8_t kSaturated = 255;

  // The hash of a text from its end, as EndsInOne takes it.
  static std::uint64_t HashOf(std::u16string_view text) {
    std::uint64_t hash = 0;
    for (std::size_t i = text.size(); i-- > 0;) hash = hash * kMultiplier + text[i];
    return hash;
  }
  [[nodiscard]] std::size_t Slot(std::uint64_t hash) const {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15) >> shift_);
  }

  std::unordered_map<std::u16string_view, std::vector<std::size_t>> rows_;  // by domain
  std::vector<std::uint8_t> counts_;  // by Slot of their hash: how many of rows_' domains
  int shift_ = 64;
};

// Gives the same-site hint to the rows of `unexplained` whose entry has a
// registrable domain that some site line's host has too, pointing at the
// first such line.
void AddSameSiteHints(const LinkList& loaded_site, const LinkList& site,
                      const std::vector<std::size_t>& unexplained, ReportRows& rows,
                      const std::function<void()>& idle) {
  LookedForDomains looked_for(rows, unexplained);
  for (Line j = 0; j < site.Count() && !looked_for.empty(); ++j) {
    if (idle && j % kLinesPerIdle == kLinesPerIdle - 1) idle();
    const std::u16string_view host = site.View(j);
    if (!looked_for.EndsInOne(host)) continue;
    for (const std::size_t r : looked_for.Take(internal::RegistrableDomain(host))) {
      SetHint(rows[r], Hint::kSameSite, j, loaded_site);
    }
  }
}

}  // namespace

std::string_view HintName(Hint hint) {
  switch (hint) {
    case Hint::kNone:
      return "";
    case Hint::kSpace:
      return "space";
    case Hint::kWww:
      return "www";
    case Hint::kIdn:
      return "idn";
    case Hint::kSameSite:
      return "same-site";
  }
  return "";
}

ReportRows MakeReport(const LinkList& loaded_site, const LinkList& site, const LinkList& expected,
                      const std::function<void()>& idle) {
  const SearchPatterns search(expected);
  const std::vector<Occurrences> found = FindOccurrences(site, search.patterns(), idle);

  ReportRows rows;
  rows.reserve(search.entries());
  std::vector<std::size_t> unexplained;  // black rows without a hint so far
  for (std::size_t i = 0; i < static_cast<std::size_t>(expected.Count()); ++i) {
    const std::u16string_view entry = search.patterns()[i];
    if (entry.empty()) continue;
    ReportRow& row = rows.emplace_back();
    row.expected_line = static_cast<Line>(i);
    row.entry = entry;
    row.site_lines = found[i].lines;
    row.white = found[i].lines > 0;
    if (row.white) {
      row.site_line = found[i].first_line;
      row.site_text = loaded_site.WholeView(row.site_line);
      row.partial = found[i].first_bounded_line == Occurrences::kNoLine;
      continue;
    }
    const auto [hint, line] = FirstHint(search.forms(i), found);
    if (hint == Hint::kNone) {
      unexplained.push_back(rows.size() - 1);
    } else {
      SetHint(row, hint, line, loaded_site);
    }
  }
  AddSameSiteHints(loaded_site, site, unexplained, rows, idle);
  return rows;
}

}  // namespace tessarin
