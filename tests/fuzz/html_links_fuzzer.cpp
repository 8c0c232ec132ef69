// ExtractLinks on any page: it ends, every anchor is at most 200 characters
// and holds no white space it should have collapsed, and, on pages made of
// what Gumbo reads as the standard does, the links (href and kind, in the
// order of their tags) and the base href are those of Gumbo's tree (see
// gumbo_links.h). Gumbo's decoder makes control
// characters and noncharacters U+FFFD, which the standard keeps: the page
// compared has them so replaced.
//
// Input: the page, a byte below 0x80 being that ASCII character; 0x80 to
// 0xEF pick a unit from a small alphabet (a Cyrillic letter, no-break space,
// lone surrogates, U+FFFD, NUL); a byte from 0xF0 up is followed by two
// bytes of any unit at all.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "gumbo_links.h"
#include "tessarin/web/html_links.h"
#include "test_text.h"

namespace tessarin::fuzz {
namespace {

constexpr std::u16string_view kAlphabet{u"ж\u00A0\xD800\xDC00\uFFFD\0", 6};

std::u16string TakePage(FuzzInput& input) {
  std::u16string page;
  while (!input.empty()) {
    const std::uint8_t byte = input.Byte();
    if (byte < 0x80) {
      page += static_cast<char16_t>(byte);
    } else {
      page += byte < 0xF0 ? kAlphabet[byte % kAlphabet.size()] : input.Unit();
    }
  }
  return page;
}

std::size_t CodePoints(std::u16string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool low_after_high = i > 0 && text[i] >= 0xDC00 && text[i] <= 0xDFFF &&
                                text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
    if (!low_after_high) ++count;
  }
  return count;
}

bool IsAsciiWhite(char16_t c) {
  return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' ';
}

// Whether the page holds what Gumbo legitimately reads otherwise: foreign
// content, which ExtractLinks leaves at other end tags where the page is
// malformed (see html_links_gumbo_test.cpp); <select> and <frameset>, where
// the tree builder drops an <a>;
// NUL; a numeric reference of eight digits or more, which may pass 32 bits
// (where Gumbo's value wraps round).
bool GumboReadsOtherwise(std::string_view utf8) {
  std::string lower(utf8);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  for (const std::string_view word : {"svg", "math", "select", "frameset"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  if (lower.find('\0') != std::string::npos) return true;
  for (std::size_t at = lower.find("&#"); at != std::string::npos; at = lower.find("&#", at + 1)) {
    std::size_t p = at + 2;
    if (p < lower.size() && lower[p] == 'x') ++p;
    const std::size_t digits = p;
    while (p < lower.size() && std::isxdigit(static_cast<unsigned char>(lower[p]))) ++p;
    if (p - digits >= 8) return true;
  }
  return false;
}

// The page with what Gumbo's decoder replaces by U+FFFD so replaced: lone
// surrogates, and the control characters and noncharacters the standard
// only warns of.
std::u16string AsGumboReadsIt(std::u16string_view page) {
  std::u16string read;
  for (std::size_t i = 0; i < page.size(); ++i) {
    const char16_t c = page[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < page.size() && page[i + 1] >= 0xDC00 && page[i + 1] <= 0xDFFF) {
      const char32_t point = 0x10000 + ((c - 0xD800) << 10) + (page[i + 1] - 0xDC00);
      if ((point & 0xFFFE) == 0xFFFE) {
        read += u'\xFFFD';
      } else {
        read += c;
        read += page[i + 1];
      }
      ++i;
      continue;
    }
    const bool replaced = (c >= 0xD800 && c <= 0xDFFF) || (c >= 0x01 && c <= 0x08) || c == 0x0B ||
                          (c >= 0x0E && c <= 0x1F) || (c >= 0x7F && c <= 0x9F) ||
                          (c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFFE || c == 0xFFFF;
    read += replaced ? u'\xFFFD' : c;
  }
  return read;
}

void Show(const char* whose, const testing::PageLinkList& links) {
  std::fprintf(stderr, "%s links:\n", whose);
  for (const std::string& link : links.links) std::fprintf(stderr, "  [%s]\n", link.c_str());
  if (links.base_href) std::fprintf(stderr, "  base [%s]\n", links.base_href->c_str());
}

void ShowDifference(const std::string& page, const testing::PageLinkList& ours,
                    const testing::PageLinkList& gumbo) {
  std::fprintf(stderr, "page:\n%s\n", page.c_str());
  Show("ExtractLinks's", ours);
  Show("Gumbo's", gumbo);
}

}  // namespace
}  // namespace tessarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  fuzz::FuzzInput input(data, size);
  const std::u16string page = fuzz::TakePage(input);
  for (const web::PageLink& link : web::ExtractLinks(page).links) {
    FUZZ_CHECK(fuzz::CodePoints(link.anchor) <= web::kMaxAnchorCharacters);
    FUZZ_CHECK(link.anchor.empty() || (!fuzz::IsAsciiWhite(link.anchor.front()) &&
                                       !fuzz::IsAsciiWhite(link.anchor.back())));
    FUZZ_CHECK(link.anchor.find(u"  ") == std::u16string::npos);
  }

  const std::u16string comparable = fuzz::AsGumboReadsIt(page);
  const std::string utf8 = testing::U8(comparable);
  if (fuzz::GumboReadsOtherwise(utf8)) return 0;
  const testing::PageLinkList ours = testing::ExtractedLinks(comparable);
  const testing::PageLinkList gumbo = testing::GumboLinks(utf8);
  if (ours != gumbo) fuzz::ShowDifference(utf8, ours, gumbo);
  FUZZ_CHECK(ours == gumbo);
  return 0;
}
