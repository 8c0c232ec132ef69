// The fetcher on Windows: WinHTTP's synchronous requests, each run to its
// end on one of a few worker threads of the fetcher, in one WinHTTP session
// (which pools the connections). The cookies are the fetcher's own jar's,
// not WinHTTP's, which would keep every one a site sends. Requests
// wait in the fetcher's own queue while its limits are reached; answers go
// back to the caller's thread through a queue that Wait empties.
//
// A request's time limit is kept by the worker itself: before each call
// that may block, the request's time-outs are set to what is left of it.
// The end of the fetcher cancels the requests under way by closing their
// handles from its own thread, as WinHTTP allows: handles are opened and
// closed under the transport's lock, and none is opened once it ends, so
// the value of a handle closed that way is never one a worker opened anew.
// It waits for its workers a second at most: Wine's WinHTTP cancels no call
// under way, and such a worker ends on its own at the request's time limit.
//
// Where WinHTTP decodes no Content-Encoding (Wine's), the fetcher inflates
// gzip and deflate bodies itself, with the core's bounded inflater.
//
// Every failure gets its kind from its error code (winhttp_errors.h), a
// time-out whenever the request's time is up. An answer's head is refused
// past kMaxHeaderBytes or with Content-Length headers that disagree, before
// its body is read. With a CA file, WinHTTP's own checks of the server's
// certificate are let pass and the fetcher's (server_certificate.h) run in
// the callback before the request is sent; a certificate it refuses closes
// the request there, so that nothing is sent (Wine's WinHTTP sends the
// request all the same, but nothing of the answer is read).
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "answer_framing.h"
#include "cookies.h"
#include "gunzip.h"
#include "tessarin/web/fetch.h"
#include "windows/server_certificate.h"
#include "windows/wide_text.h"
#include "windows/winhttp_errors.h"

namespace tessarin::web {
namespace {

using Clock = std::chrono::steady_clock;
using internal::ErrorText;
using internal::Utf8;
using internal::Wide;

struct InternetCloser {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};

// A WinHTTP handle that closes itself.
using Internet = std::unique_ptr<void, InternetCloser>;

// Records the failure of a call that left `code`: a time-out once `deadline`
// has passed, whatever the call says.
void Fail(Response& response, Clock::time_point deadline, DWORD code) {
  if (Clock::now() >= deadline) code = ERROR_WINHTTP_TIMEOUT;
  response.failure = internal::FailureOfError(code);
  if (response.failure == FetchFailure::kNone) response.failure = FetchFailure::kOther;
  response.error = ErrorText(code);
  if (response.failure == FetchFailure::kTimeout) response.error.insert(0, "time-out: ");
}

// Records a failure that the fetcher names itself.
void Fail(Response& response, FetchFailure kind, std::string error) {
  response.failure = kind;
  response.error = std::move(error);
}

// Adds `cookies`, a Cookie header's value, to the headers of `request`,
// unless it is empty.
void AddCookieHeader(HINTERNET request, const std::string& cookies) {
  if (cookies.empty()) return;
  const std::wstring header = L"Cookie: " + Wide(cookies);
  WinHttpAddRequestHeaders(request, header.c_str(), static_cast<DWORD>(header.size()),
                           WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
}

// Returns every value of the header `query` of the answer, in order.
std::vector<std::string> HeaderValues(HINTERNET request, DWORD query) {
  std::vector<std::string> values;
  for (DWORD index = 0;;) {
    DWORD size = 0;
    DWORD next = index;
    WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, &next);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return values;
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    next = index;
    if (!WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             &next) ||
        next <= index) {
      return values;
    }
    value.resize(size / sizeof(wchar_t));
    values.push_back(Utf8(value));
    index = next;
  }
}

// One request: what Start was given, the host it counts against, and what
// WinHttpCrackUrl made of the URL.
struct Job {
  std::uint64_t id = 0;
  std::wstring url;
  std::wstring host;  // lower case
  INTERNET_PORT port = 0;
  bool secure = false;
  std::wstring object;  // the path and the query
};

// Splits `url` into `job`; returns the reason when it is not an absolute
// http or https URL.
std::string CrackUrl(const std::string& url, Job& job) {
  job.url = Wide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength =
      parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (job.url.empty() || !WinHttpCrackUrl(job.url.c_str(), 0, 0, &parts)) {
    return "not an absolute URL: " + url;
  }
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    return "not an http or https URL: " + url;
  }
  if (parts.dwHostNameLength == 0) return "no host in the URL: " + url;
  job.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  job.port = parts.nPort;
  job.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  CharLowerBuffW(job.host.data(), static_cast<DWORD>(job.host.size()));
  job.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  job.object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (job.object.empty() || job.object.front() != L'/') job.object.insert(0, 1, L'/');
  return {};
}

