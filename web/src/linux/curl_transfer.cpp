/*
 * Takes what libcurl delivers for one request and turns it into a Response with at most one
 * failure. While the transfer runs, CheckHead and KeepBody fill the Transfer they get as user data
 * and stop it by returning a count other than the one they were given. Refuse keeps the first
 * reason for a failure. Once libcurl reports the end, FinishTransfer reads status and headers from
 * the easy handle, which must therefore still exist, and names a failure only if a callback has
 * not done so.
 */
#include "linux/curl_transfer.h"

#include <string_view>
#include <utility>

#include "answer_framing.h"
#include "tessarin/ascii.h"

namespace tessarin::web::internal {
namespace {

// Returns the value of the answer's header `name` as sent, or "".
std::string HeaderOf(CURL* easy, const char* name) {
  curl_header* header = nullptr;
  // Index 0 with request -1 asks for the first such header of the last answer.
  if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK) return {};
  return header->value;
}

// Returns the kind of failure that `result` is, for a transfer whose head
// was `head_ended` or not.
FetchFailure FailureOf(CURLcode result, bool head_ended) {
  switch (result) {
    case CURLE_OK:
      return FetchFailure::kNone;
    case CURLE_OPERATION_TIMEDOUT:
      return FetchFailure::kTimeout;
    case CURLE_COULDNT_RESOLVE_HOST:
      return FetchFailure::kNoSuchHost;
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return FetchFailure::kNoConnection;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
      return FetchFailure::kCertificate;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_RANGE_ERROR:
      return FetchFailure::kBadAnswer;
#if LIBCURL_VERSION_NUM >= 0x080600
    case CURLE_TOO_LARGE:
      return FetchFailure::kHeadersTooLarge;
#endif
    case CURLE_OUT_OF_MEMORY:
      // How libcurl before 8.6 refuses a header line beyond its own bound
      // (100 KB), before CheckHead sees it.
      return head_ended ? FetchFailure::kOther : FetchFailure::kHeadersTooLarge;
    default:
      return FetchFailure::kOther;
  }
}

}  // namespace

void Refuse(Transfer& transfer, FetchFailure kind, std::string error) {
  // The first reason stays, so a later, more general one cannot hide it.
  if (transfer.response.failure != FetchFailure::kNone) return;
  transfer.response.failure = kind;
  transfer.response.error = std::move(error);
}

std::size_t CheckHead(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // The count is not reset at a status line, so interim answers, the final head and trailers all
  // share one bound.
  transfer->head_bytes += line.size();
  if (transfer->head_bytes > kMaxHeaderBytes) {
    Refuse(*transfer, FetchFailure::kHeadersTooLarge, HeadersTooLargeError());
    return 0;
  }
  if (line.starts_with("HTTP/")) {  // a status line: a new answer begins
    transfer->head_ended = false;
    // Lengths that an interim answer sent must not be compared with those of the answer after it.
    transfer->content_lengths.clear();
    return line.size();
  }
  if (transfer->head_ended) return line.size();  // a trailer
  const std::string_view text = TrimAscii(line, " \t\r\n");
  if (text.empty()) {
    transfer->head_ended = true;
    // Only at the empty line are all Content-Length headers known; an empty result means they can
    // stand.
    std::string wrong = ContentLengthError(transfer->content_lengths);
    if (wrong.empty()) return line.size();
    Refuse(*transfer, FetchFailure::kBadAnswer, std::move(wrong));
    return 0;
  }
  constexpr std::string_view kLength = "content-length:";
  // The name matches in any case: "Content-Length: 42" and "content-length:42" both store "42".
  if (StartsWithIgnoringAsciiCase(text, kLength)) {
    transfer->content_lengths.emplace_back(TrimAscii(text.substr(kLength.size()), " \t"));
  }
  return line.size();
}

std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  std::string& body = transfer->response.body;
  // This cannot wrap below zero, as no call appends more than the room left. With max_body 10 and
  // 8 bytes kept, a chunk of 5 adds 2 and sets `cut`; a body of exactly 10 bytes is not cut.
  const std::size_t room = transfer->max_body - body.size();
  if (length <= room) {
    body.append(data, length);
    return length;
  }
  body.append(data, room);
  transfer->response.cut = true;
  return 0;
}

void FinishTransfer(Transfer& transfer, CURLcode result) {
  Response& response = transfer.response;
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  response.status = static_cast<int>(status);
  // Status 0 means that no answer's status line arrived, so there are no headers to look up.
  if (status != 0) {
    response.location = HeaderOf(transfer.easy, "Location");
    response.content_type = HeaderOf(transfer.easy, "Content-Type");
  }
  // A body stopped at max_body is not a failure: `cut` says so; nor is
  // CheckHead's abort one of libcurl's.
  const bool stopped_at_limit = result == CURLE_WRITE_ERROR && response.cut;
  if (result == CURLE_OK || stopped_at_limit || response.failure != FetchFailure::kNone) {
    return;
  }
  const FetchFailure kind = FailureOf(result, transfer.head_ended);
  // libcurl's own text for this code would speak of memory, so the message names the bound
  // instead.
  if (result == CURLE_OUT_OF_MEMORY && kind == FetchFailure::kHeadersTooLarge) {
    Refuse(transfer, kind,
           "a header line of the answer is longer than libcurl's bound of " +
               std::to_string(CURL_MAX_HTTP_HEADER >> 10) + " KB");
    return;
  }
  // The buffer starts zeroed, so an empty string means libcurl wrote no detail and its general
  // text for the code serves.
  Refuse(transfer, kind,
         transfer.error[0] != '\0' ? transfer.error.data() : curl_easy_strerror(result));
}

}  // namespace tessarin::web::internal
