// The addresses a sitemap file lists, as the Sitemaps XML format gives them:
// the <loc> of each <url> of a <urlset>, or of each <sitemap> of a
// <sitemapindex>.
//
//   const Sitemap sitemap = ParseSitemap(bytes);
//   for (const std::string& loc : sitemap.locs) ...  // pages, or sitemaps if index
//
// A small tolerant scanner, not an XML parser: it reads tags, comments,
// CDATA sections, processing instructions and declarations, and no more. It
// never reads a DTD, so no entity a file declares is expanded.
#ifndef TESSARIN_WEB_SITEMAP_H_
#define TESSARIN_WEB_SITEMAP_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessarin::web {

// The most a sitemap file may hold uncompressed: 50 MiB. The transport cuts
// a body (after decompression) at this size before handing it over;
// ParseSitemap reads no further in any case.
inline constexpr std::size_t kMaxSitemapBytes = 50 * 1024 * 1024;
// The most <loc>s read from one file; further ones are ignored.
inline constexpr std::size_t kMaxSitemapLocs = 50'000;
// The longest <loc> kept, in octets; longer ones are ignored.
inline constexpr std::size_t kMaxSitemapLocBytes = 2048;

struct Sitemap {
  // Whether the file is a sitemap index, whose locs name further sitemaps.
  bool index = false;
  // The locs in the order given, white space trimmed, the character
  // references and the five predefined entities (&lt; &gt; &amp; &apos;
  // &quot;) decoded, CDATA taken as it is; a loc holding any other entity
  // reference, or that the file leaves unclosed, is dropped.
  std::vector<std::string> locs;
};

// Reads a sitemap (UTF-8, a byte-order mark allowed). Element names are
// compared without their namespace prefix ("sm:loc" is loc) and without
// regard to case. A file whose first element is neither <urlset> nor
// <sitemapindex> gives no locs.
[[nodiscard]] Sitemap ParseSitemap(std::string_view xml);

// Returns whether `bytes` start as a gzip stream does (1F 8B): a sitemap the
// server sent compressed without saying so (a .xml.gz), which the crawler
// inflates before it reads it.
[[nodiscard]] bool LooksGzipped(std::string_view bytes);

}  // namespace tessarin::web

#endif  // TESSARIN_WEB_SITEMAP_H_
