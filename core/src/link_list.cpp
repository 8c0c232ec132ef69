#include "tessarin/link_list.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <stdexcept>
#include <string>

#include "file_reading.h"
#include "in_place_rewriting.h"
#include "tessarin/list_file.h"
#include "tessarin/pending_file.h"

namespace tessarin {
namespace {

constexpr std::u16string_view kSeparator = u"\r\n";

}  // namespace

LinkList::LinkList() : pieces_{Span{0, 0}} {}

LinkList::LinkList(std::u16string_view text) : LinkList() { SetText(text); }

LinkList::Index LinkList::Count() const {
  const auto pieces = static_cast<Index>(pieces_.size());
  return pieces_.back().length == 0 ? pieces - 1 : pieces;
}

std::u16string LinkList::Get(Index i) const { return std::u16string(View(i)); }

std::u16string_view LinkList::View(Index i) const {
  if (!HasPiece(i)) return {};
  return Piece(static_cast<std::size_t>(i)).substr(0, kMaxLineRead);
}

std::u16string_view LinkList::WholeView(Index i) const {
  return HasPiece(i) ? Piece(static_cast<std::size_t>(i)) : std::u16string_view();
}

void LinkList::Put(Index i, std::u16string_view s) {
  if (!HasPiece(i)) return;
  if (const std::size_t separator = s.find(kSeparator); separator != s.npos) {
    // The text of `s` holds a separator: it is several lines, the first in
    // place of piece i and the others after it.
    const std::u16string lines(s);  // `s` may point into buffer_, which Store moves
    Put(i, std::u16string_view(lines).substr(0, separator));
    InsertLines(static_cast<std::size_t>(i) + 1,
                std::u16string_view(lines).substr(separator + kSeparator.size()));
    return;
  }
  const std::size_t old_length = pieces_[static_cast<std::size_t>(i)].length;
  if (s.size() <= old_length) {
    // Rewrite in place: the line never needs more room than it had.
    unused_ += internal::InPlaceRewriting::ShortenInPlace(*this, i, s);
    return;
  }
  const Span stored = Store(s);  // may reallocate buffer_, never pieces_
  pieces_[static_cast<std::size_t>(i)] = stored;
  unused_ += old_length;
}

namespace internal {

std::size_t InPlaceRewriting::ShortenInPlace(LinkList& list, LinkList::Index i,
                                             std::u16string_view s) {
  if (!list.HasPiece(i)) return 0;
  LinkList::Span& piece = list.pieces_[static_cast<std::size_t>(i)];
  if (s.size() > piece.length) {
    throw std::invalid_argument("a line rewritten in place must be no longer than it was");
  }
  std::char_traits<char16_t>::move(list.buffer_.data() + piece.offset, s.data(), s.size());
  const std::size_t freed = piece.length - s.size();
  piece.length = s.size();
  return freed;
}

}  // namespace internal

void LinkList::Insert(Index i, std::u16string_view s) {
  if (i < 0) return;
  if (HasPiece(i)) {
    InsertLines(static_cast<std::size_t>(i), s);
  } else if (HasPiece(i - 1) && pieces_[static_cast<std::size_t>(i - 1)].length != 0) {
    InsertLines(pieces_.size(), s);
  }
}

void LinkList::InsertLines(std::size_t at, std::u16string_view s) {
  if (s.find(kSeparator) == s.npos) {
    pieces_.insert(pieces_.begin() + static_cast<Index>(at), Store(s));
    return;
  }
  const std::u16string lines(s);  // `s` may point into buffer_, which Store moves
  std::u16string_view rest(lines);
  for (;;) {
    const std::size_t end = rest.find(kSeparator);
    pieces_.insert(pieces_.begin() + static_cast<Index>(at++), Store(rest.substr(0, end)));
    if (end == rest.npos) break;
    rest.remove_prefix(end + kSeparator.size());
  }
}

LinkList::Index LinkList::Add(std::u16string_view s) {
  const Index index = Count();
  Insert(index, s);
  return index;
}

void LinkList::Clear() {
  buffer_.clear();
  pieces_.assign(1, Span{0, 0});
  unused_ = 0;
}

std::u16string LinkList::Text() const {
  std::size_t size = (pieces_.size() - 1) * kSeparator.size();
  for (const Span& piece : pieces_) size += piece.length;
  std::u16string text;
  text.reserve(size);
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    if (i != 0) text.append(kSeparator);
    text.append(Piece(i));
  }
  return text;
}

