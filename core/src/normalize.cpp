#include "tessarin/normalize.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "grains.h"
#include "in_place_rewriting.h"
#include "parallel.h"
#include "text_services.h"
#include "utf16.h"

namespace tessarin {
namespace {

constexpr std::u16string_view kHttp = u"http://";
constexpr std::u16string_view kHttps = u"https://";
// How many lines a thread normalises at a time.
constexpr std::size_t kLinesPerShare = 8192;

constexpr char16_t AsciiLowerCase(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
}

// ReplaceAll(text, pattern, "") applied to text that arrives one code unit
// at a time: units that may begin an occurrence are held back until the
// occurrence is complete (and dropped) or fails (and they pass on). This is
// exact for patterns whose first unit occurs nowhere else in them, such as
// "http://" and "https://": an occurrence can then never begin inside a
// partial one, so holding back the longest partial match loses none.
class StreamingRemoval {
 public:
  explicit constexpr StreamingRemoval(std::u16string_view pattern) : pattern_(pattern) {}

  // Takes the next unit; passes on to `next` what can no longer be part of
  // an occurrence. `next` returns false to stop the stream.
  template <class Next>
  bool Feed(char16_t unit, Next&& next) {
    if (unit == pattern_[held_]) {
      if (++held_ == pattern_.size()) held_ = 0;
      return true;
    }
    if (!Flush(next)) return false;
    if (unit == pattern_[0]) {
      held_ = 1;
      return true;
    }
    return next(unit);
  }

  // Passes on the units held back.
  template <class Next>
  bool Flush(Next&& next) {
    const std::size_t held = held_;
    held_ = 0;
    for (std::size_t k = 0; k < held; ++k) {
      if (!next(pattern_[k])) return false;
    }
    return true;
  }

 private:
  std::u16string_view pattern_;
  std::size_t held_ = 0;
};

// Passes the units of `text` to `next` lower-cased by the platform, until
// `next` returns false; returns whether it never did. The platform lowers
// copies of at most kLoweredPiece units, none ending inside a surrogate pair.
template <class Next>
bool FeedLowered(std::u16string_view text, Next&& next) {
  constexpr std::size_t kLoweredPiece = 64;
  std::array<char16_t, kLoweredPiece> piece;
  while (!text.empty()) {
    std::size_t length = std::min(kLoweredPiece, text.size());
    if (length < text.size() && internal::IsLeadSurrogate(text[length - 1])) --length;
    std::copy_n(text.begin(), length, piece.begin());
    internal::LowerCaseInPlace(piece.data(), length);
    for (std::size_t k = 0; k < length; ++k) {
      if (!next(piece[k])) return false;
    }
    text.remove_prefix(length);
  }
  return true;
}

// Calls `step` (when set) once for each of the lines that ParallelFor
// reports done.
std::function<void(std::size_t)> StepsOf(const std::function<void()>& step) {
  return [&step](std::size_t lines) {
    if (!step) return;
    for (; lines > 0; --lines) step();
  };
}

}  // namespace

std::u16string ReplaceAll(std::u16string_view source, std::u16string_view pattern,
                          std::u16string_view replacement) {
  std::u16string result;
  std::size_t rest = 0;
  if (!pattern.empty()) {
    for (std::size_t found; (found = source.find(pattern, rest)) != std::u16string_view::npos;
         rest = found + pattern.size()) {
      result.append(source.substr(rest, found - rest));
      result.append(replacement);
    }
  }
  result.append(source.substr(rest));
  return result;
}

// The steps run as one pipeline over the line, which stops at the first
// unit that ends the host: whatever follows it can change nothing.
void NormalizeLinkInto(std::u16string_view line, std::u16string& out) {
  out.clear();
  const auto host = [&out](char16_t unit) {
    if (unit == u'/' || unit == u'\\' || unit == u';') return false;
    out.push_back(unit);
    return true;
  };
  StreamingRemoval without_https(kHttps);
  const auto after_http = [&](char16_t unit) { return without_https.Feed(unit, host); };
  StreamingRemoval without_http(kHttp);
  // The line is lower-cased by the platform, unit by unit. Most lines are
  // ASCII, which is lowered on the way; from the first unit outside ASCII,
  // the rest goes to the platform in pieces that cut no surrogate pair, so
  // each character is lowered whole. The pieces stay on the stack: a
  // thread_local buffer here corrupted the heap when the threads of a run
  // ended in the Windows build, whose thread-local destructors are unsafe.
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] >= 0x80) {
      const auto next = [&](char16_t unit) { return without_http.Feed(unit, after_http); };
      if (!FeedLowered(line.substr(i), next)) return;
      break;
    }
    if (!without_http.Feed(AsciiLowerCase(line[i]), after_http)) return;
  }
  if (without_http.Flush(after_http)) without_https.Flush(host);
}

