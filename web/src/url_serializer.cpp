// The URL serialiser: a URL's href, and the URL as it is shown.
#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>

#include "tessarin/web/url.h"
#include "utf16.h"

namespace tessarin::web {

std::string Url::HrefWithoutFragment() const {
  std::string href;
  AppendHrefWithoutFragment(href);
  return href;
}

void Url::AppendHrefWithoutFragment(std::string& href) const {
  // Made for every link of every page: its size first, then its parts.
  const bool special = IsSpecial();
  const bool userinfo = special && (!username.empty() || !password.empty());
  // A port has five digits at most. Size 0 stands for no port, since even port 0 takes one digit.
  char port_digits[8];
  const std::size_t port_size =
      special && port ? static_cast<std::size_t>(std::to_chars(port_digits, std::end(port_digits), *port).ptr - port_digits)
                      : 0;
  const std::size_t size =
      scheme.size() + 1 + (special ? 2 + host.size() : 0) +
      (userinfo ? username.size() + (password.empty() ? 0 : 1 + password.size()) + 1 : 0) +
      (port_size > 0 ? 1 + port_size : 0) + path.size() + (query ? 1 + query->size() : 0);
  const std::size_t old_size = href.size();
  href.resize(old_size + size);
  // Taken after the resize, which may move the string's buffer.
  char* out = href.data() + old_size;
  const auto put = [&out](std::string_view part) {
    std::copy(part.begin(), part.end(), out);
    out += part.size();
  };
  put(scheme);
  put(":");
  if (special) {
    put("//");
    if (userinfo) {
      put(username);
      if (!password.empty()) (put(":"), put(password));
      put("@");
    }
    put(host);
    if (port_size > 0) (put(":"), put({port_digits, port_size}));
  }
  put(path);
  if (query) (put("?"), put(*query));
}

// Leaves out the password and the fragment. The 16 spare bytes cover the separators and a port, 11
// at most; a longer decoded host just makes the string grow.
std::string Url::Shown() const {
  if (!IsSpecial()) return HrefWithoutFragment();
  std::string shown;
  shown.reserve(scheme.size() + username.size() + host.size() + path.size() +
                (query ? query->size() : 0) + 16);
  (shown += scheme) += "://";
  if (!username.empty()) (shown += username) += '@';
  if (host.find("xn--") == std::string::npos) {
    shown += host;  // DisplayHost shows a host without punycode as it is
  } else {
    ::tessarin::internal::AppendUtf8(shown, DisplayHost(host));
  }
  if (port) (shown += ':') += std::to_string(*port);
  shown += path;
  if (query) (shown += '?') += *query;
  return shown;
}

std::string Url::Href() const {
  std::string href = HrefWithoutFragment();
  // A fragment that is present but empty still gives its "#".
  if (fragment) href += "#" + *fragment;
  return href;
}

}  // namespace tessarin::web
