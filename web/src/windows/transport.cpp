#include "windows/transport.h"

#include <algorithm>

#include "answer_framing.h"
#include "windows/wide_text.h"
#include "windows/winhttp_errors.h"

namespace tessarin::web::internal {
namespace {

// Hands the request's check to its Transport: WinHTTP calls it on the
// request's worker, inside WinHttpSendRequest.
void CALLBACK BeforeSending(HINTERNET request, DWORD_PTR context, DWORD status, LPVOID,
                            DWORD) {
  if (status != WINHTTP_CALLBACK_STATUS_SENDING_REQUEST || context == 0) return;
  auto& check = *reinterpret_cast<CertificateCheck*>(context);
  check.transport->CheckCertificate(request, check);
}

}  // namespace

using Clock = std::chrono::steady_clock;

Transport::Transport(const FetchOptions& options)
    : options_(options),
      authorities_(options.ca_file.empty() ? nullptr
                                           : std::make_unique<CaStore>(options.ca_file)),
      session_(WinHttpOpen(Wide(options.user_agent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                           WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)) {
  if (!session_) {
    session_error_ = ErrorText(GetLastError());
    return;
  }
  // The fetcher's bound on an answer's head, where WinHTTP keeps one (not
  // under Wine, whose head is checked after it came).
  DWORD head = kMaxHeaderBytes;
  WinHttpSetOption(session_.get(), WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &head, sizeof(head));
  // Used where the system decodes (from Windows 8.1; not under Wine).
  DWORD decoding = WINHTTP_DECOMPRESSION_FLAG_GZIP | WINHTTP_DECOMPRESSION_FLAG_DEFLATE;
  decodes_ = WinHttpSetOption(session_.get(), WINHTTP_OPTION_DECOMPRESSION, &decoding,
                              sizeof(decoding)) != FALSE;
  const int connect = static_cast<int>(options.connect_timeout.count());
  const int response = static_cast<int>(options.response_timeout.count());
  WinHttpSetTimeouts(session_.get(), connect, connect, response, response);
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
  std::unique_ptr<Inflater> inflater;
  if (!decodes_) {
    const std::wstring encoding = Header(request, WINHTTP_QUERY_CONTENT_ENCODING);
    if (_wcsicmp(encoding.c_str(), L"gzip") == 0 || _wcsicmp(encoding.c_str(), L"x-gzip") == 0) {
      inflater = std::make_unique<Inflater>(Inflater::Format::kGzip,
                                                      options_.max_body);
    } else if (_wcsicmp(encoding.c_str(), L"deflate") == 0) {
      inflater = std::make_unique<Inflater>(Inflater::Format::kDeflate,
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
                              Inflater* inflater, Response& response) {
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

}  // namespace tessarin::web::internal
