// The links of a page as ExtractLinks finds them and as Gumbo's tree holds
// them, in one form to compare; for the tests that link Gumbo (Linux).
//
// Gumbo's tree is read as ExtractLinks reads tags: each HTML <a href> and
// <area href> element and each SVG <a> with an href or an xlink:href (href
// first, as SVG 2 has it: browsers follow both) that a tag made (not a copy
// the tree builder made of one to reopen or move it), outside template
// contents, in the order of the tags in the page; and the href of the first
// HTML <base> tag that has one.
#ifndef TESSARIN_TESTS_SUPPORT_GUMBO_LINKS_H_
#define TESSARIN_TESTS_SUPPORT_GUMBO_LINKS_H_

#include <gumbo.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessarin/web/html_links.h"
#include "test_text.h"

namespace tessarin::testing {

struct PageLinkList {
  std::vector<std::string> links;  // "href" for an <a>, "area href" for an <area>, UTF-8
  std::optional<std::string> base_href;

  friend bool operator==(const PageLinkList&, const PageLinkList&) = default;
};

inline PageLinkList ExtractedLinks(std::u16string_view page) {
  const web::PageLinks page_links = web::ExtractLinks(page);
  PageLinkList found;
  for (const web::PageLink& link : page_links.links) {
    found.links.push_back((link.area ? "area " : "") + U8(link.href));
  }
  if (page_links.base_href) found.base_href = U8(*page_links.base_href);
  return found;
}

// The first attribute named href in `attributes` of `space` (Gumbo names
// an SVG element's xlink:href "href", in the XLink namespace).
inline const GumboAttribute* Href(const GumboVector& attributes,
                                  GumboAttributeNamespaceEnum space) {
  for (unsigned i = 0; i < attributes.length; ++i) {
    const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
    if (attribute->attr_namespace == space && std::string_view(attribute->name) == "href") {
      return attribute;
    }
  }
  return nullptr;
}

// What one parse of Gumbo's allocates, each block linked in behind a header,
// so that the blocks Gumbo leaves allocated once its output is destroyed
// (the strings of some tokens it drops) are freed with the arena: a
// process that parses many pages, a fuzz target above all, neither grows
// nor has a leak check run after every such page.
class GumboArena {
 public:
  GumboArena() {
    options_.allocator = &Allocate;
    options_.deallocator = &Deallocate;
    options_.userdata = this;
  }
  ~GumboArena() {
    while (first_ != nullptr) Deallocate(this, first_ + 1);
  }
  GumboArena(const GumboArena&) = delete;
  GumboArena& operator=(const GumboArena&) = delete;

  [[nodiscard]] const GumboOptions* options() const { return &options_; }

 private:
  struct alignas(std::max_align_t) Header {
    Header* before;
    Header* after;
  };

  static void* Allocate(void* userdata, std::size_t size) {
    auto* arena = static_cast<GumboArena*>(userdata);
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (header == nullptr) return nullptr;
    *header = Header{nullptr, arena->first_};
    if (arena->first_ != nullptr) arena->first_->before = header;
    arena->first_ = header;
    return header + 1;
  }
  static void Deallocate(void* userdata, void* block) {
    if (block == nullptr) return;
    auto* arena = static_cast<GumboArena*>(userdata);
    Header* header = static_cast<Header*>(block) - 1;
    if (header->before != nullptr) {
      header->before->after = header->after;
    } else {
      arena->first_ = header->after;
    }
    if (header->after != nullptr) header->after->before = header->before;
    std::free(header);
  }

  GumboOptions options_ = kGumboDefaultOptions;
  Header* first_ = nullptr;
};

// The links of `page` (UTF-8) in Gumbo's tree.
inline PageLinkList GumboLinks(std::string_view page) {
  GumboArena arena;
  GumboOutput* output = gumbo_parse_with_options(arena.options(), page.data(), page.size());
  std::vector<std::pair<unsigned, std::string>> links;  // by the offset of their tag
  std::optional<std::pair<unsigned, std::string>> base;
  std::vector<const GumboNode*> pending = {output->root};
  while (!pending.empty()) {
    const GumboNode* node = pending.back();
    pending.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT) continue;  // template contents too
    const GumboElement& element = node->v.element;
    const bool html = element.tag_namespace == GUMBO_NAMESPACE_HTML;
    const bool svg = element.tag_namespace == GUMBO_NAMESPACE_SVG;
    const GumboAttribute* href = Href(element.attributes, GUMBO_ATTR_NAMESPACE_NONE);
    if (svg && href == nullptr) href = Href(element.attributes, GUMBO_ATTR_NAMESPACE_XLINK);
    const bool copy = (node->parse_flags & (GUMBO_INSERTION_ADOPTION_AGENCY_CLONED |
                                            GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT)) != 0;
    const unsigned offset = element.start_pos.offset;
    if (href != nullptr && !copy) {
      if (element.tag == GUMBO_TAG_A && (html || svg)) {
        links.emplace_back(offset, href->value);
      } else if (element.tag == GUMBO_TAG_AREA && html) {
        links.emplace_back(offset, std::string("area ") + href->value);
      } else if (element.tag == GUMBO_TAG_BASE && html && (!base || offset < base->first)) {
        base.emplace(offset, href->value);
      }
    }
    for (unsigned i = 0; i < element.children.length; ++i) {
      pending.push_back(static_cast<const GumboNode*>(element.children.data[i]));
    }
  }
  gumbo_destroy_output(arena.options(), output);
  std::stable_sort(links.begin(), links.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  PageLinkList found;
  for (auto& link : links) found.links.push_back(std::move(link.second));
  if (base) found.base_href = std::move(base->second);
  return found;
}

}  // namespace tessarin::testing

#endif  // TESSARIN_TESTS_SUPPORT_GUMBO_LINKS_H_
