// SameSiteHints: the registrable domains of the unexplained entries, looked
// up on threads, then one pass over the site lines' hosts that rules most of
// them out by a hash of their tails before the public suffix list is asked.
#include "same_site_hints.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "grains.h"
#include "host_names.h"
#include "parallel.h"

namespace tessarin::internal {
namespace {

using Line = LinkList::Index;

// How many site lines the pass goes through between two calls of `idle`,
// and how many entries one thread takes at a time (their registrable
// domains looked up).
constexpr std::size_t kLinesPerIdle = 4096;
constexpr std::size_t kEntriesPerRange = 1024;

// The registrable domains that the same-site pass looks for, with the rows
// that look for each, in their ASCII form (see AsciiNames, host_names.h). A
// host has the registrable domain D only when its ASCII form is D or ends
// in "." and D, so a host is worth asking the public suffix list about only
// when such a tail of it is looked for. To rule most hosts out in one pass
// over their units, the tails are hashed from the host's end, and a small
// table that counts the domains looked for by their hash is tried before
// the domains themselves, which are kept in the order of their hash.
class LookedForDomains {
 public:
  // Looks for the registrable domains of the entries of rows[r], for every r
  // of `unexplained`, asking the public suffix list on up to `threads`
  // threads.
  LookedForDomains(const ReportRows& rows, const std::vector<std::size_t>& unexplained,
                   unsigned threads)
      : looked_for_(unexplained.size()) {
    ParallelFor(
        unexplained.size(), kEntriesPerRange, kSameSiteGrainEntries, threads,
        [&](std::size_t begin, std::size_t end) {
          AsciiNames ascii;
          for (std::size_t k = begin; k < end; ++k) {
            std::u16string domain = SiteOf(rows[unexplained[k]].entry, ascii);
            const std::uint64_t hash = HashOf(domain);
            looked_for_[k] = LookedFor{hash, std::move(domain), unexplained[k]};
          }
        },
        {});
    std::erase_if(looked_for_, [](const LookedFor& l) { return l.domain.empty(); });
    std::sort(looked_for_.begin(), looked_for_.end(), [](const LookedFor& a, const LookedFor& b) {
      return a.hash != b.hash ? a.hash < b.hash : a.row < b.row;
    });
    left_ = looked_for_.size();
    const int bits = std::bit_width(left_ * 8);  // an eighth of the slots used at most
    shift_ = 64 - bits;
    counts_.assign(std::size_t{1} << bits, 0);
    for (const LookedFor& l : looked_for_) {
      std::uint8_t& count = counts_[Slot(l.hash)];
      if (count != kSaturated) ++count;
    }
  }

  [[nodiscard]] bool empty() const { return left_ == 0; }

  // Returns whether the ASCII form of `host` (its port aside) is, or ends
  // in "." and, a domain looked for. A registrable domain is a public suffix
  // and a label before it, so a tail without a dot is never one.
  [[nodiscard]] bool EndsInOne(std::u16string_view host, AsciiNames& ascii) const {
    host = ascii.Of(WithoutPort(host));
    std::uint64_t hash = 0;
    bool dotted = false;
    for (std::size_t i = host.size(); i-- > 0;) {
      hash = hash * kMultiplier + host[i];
      if (i == 0 || host[i - 1] == u'.') {
        if (dotted && counts_[Slot(hash)] != 0 && !Matching(hash, host.substr(i)).empty()) {
          return true;
        }
        dotted = true;
      }
    }
    return false;
  }

  // Returns the rows that look for `domain`, an ASCII form, and looks for
  // it no more.
  std::vector<std::size_t> Take(std::u16string_view domain) {
    std::vector<std::size_t> rows;
    const std::uint64_t hash = HashOf(domain);
    for (const std::size_t k : Matching(hash, domain)) {
      looked_for_[k].taken = true;
      rows.push_back(looked_for_[k].row);
      std::uint8_t& count = counts_[Slot(hash)];
      if (count != kSaturated) --count;  // a saturated count stays: "maybe"
    }
    left_ -= rows.size();
    return rows;
  }

 private:
  static constexpr std::uint64_t kMultiplier = 0x100000001B3;
  static constexpr std::uint8_t kSaturated = 255;

  struct LookedFor {
    std::uint64_t hash = 0;  // of the domain, as HashOf gives it
    std::u16string domain;
    std::size_t row = 0;
    bool taken = false;
  };

  // The hash of a text from its end, as EndsInOne takes it.
  static std::uint64_t HashOf(std::u16string_view text) {
    std::uint64_t hash = 0;
    for (std::size_t i = text.size(); i-- > 0;) hash = hash * kMultiplier + text[i];
    return hash;
  }
  [[nodiscard]] std::size_t Slot(std::uint64_t hash) const {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15) >> shift_);
  }

  // Returns where in looked_for_ `domain`, of hash `hash`, is looked for
  // and not taken yet.
  [[nodiscard]] std::vector<std::size_t> Matching(std::uint64_t hash,
                                                  std::u16string_view domain) const {
    std::vector<std::size_t> matching;
    auto k = std::partition_point(looked_for_.begin(), looked_for_.end(),
                                  [&](const LookedFor& l) { return l.hash < hash; });
    for (; k != looked_for_.end() && k->hash == hash; ++k) {
      if (!k->taken && k->domain == domain) matching.push_back(k - looked_for_.begin());
    }
    return matching;
  }

  std::vector<LookedFor> looked_for_;  // by hash, then row
  std::size_t left_ = 0;               // how many are not taken yet
  std::vector<std::uint8_t> counts_;   // by Slot of their hash: how many of looked_for_ are not taken
  int shift_ = 64;
};

}  // namespace

std::vector<std::pair<std::size_t, Line>> SameSiteHints(
    const LinkList& site, const ReportRows& rows, const std::vector<std::size_t>& unexplained,
    const std::function<void()>& idle, unsigned threads) {
  LookedForDomains looked_for(rows, unexplained, threads);
  std::vector<std::pair<std::size_t, Line>> hints;
  if (looked_for.empty()) return hints;
  const auto lines = static_cast<std::size_t>(site.Count());
  // By range of kLinesPerIdle lines: its lines that may be.
  std::vector<std::vector<Line>> maybe((lines + kLinesPerIdle - 1) / kLinesPerIdle);
  ParallelFor(
      lines, kLinesPerIdle, kSameSiteGrainLines, threads,
      [&](std::size_t begin, std::size_t end) {
        std::vector<Line>& range = maybe[begin / kLinesPerIdle];
        AsciiNames ascii;
        for (auto j = static_cast<Line>(begin); j < static_cast<Line>(end); ++j) {
          if (looked_for.EndsInOne(site.View(j), ascii)) range.push_back(j);
        }
      },
      [&](std::size_t /*lines*/) {
        if (idle) idle();
      });
  AsciiNames ascii;
  for (const std::vector<Line>& range : maybe) {
    for (const Line j : range) {
      // A domain taken by an earlier line is looked for no more.
      const std::u16string_view host = site.View(j);
      if (!looked_for.EndsInOne(host, ascii)) continue;
      for (const std::size_t r : looked_for.Take(SiteOf(host, ascii))) hints.emplace_back(r, j);
    }
  }
  return hints;
}

}  // namespace tessarin::internal