void NormalizeList(LinkList& list, const std::function<void()>& step, unsigned threads) {
  std::atomic<std::size_t> freed = 0;
  internal::ParallelFor(
      static_cast<std::size_t>(list.Count()), kLinesPerShare, internal::kNormalizeGrainLines,
      threads,
      [&](std::size_t begin, std::size_t end) {
        std::u16string normal;
        std::size_t units = 0;
        for (auto i = static_cast<LinkList::Index>(begin); i < static_cast<LinkList::Index>(end);
             ++i) {
          NormalizeLinkInto(list.View(i), normal);
          // A normal form is never longer than the line it comes from.
          if (!normal.empty()) {
            units += internal::InPlaceRewriting::ShortenInPlace(list, i, normal);
          }
        }
        freed += units;
      },
      StepsOf(step));
  internal::InPlaceRewriting::NoteFreed(list, freed);
}

LinkList NormalizedList(const LinkList& list, const std::function<void()>& step,
                        unsigned threads) {
  // Each share of lines is normalised into a text of its own, and the texts
  // are then laid end to end.
  struct Share {
    TextBuffer text;
    BigVector<std::size_t> ends;  // of its lines, within `text`
  };
  const auto count = static_cast<std::size_t>(list.Count());
  std::vector<Share> shares((count + kLinesPerShare - 1) / kLinesPerShare);
  internal::ParallelFor(
      count, kLinesPerShare, internal::kNormalizedListGrainLines, threads,
      [&](std::size_t begin, std::size_t end) {
        Share& share = shares[begin / kLinesPerShare];
        share.ends.reserve(end - begin);
        // Room for the lines whole: no normal form is longer, and the text
        // then grows without moving.
        std::size_t most = 0;
        for (auto i = static_cast<LinkList::Index>(begin); i < static_cast<LinkList::Index>(end);
             ++i) {
          most += list.WholeView(i).size();
        }
        share.text.reserve(most);
        std::u16string normal;
        for (auto i = static_cast<LinkList::Index>(begin); i < static_cast<LinkList::Index>(end);
             ++i) {
          NormalizeLinkInto(list.View(i), normal);
          share.text.append(normal.empty() ? list.WholeView(i) : std::u16string_view(normal));
          share.ends.push_back(share.text.size());
        }
      },
      StepsOf(step));
  std::size_t size = 0;
  for (const Share& share : shares) size += share.text.size();
  TextBuffer text;
  text.reserve(size);
  BigVector<std::size_t> ends;
  ends.reserve(count);
  for (Share& share : shares) {
    const std::size_t offset = text.size();
    text.append(share.text);
    for (const std::size_t end : share.ends) ends.push_back(offset + end);
    share = Share();  // its memory goes back at once
  }
  return LinkList::FromLineEnds(std::move(text), ends);
}

std::u16string NormalizeLink(std::u16string_view line) {
  std::u16string out;
  NormalizeLinkInto(line, out);
  return out;
}

}  // namespace tessarin
