#include "site_scope.h"

#include <algorithm>

#include "host_labels.h"
#include "page_reading.h"
#include "text_services.h"

namespace tessarin::web::internal {
namespace {

std::string Narrowed(std::u16string_view ascii) {
  std::string narrow;
  for (const char16_t c : ascii) narrow.push_back(static_cast<char>(c));
  return narrow;
}

// Returns `host` without the final dot that names the same host ("a.example."
// is "a.example").
std::string_view WithoutFinalDot(std::string_view host) {
  if (host.size() > 1 && host.back() == '.') host.remove_suffix(1);
  return host;
}

}  // namespace

Site::Site(const std::vector<Url>& starts, bool subdomains) {
  for (const Url& start : starts) {
    std::string host(WithoutFinalDot(start.host));
    if (host.starts_with("www.") && host.size() > 4) host.erase(0, 4);
    if (subdomains && !::tessarin::internal::IsIpAddress(host)) {
      // Where the platform has no public suffix list (Windows), the host
      // itself, without "www.", stands for the registrable domain: its
      // subdomains are the site's.
      const std::u16string wide = Utf16(host);
      const std::u16string_view domain = ::tessarin::internal::RegistrableDomain(wide);
      if (!domain.empty()) host = Narrowed(domain);
      domains_.push_back(host);
    } else {
      hosts_.insert(host);
      hosts_.insert("www." + host);
    }
  }
}

bool Site::Contains(std::string_view host) const {
  host = WithoutFinalDot(host);
  if (hosts_.contains(std::string(host))) return true;
  return std::ranges::any_of(domains_, [&](const std::string& domain) {
    return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                              host[host.size() - domain.size() - 1] == '.');
  });
}

bool Site::Takes(Url& url) const {
  if (!Contains(url.host)) return false;
  url.host = WithoutFinalDot(url.host);
  return true;
}

}  // namespace tessarin::web::internal
