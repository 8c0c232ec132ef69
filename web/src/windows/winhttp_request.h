// One request in WinHTTP's terms: its URL cracked into what WinHttpConnect
// and WinHttpOpenRequest take, the headers sent beside it, the head of its
// answer read back, and its failures recorded in the Response.
#ifndef TESSARIN_WEB_SRC_WINDOWS_WINHTTP_REQUEST_H_
#define TESSARIN_WEB_SRC_WINDOWS_WINHTTP_REQUEST_H_

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tessarin/web/fetch.h"

namespace tessarin::web::internal {

struct InternetCloser {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};

// A WinHTTP handle that closes itself.
using Internet = std::unique_ptr<void, InternetCloser>;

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
std::string CrackUrl(const std::string& url, Job& job);

// Returns whether `host` (lower case) is a name that RFC 6761 keeps for the
// loopback: "localhost" and every name under it.
bool IsLoopbackName(std::wstring_view host);

// The Host header that a request to `job` connected to the loopback by
// address still names its host with.
std::wstring HostHeaderOf(const Job& job);

// Adds `cookies`, a Cookie header's value, to the headers of `request`,
// unless it is empty.
void AddCookieHeader(HINTERNET request, const std::string& cookies);

// Records the failure of a call that left `code`: a time-out once `deadline`
// has passed, whatever the call says.
void Fail(Response& response, std::chrono::steady_clock::time_point deadline, DWORD code);

// Records a failure that the fetcher names itself.
void Fail(Response& response, FetchFailure kind, std::string error);

// Returns the header `query` of the answer, empty when it has none.
std::wstring Header(HINTERNET request, DWORD query);

// Returns every value of the header `query` of the answer, in order.
std::vector<std::string> HeaderValues(HINTERNET request, DWORD query);

// Records why the head of the answer to `request` is refused: beyond
// kMaxHeaderBytes (where WinHTTP did not bound it itself: Wine's cuts each
// header line at some 1.4 KB and keeps what is left, so one over-long line
// passes there unseen), or with Content-Length headers that disagree.
// Returns whether it is.
bool RefuseHead(HINTERNET request, Response& response);

}  // namespace tessarin::web::internal

#endif  // TESSARIN_WEB_SRC_WINDOWS_WINHTTP_REQUEST_H_
