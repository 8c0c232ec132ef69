// An iterator over a container that hands out its items by value, read by
// index (container[i]): the compact lists (StringList, web::PageTable) make
// each item as it is asked for, so there is nothing to refer to.
//
//   using iterator = IndexIterator<PageTable, PageRecord>;
//   for (const PageRecord& record : table) ...
#ifndef TESSARIN_INDEX_ITERATOR_H_
#define TESSARIN_INDEX_ITERATOR_H_

#include <cstddef>
#include <iterator>

namespace tessarin {

template <class Container, class Value>
class IndexIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = Value;

  IndexIterator() = default;
  IndexIterator(const Container* container, std::size_t at) : container_(container), at_(at) {}
  Value operator*() const { return (*container_)[at_]; }
  IndexIterator& operator++() {
    ++at_;
    return *this;
  }
  IndexIterator operator++(int) {
    IndexIterator before = *this;
    ++at_;
    return before;
  }
  friend bool operator==(const IndexIterator& a, const IndexIterator& b) { return a.at_ == b.at_; }

 private:
  const Container* container_ = nullptr;
  std::size_t at_ = 0;
};

}  // namespace tessarin

#endif  // TESSARIN_INDEX_ITERATOR_H_
