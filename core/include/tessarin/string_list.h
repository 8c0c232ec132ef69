// Many strings kept end to end in blocks, each found by its number, and a
// set of them found through a hash of those numbers. A string costs its
// characters and four bytes (and a set a few more), where a std::string
// costs 32 bytes and often an allocation of its own, and a hash map's node
// as much again: what a crawl of a million pages needs to keep its URLs.
//
//   StringSet urls;
//   const auto [number, added] = urls.Insert("https://a.example/");
//   std::string_view url = urls.Strings()[number];
//
// Strings are never changed or removed. Views of them stay valid as long
// as the list lives, moves included.
#ifndef TESSARIN_STRING_LIST_H_
#define TESSARIN_STRING_LIST_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessarin/big_buffer.h"
#include "tessarin/index_iterator.h"

namespace tessarin {

template <class Char>
class BasicStringList {
 public:
  using View = std::basic_string_view<Char>;

  // Iterates over the strings, as views.
  using Iterator = IndexIterator<BasicStringList, View>;
  using iterator = Iterator;
  using const_iterator = Iterator;
  using value_type = View;

  BasicStringList() = default;
  BasicStringList(BasicStringList&&) noexcept = default;
  BasicStringList& operator=(BasicStringList&&) noexcept = default;
  // Copies would be as large as the list; none is needed.
  BasicStringList(const BasicStringList&) = delete;
  BasicStringList& operator=(const BasicStringList&) = delete;

  [[nodiscard]] std::size_t size() const { return starts_.size(); }
  [[nodiscard]] bool empty() const { return starts_.empty(); }
  [[nodiscard]] Iterator begin() const { return {this, 0}; }
  [[nodiscard]] Iterator end() const { return {this, size()}; }

  // Returns string `i`, which is below size().
  [[nodiscard]] View operator[](std::size_t i) const {
    const std::uint32_t start = starts_[i];
    const std::size_t number = start >> kOffsetBits;
    const std::size_t offset = start & kOffsetMask;
    if (number == kLongStrings) return long_[offset];
    const Block& block = blocks_[number];
    const std::size_t end = i + 1 < starts_.size() && (starts_[i + 1] >> kOffsetBits) == number
                                ? starts_[i + 1] & kOffsetMask
                                : block.used;
    return View(block.chars.get() + offset, end - offset);
  }
  [[nodiscard]] View back() const { return (*this)[size() - 1]; }

  // Appends `text`; returns its number. Throws std::length_error past some
  // 4 G characters, or two million strings longer than kBlockChars.
  std::size_t Add(View text) {
    if (text.size() > kBlockChars) {
      if (long_.size() > kOffsetMask) throw std::length_error("too many long strings");
      starts_.push_back(static_cast<std::uint32_t>(kLongStrings << kOffsetBits) |
                        static_cast<std::uint32_t>(long_.size()));
      long_.emplace_back(text);
      return starts_.size() - 1;
    }
    if (blocks_.empty() || blocks_.back().used == blocks_.back().capacity ||
        blocks_.back().capacity - blocks_.back().used < text.size()) {
      NewBlock(text.size());
    }
    Block& block = blocks_.back();
    starts_.push_back(static_cast<std::uint32_t>((blocks_.size() - 1) << kOffsetBits) |
                      static_cast<std::uint32_t>(block.used));
    std::memcpy(block.chars.get() + block.used, text.data(), text.size() * sizeof(Char));
    block.used += text.size();
    return starts_.size() - 1;
  }

  // Calls visit(string) with each string in order, giving back the memory
  // of each block once its strings are visited, and leaves the list empty:
  // a list of millions turned into one text needs no room for both.
  template <class Visit>
  void Drain(Visit visit) {
    std::size_t block = 0;
    for (std::size_t i = 0; i < starts_.size(); ++i) {
      const std::uint32_t start = starts_[i];
      if ((start >> kOffsetBits) != kLongStrings) {
        for (; block < (start >> kOffsetBits); ++block) blocks_[block].chars.reset();
      }
      visit((*this)[i]);
      if ((start >> kOffsetBits) == kLongStrings) long_[start & kOffsetMask] = {};
      starts_.GiveBackBefore(i);
    }
    *this = {};
  }

  friend bool operator==(const BasicStringList& a, const BasicStringList& b) {
    return std::ranges::equal(a, b);
  }
  friend bool operator==(const BasicStringList& list,
                         const std::vector<std::basic_string<Char>>& strings) {
    if (list.size() != strings.size()) return false;
    for (std::size_t i = 0; i < strings.size(); ++i) {
      if (list[i] != strings[i]) return false;
    }
    return true;
  }

 private:
  // A string begins at a block's number (the high bits) and its place in
  // the block (the low ones). Blocks grow from kFirstBlockChars to
  // kBlockChars, so that a short list takes little and a long one is kept
  // in blocks that the system maps whole, as huge pages where it can, and
  // takes back when they go (big_buffer.h); a string longer than a block is
  // kept apart, numbered among long_.
  static constexpr unsigned kOffsetBits = 21;
  static constexpr std::uint32_t kOffsetMask = (std::uint32_t{1} << kOffsetBits) - 1;
  static constexpr std::size_t kFirstBlockChars = 1024;
  static constexpr std::size_t kBlockChars = std::size_t{1} << kOffsetBits;
  static constexpr std::size_t kLongStrings = (std::size_t{1} << (32 - kOffsetBits)) - 1;
  static constexpr std::size_t kMostBlocks = kLongStrings;

