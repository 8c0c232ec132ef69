// Arbitrary sequences of LinkList operations against a plain model that keeps
// the list as one text and applies the line rules to it directly: split at
// every CR LF, the count leaving out one trailing empty piece, reads cut to
// 4096 units, Put, Insert and Add as edits of the text, Add returning the count
// before the call.
//
// Input: one byte per operation, then its index and text. A text is a length
// byte and that many units from a small alphabet (CR and LF among them). In an
// input whose first byte is 0xF0 or more (one in sixteen), a length byte from
// 0x80 up stands instead for a run of about 4096 units, to cross the cap (the
// first four such bytes; later ones give short texts); the other inputs stay
// short, so that most runs take microseconds.
//
// What is checked, and when: after every operation, the count and every line
// the operation may have changed (with its neighbours and the indexes just
// outside the list); after operations 1, 2, 4, 8, ..., before an operation
// that replaces the whole list, and at the end, the whole state: every line
// by View and by Get, and the text. Checking the whole state after every
// operation made a run's cost grow with the square of its length.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "loaded_text.h"
#include "tessarin/link_list.h"

namespace tessarin::fuzz {
namespace {

using Index = LinkList::Index;

constexpr std::u16string_view kSeparator = u"\r\n";
constexpr std::u16string_view kAlphabet = u"ab\r\n\r\nЖ\xD800";
constexpr std::size_t kCap = LinkList::kMaxLineRead;

bool Same(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// The pieces an operation may have changed, first to last.
struct Window {
  Index first;
  Index last;
};

// The list as its text. The separators are every CR LF of the text; an edit
// finds them again around the text it changed and moves the ones after it.
class TextModel {
 public:
  [[nodiscard]] const std::u16string& text() const { return text_; }
  [[nodiscard]] Index Pieces() const { return static_cast<Index>(separators_.size()) + 1; }

  [[nodiscard]] Index Count() const {
    const bool last_empty = text_.size() == (separators_.empty() ? 0 : separators_.back() + 2);
    return Pieces() - (last_empty ? 1 : 0);
  }

  // What Get(i) gives: the piece cut to the cap, or nothing.
  [[nodiscard]] std::u16string_view Line(Index i) const {
    if (!HasPiece(i)) return {};
    return std::u16string_view(text_).substr(Start(i), std::min(End(i) - Start(i), kCap));
  }

  Window Put(Index i, std::u16string_view s) {
    if (!HasPiece(i)) return {i, i};
    return Edit(Start(i), End(i) - Start(i), s);
  }

  Window Insert(Index i, std::u16string_view s) {
    if (i < 0) return {0, 0};
    if (HasPiece(i)) return Edit(Start(i), 0, std::u16string(s) + std::u16string(kSeparator));
    if (HasPiece(i - 1) && End(i - 1) != Start(i - 1)) {
      return Edit(End(i - 1), 0, std::u16string(kSeparator) + std::u16string(s));
    }
    return {i, i};
  }

  Index Add(std::u16string_view s) {
    const Index index = Count();
    Insert(index, s);
    return index;
  }

  void SetText(std::u16string text) {
    text_ = std::move(text);
    separators_.clear();
    FindSeparators(0, text_.size());
  }

 private:
  [[nodiscard]] bool HasPiece(Index i) const { return i >= 0 && i < Pieces(); }
  [[nodiscard]] std::size_t Start(Index i) const {
    return i == 0 ? 0 : separators_[static_cast<std::size_t>(i - 1)] + kSeparator.size();
  }
  [[nodiscard]] std::size_t End(Index i) const {
    return i < Pieces() - 1 ? separators_[static_cast<std::size_t>(i)] : text_.size();
  }
  // The piece that holds position `at`.
  [[nodiscard]] Index PieceAt(std::size_t at) const {
    return std::upper_bound(separators_.begin(), separators_.end(), at,
                            [](std::size_t p, std::size_t q) { return p < q + 2; }) -
           separators_.begin();
  }

  // Replaces `length` units from `at` with `s`. A separator that overlapped
  // the old units, or began just before them, may be gone, and one may have
  // formed anywhere from just before `s` to its last unit.
  Window Edit(std::size_t at, std::size_t length, std::u16string_view s) {
    text_.replace(at, length, s);
    const auto gone_from = std::lower_bound(separators_.begin(), separators_.end(),
                                            at == 0 ? 0 : at - 1);
    const auto gone_to = std::lower_bound(gone_from, separators_.end(), at + length);
    const std::ptrdiff_t moved = static_cast<std::ptrdiff_t>(s.size()) -
                                 static_cast<std::ptrdiff_t>(length);
    for (auto it = gone_to; it != separators_.end(); ++it) *it += moved;
    separators_.erase(gone_from, gone_to);
    FindSeparators(at == 0 ? 0 : at - 1, at + s.size());
    return {std::max<Index>(PieceAt(at) - 1, 0), PieceAt(at + s.size()) + 1};
  }

  // Adds the separators that begin in [from, to).
  void FindSeparators(std::size_t from, std::size_t to) {
    auto where = std::lower_bound(separators_.begin(), separators_.end(), from);
    for (std::size_t q = from; q < to && q + 1 < text_.size(); ++q) {
      if (text_[q] == u'\r' && text_[q + 1] == u'\n') where = separators_.insert(where, q) + 1;
    }
  }

  std::u16string text_;
  std::vector<std::size_t> separators_;  // where each CR LF begins, in order
};

// A few long runs show every rule about long lines (each operation on one,
// the cut, packing the storage once most of it is dead); more would only
// make the run slower.
constexpr int kMaxLongRuns = 4;

// `long_runs` counts down the long runs the input may still have.
std::u16string TakeText(FuzzInput& input, int& long_runs) {
  const std::uint8_t size = input.Byte();
  if (long_runs > 0 && size >= 0x80) {
    --long_runs;
    // A run around the cap: 4096 - 64 to 4096 + 63 units, with a marker
    // where the cap falls so that a wrong cut shows.
    std::u16string run(kCap - 64 + (size & 0x7F), input.Byte() % 2 ? u'a' : u'Ж');
    if (run.size() > kCap) run[kCap] = u'b';
    return run;
  }
  std::u16string text;
  for (std::size_t k = 0; k < (size & 0x7F) && !input.empty(); ++k) {
    const std::uint8_t byte = input.Byte();
    text += byte == 0xFF ? u'\0' : kAlphabet[byte % kAlphabet.size()];
  }
  return text;
}

// An index that mostly names a piece, sometimes the places just past them or
// before the first.
Index TakeIndex(FuzzInput& input, const TextModel& model) {
  const std::uint8_t byte = input.Byte();
  if (byte == 0xFF) return -1;
  if (byte == 0xFE) return PTRDIFF_MIN;
  if (byte == 0xFD) return PTRDIFF_MAX;
  return static_cast<Index>(byte % (model.Pieces() + 2));
}

void CheckLines(const LinkList& list, const TextModel& model, Index first, Index last) {
  for (Index i = std::max<Index>(first, -1); i <= std::min(last, model.Pieces()); ++i) {
    FUZZ_CHECK(Same(list.View(i), model.Line(i)));
  }
}

// The count, the lines of `window` and the indexes just outside the list.
void CheckWindow(const LinkList& list, const TextModel& model, Window window) {
  FUZZ_CHECK(list.Count() == model.Count());
  CheckLines(list, model, window.first, window.last);
  CheckLines(list, model, -1, -1);
  CheckLines(list, model, model.Pieces() - 1, model.Pieces());
}

void CheckAll(const LinkList& list, const TextModel& model) {
  FUZZ_CHECK(list.Count() == model.Count());
  CheckLines(list, model, -1, model.Pieces());
  for (Index i = -1; i <= model.Pieces(); ++i) FUZZ_CHECK(Same(list.Get(i), model.Line(i)));
  FUZZ_CHECK(Same(list.Text(), model.text()));
}

}  // namespace
}  // namespace tessarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  using fuzz::Window;
  fuzz::FuzzInput input(data, size);
  int long_runs = size > 0 && data[0] >= 0xF0 ? fuzz::kMaxLongRuns : 0;
  fuzz::TextModel model;
  LinkList list;
  for (std::size_t operations = 1; !input.empty(); ++operations) {
    Window window{0, model.Pieces()};  // the whole list, unless the operation says less
    switch (input.Byte() % 8) {
      case 0: {
        const LinkList::Index i = fuzz::TakeIndex(input, model);
        const std::u16string s = fuzz::TakeText(input, long_runs);
        list.Put(i, s);
        window = model.Put(i, s);
        break;
      }
      case 1: {
        const LinkList::Index i = fuzz::TakeIndex(input, model);
        const std::u16string s = fuzz::TakeText(input, long_runs);
        list.Insert(i, s);
        window = model.Insert(i, s);
        break;
      }
      case 2:
      case 3: {
        const std::u16string s = fuzz::TakeText(input, long_runs);
        const LinkList::Index index = list.Add(s);
        FUZZ_CHECK(index == model.Add(s));
        window = {index - 1, model.Pieces()};
        break;
      }
      case 4:
        fuzz::CheckAll(list, model);
        list.Clear();
        model.SetText({});
        break;
      case 5: {
        std::u16string text = fuzz::TakeText(input, long_runs);
        fuzz::CheckAll(list, model);
        list.SetText(text);
        model.SetText(std::move(text));
        break;
      }
      case 6: {
        const std::u16string text = fuzz::TakeText(input, long_runs);
        fuzz::CheckAll(list, model);
        list = LinkList::FromFileText(text);
        model.SetText(testing::LoadedText(text));
        break;
      }
      case 7: {
        // Put with a view into the list's own storage, as NormalizeList may.
        const LinkList::Index from = fuzz::TakeIndex(input, model);
        const LinkList::Index to = fuzz::TakeIndex(input, model);
        const std::u16string line(model.Line(from));
        list.Put(to, list.View(from));
        window = model.Put(to, line);
        break;
      }
    }
    if ((operations & (operations - 1)) == 0) {
      fuzz::CheckAll(list, model);
    } else {
      fuzz::CheckWindow(list, model, window);
    }
  }
  fuzz::CheckAll(list, model);
  return 0;
}
