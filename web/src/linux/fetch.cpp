// The fetcher on Linux: libcurl's multi interface, one easy handle per
// request, driven on the caller's thread. Requests wait in the fetcher's own
// queues, one per host, until both limits let them start, so that Start never
// blocks and a request's time-outs run only from when it really starts.
//
// The head of every answer passes through CheckHead (curl_transfer.h),
// which refuses what libcurl would take: headers beyond kMaxHeaderBytes in
// all, and Content-Length headers that disagree. The certificate authorities are
// FetchOptions::ca_file, read once, or else those the environment names as
// it does for the curl tool, or else the system's.
#include "tessarin/web/fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <map>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "ca_file.h"
#include "cookies.h"
#include "linux/curl_transfer.h"
#include "tessarin/ascii.h"

namespace tessarin::web {
namespace {

using Clock = std::chrono::steady_clock;
using internal::CheckHead;
using internal::KeepBody;
using internal::Refuse;
using internal::Transfer;

// Calls curl_global_init once for the process; libcurl is never cleaned up,
// as it may serve more than one fetcher.
void InitCurlOnce() {
  static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (result != CURLE_OK) {
    throw std::runtime_error(std::string("libcurl could not start: ") + curl_easy_strerror(result));
  }
}

// Returns the lower-case host name of `url`, or "" when it has none, so that
// requests to one host share one limit.
std::string HostOf(const std::string& url) {
  CURLU* parsed = curl_url();
  std::string host;
  char* part = nullptr;
  if (parsed != nullptr && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
    host = part;
    curl_free(part);
  }
  curl_url_cleanup(parsed);
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return host;
}

struct Request {
  std::uint64_t id = 0;
  std::string url;
};

// Where the fetcher finds the certificate authorities to trust: the
// PEM text of FetchOptions::ca_file, or the file and folder that the
// environment names (CURL_CA_BUNDLE, else SSL_CERT_FILE and SSL_CERT_DIR),
// or none of these for libcurl's own, the system's.
struct Authorities {
  std::string pem;
  std::string file;
  std::string folder;
};

// Returns the value of the environment variable `name`, "" when unset.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

Authorities AuthoritiesFor(const FetchOptions& options) {
  Authorities authorities;
  if (!options.ca_file.empty()) {
    authorities.pem = internal::ReadCaFile(options.ca_file).pem;
    return authorities;
  }
  authorities.file = Environment("CURL_CA_BUNDLE");
  if (authorities.file.empty()) {
    authorities.file = Environment("SSL_CERT_FILE");
    authorities.folder = Environment("SSL_CERT_DIR");
  }
  return authorities;
}

class CurlFetcher final : public Fetcher {
 public:
  explicit CurlFetcher(const FetchOptions& options)
      : options_(options), authorities_(AuthoritiesFor(options)) {
    InitCurlOnce();
    options_.max_requests = std::max(1U, options_.max_requests);
    options_.max_requests_per_host = std::max(1U, options_.max_requests_per_host);
    share_ = curl_share_init();
    multi_ = curl_multi_init();
    if (share_ == nullptr || multi_ == nullptr) {
      Release();
      throw std::runtime_error("libcurl could not start: out of memory");
    }
    // Names and TLS sessions are shared by every request; cookies are the
    // fetcher's own jar's, not libcurl's.
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // A second bound beside the fetcher's own queues.
    curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS,
                      static_cast<long>(options_.max_requests));
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS,
                      static_cast<long>(options_.max_requests_per_host));
  }

  CurlFetcher(const CurlFetcher&) = delete;
  CurlFetcher& operator=(const CurlFetcher&) = delete;

  ~CurlFetcher() override { Release(); }

  void Start(std::uint64_t id, const std::string& url) override {
    Host& host = hosts_[HostOf(url)];
    host.waiting.push_back({next_sequence_++, {id, url}});
    ++running_;
  }