// Returns whether `host` (lower case) is a name that RFC 6761 keeps for the
// loopback: "localhost" and every name under it.
bool IsLoopbackName(std::wstring_view host) {
  return host == L"localhost" || host.ends_with(L".localhost");
}

// The Host header that a request to `job` connected to the loopback by
// address still names its host with.
std::wstring HostHeaderOf(const Job& job) {
  std::wstring header = L"Host: " + job.host;
  const INTERNET_PORT usual = job.secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  if (job.port != usual) header += L":" + std::to_wstring(job.port);
  return header;
}

class Transport;

// The check of a server's certificate against the CA file, as the callback
// before sending finds it through the request's context, and what it found.
struct CertificateCheck {
  Transport* transport = nullptr;
  std::wstring host;
  bool checked = false;  // the callback ran
  bool closed = false;   // it closed the request's handle
  std::string refused;   // why the certificate is refused; "" when it is not
};

// What the fetcher's workers share with it: the session, the queues and
// the requests under way. A worker holds it as long as it runs, so that a
// worker that WinHTTP keeps in a call the fetcher could not cancel (Wine's
// WinHTTP cancels none) may outlive the fetcher and end on its own.
class Transport {
 public:
  explicit Transport(const FetchOptions& options);

  // Queues a request for the workers.
  void Queue(Job job);
  // Gives an answer back to the fetcher.
  void Answer(Fetched done);
  // Waits at most `timeout` for answers; returns those that came.
  std::vector<Fetched> TakeAnswers(std::chrono::milliseconds timeout);
  // Takes requests from the queue and runs them, until the end.
  void Work();
  // Ends the work: no request starts any more, and those under way are
  // cancelled by closing their handles.
  void End();
  // Waits at most `timeout` for every worker to return from Work; returns
  // whether they all did.
  bool WaitForWorkers(std::chrono::milliseconds timeout);

  const std::string& session_error() const { return session_error_; }
  bool has_session() const { return session_ != nullptr; }

  // Checks the certificate of the server that `request` is connected to,
  // for `check`, and closes the request when it is refused. Called by
  // WinHTTP before it sends the request.
  void CheckCertificate(HINTERNET request, CertificateCheck& check);

 private:
  // Returns the first waiting request whose host is below its limit, taken
  // from the queue and counted against the host; false when there is none.
  bool TakeJob(Job& job);
  // Runs one request to its end.
  Response Fetch(const Job& job);
  // Opens the connection and the request of `job` and counts the request
  // among those under way; nullptr when the work ends (or the opening
  // fails, GetLastError telling why).
  HINTERNET OpenRequest(const Job& job, Internet& connection);
  // Closes a request that OpenRequest opened, unless End closed it already.
  void CloseRequest(HINTERNET request);
  // Has WinHTTP call CheckCertificate, with `check`, before it sends the
  // request; false when it cannot.
  bool WatchCertificate(HINTERNET request, CertificateCheck& check);
  // Sends the request and reads the answer into `response`, once `check`,
  // when there is one, let the certificate pass.
  void Exchange(HINTERNET request, Clock::time_point deadline, CertificateCheck* check,
                Response& response);
  // Reads the body, at most max_body bytes of it, inflated by `inflater`
  // when there is one.
  void ReadBody(HINTERNET request, Clock::time_point deadline, internal::Inflater* inflater,
                Response& response);
  // Sets the time-outs of `request` to what is left until `deadline`;
  // false when nothing is left.
  bool LimitTo(HINTERNET request, Clock::time_point deadline) const;

  const FetchOptions options_;
  // The CA file's authorities; none for the system's.
  const std::unique_ptr<internal::CaStore> authorities_;
  internal::CookieJar cookies_;  // it locks itself
  Internet session_;
  bool decodes_ = false;  // WinHTTP decodes gzip and deflate itself
  std::string session_error_;