void LinkList::SetText(std::u16string_view text) {
  LinkList list;
  list.buffer_.assign(text);
  list.pieces_.clear();
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(kSeparator, start)) != std::u16string_view::npos;
       start = at + kSeparator.size()) {
    list.pieces_.push_back(Span{start, at - start});
  }
  list.pieces_.push_back(Span{start, text.size() - start});
  list.unused_ = (list.pieces_.size() - 1) * kSeparator.size();
  *this = std::move(list);
}

namespace {

bool EndsLineOrText(char16_t unit) { return unit == u'\r' || unit == u'\n' || unit == u'\0'; }

// Returns the position of the first CR, LF or U+0000 in text[from, end), or end.
std::size_t FindLineEnd(const char16_t* text, std::size_t from, std::size_t end) {
#if defined(__SSE2__)
  // Eight units at a time: most of a list is text between the breaks.
  const __m128i cr = _mm_set1_epi16('\r');
  const __m128i lf = _mm_set1_epi16('\n');
  const __m128i zero = _mm_setzero_si128();
  for (; from + 8 <= end; from += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, cr),
                                                   _mm_cmpeq_epi16(units, lf)),
                                      _mm_cmpeq_epi16(units, zero));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
  }
#endif
  while (from < end && !EndsLineOrText(text[from])) ++from;
  return from;
}

}  // namespace

LinkList LinkList::FromFileText(TextBuffer text) {
  LinkList list;
  list.pieces_.clear();
  const std::size_t size = text.size();
  std::size_t start = 0;
  std::size_t at = FindLineEnd(text.data(), 0, size);
  std::size_t used = 0;
  for (; at < size && text[at] != u'\0'; at = FindLineEnd(text.data(), start, size)) {
    list.pieces_.push_back(Span{start, at - start});
    used += at - start;
    if (text[at] == u'\r' && at + 1 < size && text[at + 1] == u'\n') ++at;
    start = at + 1;
  }
  list.pieces_.push_back(Span{start, at - start});  // the text ends at its first U+0000
  used += at - start;
  list.unused_ = size - used;
  list.buffer_ = std::move(text);
  return list;
}

LinkList LinkList::FromLineEnds(TextBuffer text, const BigVector<std::size_t>& ends) {
  LinkList list;
  list.pieces_.clear();
  list.pieces_.reserve(ends.size() + 1);
  std::size_t start = 0;
  for (const std::size_t end : ends) {
    list.pieces_.push_back(Span{start, end - start});
    start = end;
  }
  list.pieces_.push_back(Span{start, 0});
  list.buffer_ = std::move(text);
  list.unused_ = list.buffer_.size() - start;
  return list;
}

LinkList::Span LinkList::Store(std::u16string_view s) {
  // Once most of the buffer is dead space, pack the live lines together
  // again; that keeps a long series of growing Puts linear in memory.
  // `s` may be a view into the buffer itself, which packing would free.
  const bool aliases = s.data() >= buffer_.data() && s.data() < buffer_.data() + buffer_.size();
  if (!aliases && unused_ > 4096 && unused_ > buffer_.size() / 2) {
    TextBuffer packed;
    packed.reserve(buffer_.size() - unused_ + s.size());
    for (Span& piece : pieces_) {
      const std::size_t offset = packed.size();
      packed.append(buffer_, piece.offset, piece.length);
      piece.offset = offset;
    }
    buffer_ = std::move(packed);
    unused_ = 0;
  }
  const Span span{buffer_.size(), s.size()};
  buffer_.append(s);
  return span;
}


void LinkList::LoadFromFile(const std::filesystem::path& path, const CodePage& code_page,
                            ListSource source, ListReading* reading,
                            ByteBuffer* bytes, unsigned threads) {
  internal::WithCapacityError(path, [&] {
    ByteBuffer read = ReadListFile(path, source, threads);
    *this = DecodeList(read, code_page, reading, threads);
    if (bytes != nullptr) *bytes = std::move(read);
  });
}

void LinkList::SaveToFile(const std::filesystem::path& path, const CodePage& code_page) const {
  ReplaceFileContent(path, EncodeListText(*this, code_page));
}

}  // namespace tessarin