  std::vector<Fetched> Wait(std::chrono::milliseconds timeout) override {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
      StartWaiting();
      int still_running = 0;
      curl_multi_perform(multi_, &still_running);
      std::vector<Fetched> ended = TakeEnded();
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (!ended.empty() || left.count() <= 0) {
        running_ -= ended.size();
        return ended;
      }
      curl_multi_poll(multi_, nullptr, 0,
                      static_cast<int>(std::min<std::int64_t>(left.count(), 1'000'000)), nullptr);
    }
  }

  [[nodiscard]] std::size_t Running() const override { return running_; }

 private:
  struct Queued {
    std::uint64_t sequence = 0;
    Request request;
  };
  // The requests to one host: those under way and those waiting, in order.
  struct Host {
    unsigned active = 0;
    std::deque<Queued> waiting;
  };

  // Starts waiting requests, the longest waiting first, while both limits
  // allow.
  void StartWaiting() {
    while (transfers_.size() < options_.max_requests) {
      Host* next = nullptr;
      std::string_view next_name;
      for (auto& [name, host] : hosts_) {
        if (host.waiting.empty() || host.active >= options_.max_requests_per_host) continue;
        if (next == nullptr || host.waiting.front().sequence < next->waiting.front().sequence) {
          next = &host;
          next_name = name;
        }
      }
      if (next == nullptr) return;
      Request request = std::move(next->waiting.front().request);
      next->waiting.pop_front();
      ++next->active;
      Begin(std::move(request), std::string(next_name));
    }
  }

  // Makes the easy handle of `request` and hands it to the multi handle; a
  // request that cannot begin ends at once with the reason.
  void Begin(Request request, std::string host) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = request.id;
    transfer->host = std::move(host);
    transfer->max_body = options_.max_body;
    transfer->start = Clock::now();
    transfer->easy = curl_easy_init();
    if (transfer->easy == nullptr) {
      Refuse(*transfer, FetchFailure::kOther, "the request could not begin: out of memory");
      End(std::move(transfer));
      return;
    }
    Configure(*transfer, request.url);
    SendCookies(transfer->easy, request.url);
    const CURLMcode added = curl_multi_add_handle(multi_, transfer->easy);
    if (added != CURLM_OK) {
      Refuse(*transfer, FetchFailure::kOther, curl_multi_strerror(added));
      curl_easy_cleanup(std::exchange(transfer->easy, nullptr));
      End(std::move(transfer));
      return;
    }
    CURL* easy = transfer->easy;
    transfers_.emplace(easy, std::move(transfer));
  }

  void Configure(Transfer& transfer, const std::string& url) const {
    CURL* easy = transfer.easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error.data());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    // "" offers every encoding this libcurl decodes (gzip, deflate, br).
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(
        easy, CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::max<std::int64_t>(1, options_.connect_timeout.count())));
    curl_easy_setopt(
        easy, CURLOPT_TIMEOUT_MS,
        static_cast<long>(std::max<std::int64_t>(1, options_.response_timeout.count())));
    const long verify = options_.insecure ? 0L : 1L;
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, verify);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, options_.insecure ? 0L : 2L);
    TrustAuthorities(easy);
    if (!options_.user_agent.empty()) {
      curl_easy_setopt(easy, CURLOPT_USERAGENT, options_.user_agent.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_SHARE, share_);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, KeepBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, CheckHead);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  }

  // Tells `easy` the certificate authorities to trust: the CA file's alone
  // (no bundle, no folder of libcurl's own), or the environment's beside
  // libcurl's, or libcurl's.
  void TrustAuthorities(CURL* easy) const {
    if (!authorities_.pem.empty()) {
      // The text lives as long as the fetcher, longer than any handle.
      curl_blob blob{const_cast<char*>(authorities_.pem.data()), authorities_.pem.size(),
                     CURL_BLOB_NOCOPY};
      curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
      curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
      curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
      return;
    }
    if (!authorities_.file.empty()) {
      curl_easy_setopt(easy, CURLOPT_CAINFO, authorities_.file.c_str());
    }
    if (!authorities_.folder.empty()) {
      curl_easy_setopt(easy, CURLOPT_CAPATH, authorities_.folder.c_str());
    }
  }

  // Sends the jar's cookies for `url` with the request of `easy`.
  void SendCookies(CURL* easy, const std::string& url) {
    const std::string cookies = cookies_.HeaderFor(url);
    if (!cookies.empty()) curl_easy_setopt(easy, CURLOPT_COOKIE, cookies.c_str());
  }

  // Keeps in the jar the cookies that the answer of `easy` set: every
  // Set-Cookie header, read in one pass over the headers (curl_easy_header
  // by index would walk them all for each one).
  void KeepCookies(CURL* easy) {
    std::vector<std::string> set_cookies;
    for (curl_header* header = nullptr;
         (header = curl_easy_nextheader(easy, CURLH_HEADER, -1, header)) != nullptr;) {
      if (EqualsIgnoringAsciiCase(header->name, "Set-Cookie")) {
        set_cookies.emplace_back(header->value);
      }
    }
    // Redirects are not followed: the URL of the answer is the request's.
    const char* url = nullptr;
    if (!set_cookies.empty() && curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK &&
        url != nullptr) {
      cookies_.Keep(url, set_cookies);
    }
  }

  // Returns the requests that libcurl reports ended, with their answers.
  std::vector<Fetched> TakeEnded() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      const auto found = transfers_.find(message->easy_handle);
      if (found == transfers_.end()) continue;
      std::unique_ptr<Transfer> transfer = std::move(found->second);
      transfers_.erase(found);
      internal::FinishTransfer(*transfer, message->data.result);
      KeepCookies(transfer->easy);
      curl_multi_remove_handle(multi_, transfer->easy);
      curl_easy_cleanup(std::exchange(transfer->easy, nullptr));
      End(std::move(transfer));
    }
    return std::exchange(ended_, {});
  }

  // Records `transfer` as ended, to be returned by Wait, and frees its slot.
  void End(std::unique_ptr<Transfer> transfer) {
    transfer->response.time =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - transfer->start);
    const auto host = hosts_.find(transfer->host);
    if (host != hosts_.end()) {
      --host->second.active;
      if (host->second.active == 0 && host->second.waiting.empty()) hosts_.erase(host);
    }
    ended_.push_back({transfer->id, std::move(transfer->response)});
  }

  void Release() {
    for (auto& [easy, transfer] : transfers_) {
      curl_multi_remove_handle(multi_, easy);
      curl_easy_cleanup(easy);
    }
    transfers_.clear();
    if (multi_ != nullptr) curl_multi_cleanup(std::exchange(multi_, nullptr));
    if (share_ != nullptr) curl_share_cleanup(std::exchange(share_, nullptr));
  }

  FetchOptions options_;
  Authorities authorities_;
  internal::CookieJar cookies_;
  CURLSH* share_ = nullptr;
  CURLM* multi_ = nullptr;
  std::map<std::string, Host> hosts_;
  std::map<CURL*, std::unique_ptr<Transfer>> transfers_;
  std::vector<Fetched> ended_;
  std::uint64_t next_sequence_ = 0;
  std::size_t running_ = 0;
};

}  // namespace

std::unique_ptr<Fetcher> MakeFetcher(const FetchOptions& options) {
  return std::make_unique<CurlFetcher>(options);
}

}  // namespace tessarin::web