  std::mutex mutex_;
  std::condition_variable work_ready_;     // a request is queued, or the end
  std::condition_variable done_ready_;     // an answer is queued
  std::condition_variable workers_ended_;  // a worker returned from Work
  std::deque<Job> waiting_;
  std::vector<std::pair<std::wstring, unsigned>> active_per_host_;
  std::vector<Fetched> done_;
  std::vector<HINTERNET> requests_;  // the request handles under way
  bool ending_ = false;
  unsigned working_ = 0;  // workers in Work
};

class WinHttpFetcher final : public Fetcher {
 public:
  explicit WinHttpFetcher(const FetchOptions& options);
  ~WinHttpFetcher() override;
  WinHttpFetcher(const WinHttpFetcher&) = delete;
  WinHttpFetcher& operator=(const WinHttpFetcher&) = delete;

  void Start(std::uint64_t id, const std::string& url) override;
  std::vector<Fetched> Wait(std::chrono::milliseconds timeout) override;
  [[nodiscard]] std::size_t Running() const override { return running_; }

 private:
  std::shared_ptr<Transport> transport_;
  std::vector<std::thread> workers_;
  std::size_t running_ = 0;  // the caller's thread's alone
};

// The longest the end of a fetcher waits for its workers once it cancelled
// their requests.
constexpr std::chrono::milliseconds kWorkersEnd{1000};

Transport::Transport(const FetchOptions& options)
    : options_(options),
      authorities_(options.ca_file.empty() ? nullptr
                                           : std::make_unique<internal::CaStore>(options.ca_file)),
      session_(WinHttpOpen(Wide(options.user_agent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                           WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)) {
  if (!session_) {
    session_error_ = ErrorText(GetLastError());
    return;
  }
  // The fetcher's bound on an answer's head, where WinHTTP keeps one (not
  // under Wine, whose head is checked after it came).
  DWORD head = internal::kMaxHeaderBytes;
  WinHttpSetOption(session_.get(), WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &head, sizeof(head));
  // Used where the system decodes (from Windows 8.1; not under Wine).
  DWORD decoding = WINHTTP_DECOMPRESSION_FLAG_GZIP | WINHTTP_DECOMPRESSION_FLAG_DEFLATE;
  decodes_ = WinHttpSetOption(session_.get(), WINHTTP_OPTION_DECOMPRESSION, &decoding,
                              sizeof(decoding)) != FALSE;
  const int connect = static_cast<int>(options.connect_timeout.count());
  const int response = static_cast<int>(options.response_timeout.count());
  WinHttpSetTimeouts(session_.get(), connect, connect, response, response);
}

WinHttpFetcher::WinHttpFetcher(const FetchOptions& options)
    : transport_(std::make_shared<Transport>(options)) {
  const unsigned count = std::max(1U, options.max_requests);
  workers_.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    workers_.emplace_back([transport = transport_] { transport->Work(); });
  }
}

WinHttpFetcher::~WinHttpFetcher() {
  transport_->End();
  const bool ended = transport_->WaitForWorkers(kWorkersEnd);
  for (std::thread& worker : workers_) {
    // A worker that WinHTTP still keeps ends by the request's time limit,
    // holding the transport until then.
    if (ended) {
      worker.join();
    } else {
      worker.detach();
    }
  }
}

void WinHttpFetcher::Start(std::uint64_t id, const std::string& url) {
  ++running_;
  Job job;
  job.id = id;
  std::string wrong = CrackUrl(url, job);
  if (wrong.empty() && !transport_->has_session()) wrong = transport_->session_error();
  if (!wrong.empty()) {
    Fetched done;
    done.id = id;
    Fail(done.response, FetchFailure::kOther, std::move(wrong));
    transport_->Answer(std::move(done));
    return;
  }
  transport_->Queue(std::move(job));
}

std::vector<Fetched> WinHttpFetcher::Wait(std::chrono::milliseconds timeout) {
  std::vector<Fetched> done = transport_->TakeAnswers(timeout);
  running_ -= done.size();
  return done;
}

void Transport::Queue(Job job) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(job));
  }
  work_ready_.notify_one();
}

void Transport::Answer(Fetched done) {
  {
    std::lock_guard lock(mutex_);
    done_.push_back(std::move(done));
  }
  done_ready_.notify_one();
}

