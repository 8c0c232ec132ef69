// The site of a crawl: the hosts that its links are told apart by, those
// of its pages and those outside it.
#ifndef TESSARIN_WEB_INTERNAL_SITE_SCOPE_H_
#define TESSARIN_WEB_INTERNAL_SITE_SCOPE_H_

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "tessarin/web/url.h"

namespace tessarin::web::internal {

// The hosts that make the site: those of the start URLs, with and without
// "www." and a final dot, or every subdomain of their registrable domains.
// Read from any thread.
class Site {
 public:
  Site(const std::vector<Url>& starts, bool subdomains);
  [[nodiscard]] bool Contains(std::string_view host) const;
  // Returns whether `url` is on the site; when it is, its host loses the
  // final dot it may have had, so that it names its page as the site's
  // other links do (and as resolvers find it).
  [[nodiscard]] bool Takes(Url& url) const;

 private:
  std::unordered_set<std::string> hosts_;
  std::vector<std::string> domains_;  // each with all its subdomains
};

}  // namespace tessarin::web::internal

#endif  // TESSARIN_WEB_INTERNAL_SITE_SCOPE_H_
