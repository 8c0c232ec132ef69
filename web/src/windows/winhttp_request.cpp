#include "windows/winhttp_request.h"

#include "answer_framing.h"
#include "windows/wide_text.h"
#include "windows/winhttp_errors.h"

namespace tessarin::web::internal {

using Clock = std::chrono::steady_clock;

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

// Adds `cookies`, a Cookie header's value, to the headers of `request`,
// unless it is empty.
void AddCookieHeader(HINTERNET request, const std::string& cookies) {
  if (cookies.empty()) return;
  const std::wstring header = L"Cookie: " + Wide(cookies);
  WinHttpAddRequestHeaders(request, header.c_str(), static_cast<DWORD>(header.size()),
                           WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
}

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

}  // namespace tessarin::web::internal