std::vector<Fetched> Transport::TakeAnswers(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  done_ready_.wait_for(lock, timeout, [this] { return !done_.empty(); });
  std::vector<Fetched> done;
  done.swap(done_);
  return done;
}

void Transport::End() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    // Closing a request's handle cancels what a worker waits for on it.
    for (HINTERNET request : requests_) WinHttpCloseHandle(request);
    requests_.clear();
  }
  work_ready_.notify_all();
}

bool Transport::WaitForWorkers(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return workers_ended_.wait_for(lock, timeout, [this] { return working_ == 0; });
}

bool Transport::TakeJob(Job& job) {
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    auto host = std::find_if(active_per_host_.begin(), active_per_host_.end(),
                             [&](const auto& entry) { return entry.first == it->host; });
    if (host != active_per_host_.end() &&
        host->second >= std::max(1U, options_.max_requests_per_host)) {
      continue;
    }
    if (host == active_per_host_.end()) {
      active_per_host_.emplace_back(it->host, 1);
    } else {
      ++host->second;
    }
    job = std::move(*it);
    waiting_.erase(it);
    return true;
  }
  return false;
}

void Transport::Work() {
  std::unique_lock lock(mutex_);
  ++working_;
  while (true) {
    Job job;
    work_ready_.wait(lock, [&] { return ending_ || TakeJob(job); });
    if (ending_ && job.url.empty()) break;
    lock.unlock();
    Fetched done{.id = job.id, .response = Fetch(job)};
    lock.lock();
    auto host = std::find_if(active_per_host_.begin(), active_per_host_.end(),
                             [&](const auto& entry) { return entry.first == job.host; });
    if (--host->second == 0) active_per_host_.erase(host);
    done_.push_back(std::move(done));
    done_ready_.notify_one();
    // The host's count fell: a request that waited for it may go now.
    work_ready_.notify_one();
  }
  --working_;
  workers_ended_.notify_all();
}

Response Transport::Fetch(const Job& job) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + options_.response_timeout;
  Response response;
  Internet connection;
  const HINTERNET request = OpenRequest(job, connection);
  if (!request) {
    Fail(response, deadline, GetLastError());
  } else {
    CertificateCheck check;
    check.transport = this;
    check.host = job.host;
    const bool checks = authorities_ && job.secure && !options_.insecure;
    if (checks && !WatchCertificate(request, check)) {
      Fail(response, FetchFailure::kCertificate,
           "the certificate cannot be checked: " + ErrorText(GetLastError()));
    } else {
      const std::string url = Utf8(job.url);
      AddCookieHeader(request, cookies_.HeaderFor(url));
      Exchange(request, deadline, checks ? &check : nullptr, response);
      if (response.status != 0 && !check.closed) {
        cookies_.Keep(url, HeaderValues(request, WINHTTP_QUERY_SET_COOKIE));
      }
    }
    // A handle that the check closed may have a new request's value by now.
    if (!check.closed) CloseRequest(request);
  }
  response.time = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  return response;
}

