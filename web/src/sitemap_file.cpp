/*
 * Turns a sitemap's body into its locs, noting in the page's record when inflating it failed or
 * was cut.
 */
#include "sitemap_file.h"

#include <string>

#include "gunzip.h"

namespace tessarin::web::internal {

Sitemap ReadSitemapFile(std::string_view body, PageRecord& record) {
  if (!LooksGzipped(body)) return ParseSitemap(body);
  const Inflated xml = Gunzip(body, kMaxSitemapInflatedBytes);
  if (!xml.error.empty()) {
    record.problem = PageProblem::kSitemapNotInflated;
    record.detail = xml.error;
  } else if (xml.cut) {
    record.problem = PageProblem::kSitemapCut;
    record.detail = std::to_string(xml.bytes.size());
  }
  // Reached after an error or cut too, with whatever bytes were inflated.
  return ParseSitemap(xml.bytes);
}

}  // namespace tessarin::web::internal
