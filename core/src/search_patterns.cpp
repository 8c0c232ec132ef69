// The forms of an expected entry that the space, www and idn hints look for.
#include "search_patterns.h"

#include "host_names.h"

namespace tessarin::internal {
namespace {

using Line = LinkList::Index;

constexpr std::u16string_view kWwwPrefix = u"www.";

// Whether `unit` is white space: the characters with Unicode's White_Space
// property, a list that has stayed the same since Unicode 6.0. All are in the
// Basic Multilingual Plane, so one unit each.
constexpr bool IsWhiteSpace(char16_t unit) {
  return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0xA0 ||
         unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 ||
         unit == 0x2029 || unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

std::u16string_view TrimWhiteSpace(std::u16string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

SearchPatterns::SearchPatterns(const LinkList& expected) {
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

void SearchPatterns::AddFormsOf(std::size_t i) {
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

std::size_t SearchPatterns::Add(std::u16string_view form) {
  if (form.empty()) return kNoPattern;
  patterns_.push_back(form);
  return patterns_.size() - 1;
}

}  // namespace tessarin::internal