HINTERNET Transport::OpenRequest(const Job& job, Internet& connection) {
  std::lock_guard lock(mutex_);
  if (ending_) {
    SetLastError(ERROR_WINHTTP_OPERATION_CANCELLED);
    return nullptr;
  }
  // Opening sends nothing: it does not block. A name under "localhost" is
  // the loopback itself, as browsers and libcurl take it, whatever the
  // system's resolver knows of it (Wine's asks the host's, which knows none
  // but "localhost"): connected to by address, named in the Host header.
  const bool loopback = IsLoopbackName(job.host);
  connection.reset(
      WinHttpConnect(session_.get(), loopback ? L"127.0.0.1" : job.host.c_str(), job.port, 0));
  if (!connection) return nullptr;
  const HINTERNET request = WinHttpOpenRequest(
      connection.get(), L"GET", job.object.c_str(), nullptr, WINHTTP_NO_REFERER,
      WINHTTP_DEFAULT_ACCEPT_TYPES,
      (job.secure ? WINHTTP_FLAG_SECURE : 0) | WINHTTP_FLAG_ESCAPE_DISABLE |
          WINHTTP_FLAG_ESCAPE_DISABLE_QUERY);
  if (request && loopback) {
    const std::wstring host = HostHeaderOf(job);
    WinHttpAddRequestHeaders(request, host.c_str(), static_cast<DWORD>(host.size()),
                             WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
  }
  if (request) requests_.push_back(request);
  return request;
}

void Transport::CloseRequest(HINTERNET request) {
  std::lock_guard lock(mutex_);
  const auto found = std::find(requests_.begin(), requests_.end(), request);
  if (found == requests_.end()) return;  // closed by the end of the fetcher
  requests_.erase(found);
  WinHttpCloseHandle(request);
}

// Hands the request's check to its Transport: WinHTTP calls it on the
// request's worker, inside WinHttpSendRequest.
void CALLBACK BeforeSending(HINTERNET request, DWORD_PTR context, DWORD status, LPVOID,
                            DWORD) {
  if (status != WINHTTP_CALLBACK_STATUS_SENDING_REQUEST || context == 0) return;
  auto& check = *reinterpret_cast<CertificateCheck*>(context);
  check.transport->CheckCertificate(request, check);
}

bool Transport::WatchCertificate(HINTERNET request, CertificateCheck& check) {
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&check);
  return WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context)) &&
         WinHttpSetStatusCallback(request, BeforeSending, WINHTTP_CALLBACK_STATUS_SENDING_REQUEST,
                                  0) != WINHTTP_INVALID_STATUS_CALLBACK;
}

void Transport::CheckCertificate(HINTERNET request, CertificateCheck& check) {
  check.checked = true;
  PCCERT_CONTEXT certificate = nullptr;
  DWORD size = sizeof(certificate);
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size) ||
      certificate == nullptr) {
    check.refused = "the server's certificate cannot be read: " + ErrorText(GetLastError());
  } else {
    check.refused = authorities_->Check(certificate, check.host);
    CertFreeCertificateContext(certificate);
  }
  if (check.refused.empty()) return;
  // Closed before the callback returns, the request is not sent.
  CloseRequest(request);
  check.closed = true;
}

bool Transport::LimitTo(HINTERNET request, Clock::time_point deadline) const {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return false;
  DWORD time = static_cast<DWORD>(std::min<long long>(left, MAXLONG));
  DWORD connect = std::min(time, static_cast<DWORD>(options_.connect_timeout.count()));
  WinHttpSetOption(request, WINHTTP_OPTION_CONNECT_TIMEOUT, &connect, sizeof(connect));
  WinHttpSetOption(request, WINHTTP_OPTION_SEND_TIMEOUT, &time, sizeof(time));
  WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &time, sizeof(time));
  WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &time, sizeof(time));
  return true;
}



// Returns the header `query` of the answer, empty when it has none.
std::wstring Header(HINTERNET request, DWORD query) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  value.resize(size / sizeof(wchar_t));
  return value;
}

// Records why the head of the answer to `request` is refused: beyond
// kMaxHeaderBytes (where WinHTTP did not bound it itself: Wine's cuts each
// header line at some 1.4 KB and keeps what is left, so one over-long line
// passes there unseen), or with Content-Length headers that disagree.
// Returns whether it is.
bool RefuseHead(HINTERNET request, Response& response) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                      nullptr, &size, WINHTTP_NO_HEADER_INDEX);
  if (size / sizeof(wchar_t) > internal::kMaxHeaderBytes) {
    Fail(response, FetchFailure::kHeadersTooLarge, internal::HeadersTooLargeError());
    return true;
  }
  std::string wrong =
      internal::ContentLengthError(HeaderValues(request, WINHTTP_QUERY_CONTENT_LENGTH));
  if (wrong.empty()) return false;
  Fail(response, FetchFailure::kBadAnswer, std::move(wrong));
  return true;
}