  // Gives a block back as it was had (AllocateBig).
  struct Free {
    std::size_t capacity = 0;
    void operator()(Char* chars) const {
      BigAllocator<Char>().deallocate(chars, capacity);
    }
  };
  struct Block {
    std::unique_ptr<Char[], Free> chars;
    std::size_t used = 0;
    std::size_t capacity = 0;
  };

  void NewBlock(std::size_t least) {
    if (blocks_.size() == kMostBlocks) throw std::length_error("too many strings");
    // Each block twice the last, up to kBlockChars: `least` fits in any (a
    // longer string is kept apart).
    const std::size_t grown =
        blocks_.empty() ? kFirstBlockChars : std::min(blocks_.back().capacity * 2, kBlockChars);
    const std::size_t capacity = std::max(least, grown);
    blocks_.push_back(
        {std::unique_ptr<Char[], Free>(BigAllocator<Char>().allocate(capacity), Free{capacity}), 0,
         capacity});
  }

  // The strings' starts, in chunks: no copy of them all as they grow, and
  // nothing allocated for a list that stays empty.
  class Starts {
   public:
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::uint32_t operator[](std::size_t i) const {
      return chunks_[i / kChunk][i % kChunk];
    }
    void push_back(std::uint32_t start) {
      if (size_ % kChunk == 0) chunks_.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(kChunk));
      chunks_.back()[size_ % kChunk] = start;
      ++size_;
    }
    // Gives back the chunks wholly before start `i`, which are read no more.
    void GiveBackBefore(std::size_t i) {
      if (i % kChunk == kChunk - 1) chunks_[i / kChunk].reset();
    }

   private:
    static constexpr std::size_t kChunk = 1024;
    std::vector<std::unique_ptr<std::uint32_t[]>> chunks_;
    std::size_t size_ = 0;
  };

  Starts starts_;
  std::vector<Block> blocks_;
  std::vector<std::basic_string<Char>> long_;
};

// A set of distinct strings, numbered in the order first added.
template <class Char>
class BasicStringSet {
 public:
  using View = std::basic_string_view<Char>;

  [[nodiscard]] std::size_t size() const { return strings_.size(); }
  [[nodiscard]] const BasicStringList<Char>& Strings() const { return strings_; }
  // Takes the strings, leaving the set empty.
  [[nodiscard]] BasicStringList<Char> TakeStrings() {
    slots_.clear();
    return std::exchange(strings_, {});
  }

  // Returns the number of `text`, adding it when it is not there yet, and
  // whether it was added.
  std::pair<std::size_t, bool> Insert(View text) {
    if (Grown() > slots_.size() * 7 / 10) Rehash(slots_.empty() ? 16 : slots_.size() * 2);
    std::size_t slot = SlotOf(text);
    if (slots_[slot] != 0) return {slots_[slot] - 1, false};
    const std::size_t number = strings_.Add(text);
    slots_[slot] = static_cast<std::uint32_t>(number + 1);
    return {number, true};
  }

  // Returns the number of `text`, or nothing when it is not in the set.
  [[nodiscard]] std::optional<std::size_t> Find(View text) const {
    if (slots_.empty()) return std::nullopt;
    const std::uint32_t found = slots_[SlotOf(text)];
    if (found == 0) return std::nullopt;
    return found - 1;
  }
  [[nodiscard]] bool Contains(View text) const { return Find(text).has_value(); }

 private:
  [[nodiscard]] std::size_t Grown() const { return strings_.size() + 1; }

  // The slot that holds `text`, or the empty one where it would go
  // (linear probing; slots hold a string's number + 1, 0 when empty).
  [[nodiscard]] std::size_t SlotOf(View text) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = std::hash<View>{}(text) & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t held = slots_[slot];
      if (held == 0 || strings_[held - 1] == text) return slot;
    }
  }

  void Rehash(std::size_t slot_count) {  // not "slots", which Qt takes for itself
    if (slot_count > (std::size_t{1} << 32)) throw std::length_error("too many strings");
    slots_.assign(slot_count, 0);
    const std::size_t mask = slot_count - 1;
    for (std::size_t number = 0; number < strings_.size(); ++number) {
      std::size_t slot = std::hash<View>{}(strings_[number]) & mask;
      while (slots_[slot] != 0) slot = (slot + 1) & mask;
      slots_[slot] = static_cast<std::uint32_t>(number + 1);
    }
  }

  BasicStringList<Char> strings_;
  std::vector<std::uint32_t> slots_;  // a power of two of them, at most 70% in use
};

using StringList = BasicStringList<char>;
using U16StringList = BasicStringList<char16_t>;
using StringSet = BasicStringSet<char>;
using U16StringSet = BasicStringSet<char16_t>;

}  // namespace tessarin

#endif  // TESSARIN_STRING_LIST_H_
