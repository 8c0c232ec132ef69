// Arbitrary sequences of LinkList operations against a plain model that keeps
// the list as one text and applies the line rules to it directly: split at
// every CR LF, the count leaving out one trailing empty piece, reads cut to
// 4096 units, Put, Insert and Add as edits of the text, Add returning the count
// before the call.
//
// Input: one byte per operation, then its index and text. A text is a length
// byte and that many units from a small alphabet (CR and LF among them), or,
// for a length byte from 0x80 up, a run of about 4096 units, to cross the cap.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "loaded_text.h"
#include "tessarin/link_list.h"

namespace tessarin::fuzz {
namespace {

constexpr std::u16string_view kSeparator = u"\r\n";
constexpr std::u16string_view kAlphabet = u"ab\r\n\r\nЖ\xD800";
constexpr std::size_t kCap = LinkList::kMaxLineRead;

class TextModel {
 public:
  struct Piece {
    std::size_t start;
    std::size_t size;
  };

  [[nodiscard]] std::vector<Piece> Pieces() const {
    std::vector<Piece> pieces;
    std::size_t start = 0;
    for (std::size_t at; (at = text_.find(kSeparator, start)) != std::u16string::npos;
         start = at + kSeparator.size()) {
      pieces.push_back({start, at - start});
    }
    pieces.push_back({start, text_.size() - start});
    return pieces;
  }

  [[nodiscard]] LinkList::Index Count() const {
    const std::vector<Piece> pieces = Pieces();
    return static_cast<LinkList::Index>(pieces.size()) - (pieces.back().size == 0 ? 1 : 0);
  }

  [[nodiscard]] std::u16string Get(LinkList::Index i) const {
    const std::vector<Piece> pieces = Pieces();
    if (i < 0 || static_cast<std::size_t>(i) >= pieces.size()) return {};
    const Piece& piece = pieces[static_cast<std::size_t>(i)];
    return text_.substr(piece.start, std::min(piece.size, kCap));
  }

  void Put(LinkList::Index i, std::u16string_view s) {
    const std::vector<Piece> pieces = Pieces();
    if (i < 0 || static_cast<std::size_t>(i) >= pieces.size()) return;
    const Piece& piece = pieces[static_cast<std::size_t>(i)];
    text_.replace(piece.start, piece.size, s);
  }

  void Insert(LinkList::Index i, std::u16string_view s) {
    const std::vector<Piece> pieces = Pieces();
    const auto n = static_cast<LinkList::Index>(pieces.size());
    if (i < 0) return;
    if (i < n) {
      text_.insert(pieces[static_cast<std::size_t>(i)].start,
                   std::u16string(s) + std::u16string(kSeparator));
    } else if (i - 1 < n && pieces[static_cast<std::size_t>(i - 1)].size != 0) {
      const Piece& before = pieces[static_cast<std::size_t>(i - 1)];
      text_.insert(before.start + before.size, std::u16string(kSeparator) + std::u16string(s));
    }
  }

  LinkList::Index Add(std::u16string_view s) {
    const LinkList::Index index = Count();
    Insert(index, s);
    return index;
  }

  void SetText(std::u16string text) { text_ = std::move(text); }
  [[nodiscard]] const std::u16string& text() const { return text_; }
  [[nodiscard]] std::size_t PieceCount() const { return Pieces().size(); }

 private:
  std::u16string text_;
};

// Long runs stop once the list is big enough to show every rule; beyond that
// they would only slow the search down.
constexpr std::size_t kEnoughText = 5 * kCap;

std::u16string TakeText(FuzzInput& input, const TextModel& model) {
  const std::uint8_t size = input.Byte();
  if (size >= 0x80 && model.text().size() < kEnoughText) {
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
LinkList::Index TakeIndex(FuzzInput& input, const TextModel& model) {
  const std::uint8_t byte = input.Byte();
  if (byte == 0xFF) return -1;
  if (byte == 0xFE) return PTRDIFF_MIN;
  if (byte == 0xFD) return PTRDIFF_MAX;
  return static_cast<LinkList::Index>(byte % (model.PieceCount() + 2));
}

void CheckSame(const LinkList& list, const TextModel& model) {
  FUZZ_CHECK(list.Text() == model.text());
  FUZZ_CHECK(list.Count() == model.Count());
  const std::vector<TextModel::Piece> pieces = model.Pieces();
  for (LinkList::Index i = -1; i <= static_cast<LinkList::Index>(pieces.size()); ++i) {
    std::u16string_view expected;
    if (i >= 0 && static_cast<std::size_t>(i) < pieces.size()) {
      const TextModel::Piece& piece = pieces[static_cast<std::size_t>(i)];
      expected = std::u16string_view(model.text()).substr(piece.start, std::min(piece.size, kCap));
    }
    FUZZ_CHECK(list.Get(i) == expected);
    FUZZ_CHECK(list.View(i) == expected);
  }
}

}  // namespace
}  // namespace tessarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  fuzz::FuzzInput input(data, size);
  fuzz::TextModel model;
  LinkList list;
  while (!input.empty()) {
    switch (input.Byte() % 8) {
      case 0: {
        const LinkList::Index i = fuzz::TakeIndex(input, model);
        const std::u16string s = fuzz::TakeText(input, model);
        list.Put(i, s);
        model.Put(i, s);
        break;
      }
      case 1: {
        const LinkList::Index i = fuzz::TakeIndex(input, model);
        const std::u16string s = fuzz::TakeText(input, model);
        list.Insert(i, s);
        model.Insert(i, s);
        break;
      }
      case 2:
      case 3: {
        const std::u16string s = fuzz::TakeText(input, model);
        const LinkList::Index index = list.Add(s);
        FUZZ_CHECK(index == model.Add(s));
        break;
      }
      case 4:
        list.Clear();
        model.SetText({});
        break;
      case 5: {
        const std::u16string text = fuzz::TakeText(input, model);
        list.SetText(text);
        model.SetText(text);
        break;
      }
      case 6: {
        const std::u16string text = fuzz::TakeText(input, model);
        list = LinkList::FromFileText(text);
        model.SetText(testing::LoadedText(text));
        break;
      }
      case 7: {
        // Put with a view into the list's own storage, as NormalizeList may.
        const LinkList::Index from = fuzz::TakeIndex(input, model);
        const LinkList::Index to = fuzz::TakeIndex(input, model);
        const std::u16string line = model.Get(from);
        list.Put(to, list.View(from));
        model.Put(to, line);
        break;
      }
    }
    fuzz::CheckSame(list, model);
  }
  return 0;
}