void Transport::Exchange(HINTERNET request, Clock::time_point deadline, CertificateCheck* check,
                         Response& response) {
  // Redirects come back to the crawler, which decides whether to follow;
  // cookies are the fetcher's jar's (see Fetch).
  DWORD disabled = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
  WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof(disabled));
  // HTTP/2 where the server and the system have it (from Windows 10).
  DWORD http2 = WINHTTP_PROTOCOL_FLAG_HTTP2;
  WinHttpSetOption(request, WINHTTP_OPTION_ENABLE_HTTP_PROTOCOL, &http2, sizeof(http2));
  // Insecure, no check; with a check, the check does them all.
  if (options_.insecure || check != nullptr) {
    DWORD ignore = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                   SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
    WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &ignore, sizeof(ignore));
  }
  // Where the system cannot decode, the fetcher does.
  const wchar_t* headers =
      decodes_ ? WINHTTP_NO_ADDITIONAL_HEADERS : L"Accept-Encoding: gzip, deflate";
  const bool sent = LimitTo(request, deadline) &&
                    WinHttpSendRequest(request, headers, decodes_ ? 0 : static_cast<DWORD>(-1),
                                       WINHTTP_NO_REQUEST_DATA, 0, 0, 0);
  const DWORD send_error = GetLastError();
  // A refused certificate closed the request: nothing more is asked of it.
  if (check != nullptr && !check->refused.empty()) {
    Fail(response, FetchFailure::kCertificate, check->refused);
    return;
  }
  if (sent && check != nullptr && !check->checked) {
    Fail(response, FetchFailure::kCertificate, "the server's certificate was not checked");
    return;
  }
  if (!sent || !LimitTo(request, deadline) || !WinHttpReceiveResponse(request, nullptr)) {
    Fail(response, deadline, sent ? GetLastError() : send_error);
    return;
  }
  DWORD status = 0;
  DWORD size = sizeof(status);
  WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  response.status = static_cast<int>(status);
  response.location = Utf8(Header(request, WINHTTP_QUERY_LOCATION));
  response.content_type = Utf8(Header(request, WINHTTP_QUERY_CONTENT_TYPE));
  if (RefuseHead(request, response)) return;
  std::unique_ptr<internal::Inflater> inflater;
  if (!decodes_) {
    const std::wstring encoding = Header(request, WINHTTP_QUERY_CONTENT_ENCODING);
    if (_wcsicmp(encoding.c_str(), L"gzip") == 0 || _wcsicmp(encoding.c_str(), L"x-gzip") == 0) {
      inflater = std::make_unique<internal::Inflater>(internal::Inflater::Format::kGzip,
                                                      options_.max_body);
    } else if (_wcsicmp(encoding.c_str(), L"deflate") == 0) {
      inflater = std::make_unique<internal::Inflater>(internal::Inflater::Format::kDeflate,
                                                      options_.max_body);
    } else if (!encoding.empty() && _wcsicmp(encoding.c_str(), L"identity") != 0) {
      Fail(response, FetchFailure::kBadAnswer,
           "the body is encoded as " + Utf8(encoding) + ", which is not decoded here");
      return;
    }
  }
  ReadBody(request, deadline, inflater.get(), response);
}

void Transport::ReadBody(HINTERNET request, Clock::time_point deadline,
                              internal::Inflater* inflater, Response& response) {
  std::vector<char> chunk(std::size_t{64} << 10);
  while (true) {
    // Only what has come is read, so that a time-out keeps it.
    DWORD available = 0;
    DWORD read = 0;
    if (!LimitTo(request, deadline) || !WinHttpQueryDataAvailable(request, &available) ||
        (available > 0 &&
         !WinHttpReadData(request, chunk.data(),
                          std::min(available, static_cast<DWORD>(chunk.size())), &read))) {
      Fail(response, deadline, GetLastError());
      return;
    }
    if (available == 0 || read == 0) {
      if (inflater) inflater->Finish();
      if (inflater && !inflater->error().empty()) {
        Fail(response, FetchFailure::kBadAnswer, inflater->error());
      }
      return;
    }
    if (inflater) {
      // The rest is not read once the bound is reached or the data are wrong.
      if (!inflater->Add(std::string_view(chunk.data(), read), response.body)) {
        response.cut = inflater->cut();
        if (!inflater->error().empty()) Fail(response, FetchFailure::kBadAnswer, inflater->error());
        return;
      }
      continue;
    }
    const std::size_t room = options_.max_body - response.body.size();
    response.body.append(chunk.data(), std::min<std::size_t>(read, room));
    if (read > room) {
      // The rest is not read: the request handle closes with the connection.
      response.cut = true;
      return;
    }
  }
}

}  // namespace

std::unique_ptr<Fetcher> MakeFetcher(const FetchOptions& options) {
  return std::make_unique<WinHttpFetcher>(options);
}

}  // namespace tessarin::web
