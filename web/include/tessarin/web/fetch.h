// Fetching pages over HTTP(S) for the collector: many requests at once,
// each a GET whose answer comes back whole, decoded and bounded. The
// platform does the transport (libcurl on Linux, WinHTTP on Windows); what
// to fetch next, redirects included, is the crawler's to decide:
//
//   auto fetcher = MakeFetcher({.user_agent = "Tessarin/1.0"});
//   fetcher->Start(1, "https://a.example/");
//   while (fetcher->Running() > 0) {
//     for (Fetched& done : fetcher->Wait(std::chrono::milliseconds(100))) ...
//   }
#ifndef TESSARIN_WEB_FETCH_H_
#define TESSARIN_WEB_FETCH_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessarin::web {

struct FetchOptions {
  std::string user_agent;  // sent as User-Agent
  std::chrono::milliseconds connect_timeout{10'000};
  // The most a whole answer may take, from the request to its last byte.
  std::chrono::milliseconds response_timeout{30'000};
  // The most of a body kept after decoding; the rest is not read.
  std::size_t max_body = std::size_t{10} << 20;
  // Skips the check of certificates (a warning is the caller's to give).
  bool insecure = false;
  // A PEM file of the certificate authorities to trust instead of the
  // system's (UTF-8 on Windows), read once by MakeFetcher; empty for the
  // system's. On Linux, without it, the environment may name others as it
  // does for the curl tool: CURL_CA_BUNDLE, else SSL_CERT_FILE, a file, and
  // SSL_CERT_DIR, a folder of hashed names.
  std::string ca_file{};
  unsigned max_requests = 8;           // at once, in all
  unsigned max_requests_per_host = 4;  // at once, to one host
};

// What kind of failure ended a request, whatever the transport: each
// program says it in its own words, with the transport's own as a detail.
enum class FetchFailure : std::uint8_t {
  kNone,
  kNoConnection,     // refused, reset or unreachable
  kNoSuchHost,       // the host's name does not resolve
  kTimeout,          // no answer, or no end of it, within the time-outs
  kCertificate,      // TLS: the certificate is not trusted, or the handshake failed
  kHeadersTooLarge,  // the answer's headers are beyond the bound (256 KB in all)
  kBadAnswer,        // not HTTP, or a malformed or self-contradicting answer
  kOther,            // anything else: the transport's words tell
};

// The answer to one request. A redirect is not followed: its status and
// Location come back as they are. An answer whose headers pass 256 KB, or
// whose Content-Length headers disagree, is refused before its body is read
// (kHeadersTooLarge, kBadAnswer).
struct Response {
  int status = 0;  // the HTTP status; 0 when no answer came (see `error`)
  std::string location;      // the Location header, as sent
  std::string content_type;  // the Content-Type header, as sent
  // The body, decoded from gzip, deflate or br as Content-Encoding says, at
  // most FetchOptions::max_body bytes.
  std::string body;
  bool cut = false;  // the body was longer than max_body and is cut there
  // Why no answer came, or why the body is incomplete, in the transport's
  // own words (time-out, refused connection, certificate, bad encoding);
  // empty when all went well.
  std::string error;
  // The kind of that failure; kNone exactly when `error` is empty.
  FetchFailure failure = FetchFailure::kNone;
  std::chrono::milliseconds time{0};  // from the start to the end
};

struct Fetched {
  std::uint64_t id = 0;  // as given to Start
  Response response;
};

// Fetches on the caller's thread: the transport advances only inside Wait.
// Cookies that answers set are kept for later requests of the same fetcher,
// in memory only, as RFC 6265 has a browser keep them, and bounded: at most
// 50 for one domain and 3,000 in all (expired ones go first, then the least
// recently used), none of more than 4,096 bytes; a Domain attribute that
// names a public suffix is refused (on Windows, which has no list of them, a
// name without a dot). A request's Cookie header line takes at most 8,190
// bytes, what servers commonly accept: cookies beyond that are not sent. So
// what a request costs does not grow with the cookies a site sent before.
class Fetcher {
 public:
  virtual ~Fetcher() = default;

  // Starts a GET of `url`, an absolute http or https URL. It waits, queued,
  // while FetchOptions' limits are reached.
  virtual void Start(std::uint64_t id, const std::string& url) = 0;

  // Waits at most `timeout` for requests to end; returns those that ended,
  // which may be none.
  virtual std::vector<Fetched> Wait(std::chrono::milliseconds timeout) = 0;

  // Returns how many requests were started and have not been returned by
  // Wait yet.
  [[nodiscard]] virtual std::size_t Running() const = 0;
};

// Returns the platform's fetcher. Throws FileError (kOpen), naming the file
// and the reason, when FetchOptions::ca_file cannot be read or holds no
// certificate, whether insecure or not.
[[nodiscard]] std::unique_ptr<Fetcher> MakeFetcher(const FetchOptions& options);

}  // namespace tessarin::web

#endif  // TESSARIN_WEB_FETCH_H_
