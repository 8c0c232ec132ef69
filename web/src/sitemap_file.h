// A sitemap file as the crawl reads it: inflated first when its bytes are
// gzip's, within a bound, then parsed for its locs.
#ifndef TESSARIN_WEB_SRC_SITEMAP_FILE_H_
#define TESSARIN_WEB_SRC_SITEMAP_FILE_H_

#include <string_view>

#include "tessarin/web/crawler.h"
#include "tessarin/web/sitemap.h"

namespace tessarin::web::internal {

// Returns the locs of a sitemap file, inflated first when it is gzipped (a
// .xml.gz the server sent as it is), at most kMaxSitemapInflatedBytes of it;
// a cut or a fault of the gzip data is told in `record`.
[[nodiscard]] Sitemap ReadSitemapFile(std::string_view body, PageRecord& record);

}  // namespace tessarin::web::internal

#endif  // TESSARIN_WEB_SRC_SITEMAP_FILE_H_
