#include "tessarin/link_list.h"

#include <algorithm>
#include <string>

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

void LinkList::Put(Index i, std::u16string_view s) {
  if (!HasPiece(i)) return;
  Span& piece = pieces_[static_cast<std::size_t>(i)];
  if (s.size() <= piece.length) {
    // Rewrite in place: the line never needs more room than it had.
    std::char_traits<char16_t>::move(buffer_.data() + piece.offset, s.data(), s.size());
    unused_ += piece.length - s.size();
    piece.length = s.size();
    return;
  }
  const Span old = piece;
  const Span stored = Store(s);  // may reallocate buffer_, never pieces_
  pieces_[static_cast<std::size_t>(i)] = stored;
  Release(old);
}

void LinkList::Insert(Index i, std::u16string_view s) {
  if (i < 0) return;
  if (HasPiece(i)) {
    pieces_.insert(pieces_.begin() + i, Store(s));
  } else if (HasPiece(i - 1) && pieces_[static_cast<std::size_t>(i - 1)].length != 0) {
    pieces_.push_back(Store(s));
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

LinkList LinkList::FromFileText(TextBuffer text) {
  LinkList list;
  list.pieces_.clear();
  const std::size_t end = std::min(text.find(u'\0'), text.size());
  std::size_t start = 0;
  for (std::size_t at = 0; at < end; ++at) {
    const char16_t unit = text[at];
    if (unit != u'\r' && unit != u'\n') continue;
    list.pieces_.push_back(Span{start, at - start});
    if (unit == u'\r' && at + 1 < end && text[at + 1] == u'\n') ++at;
    start = at + 1;
  }
  list.pieces_.push_back(Span{start, end - start});
  std::size_t used = 0;
  for (const Span& piece : list.pieces_) used += piece.length;
  list.unused_ = text.size() - used;
  list.buffer_ = std::move(text);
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

void LinkList::Release(const Span& span) { unused_ += span.length; }

}  // namespace tessarin
