// One libcurl transfer of the fetcher on Linux (fetch.cpp): what comes back
// of its answer, the callbacks that take its head and body within their
// bounds, and the naming of its failure once it has ended.
#ifndef TESSARIN_WEB_SRC_LINUX_CURL_TRANSFER_H_
#define TESSARIN_WEB_SRC_LINUX_CURL_TRANSFER_H_

#include <curl/curl.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tessarin/web/fetch.h"

namespace tessarin::web::internal {

// One request under way: its easy handle and what has come back so far.
struct Transfer {
  std::uint64_t id = 0;
  std::string host;
  std::size_t max_body = 0;
  std::chrono::steady_clock::time_point start;
  Response response;
  std::array<char, CURL_ERROR_SIZE> error{};
  CURL* easy = nullptr;
  // What CheckHead saw of the answer's head so far.
  std::size_t head_bytes = 0;
  bool head_ended = false;
  std::vector<std::string> content_lengths;  // of the latest answer in the head
};

// Records `error` of `kind` as the end of `transfer`, unless it already
// has its own.
void Refuse(Transfer& transfer, FetchFailure kind, std::string error);

// libcurl's CURLOPT_HEADERFUNCTION, with the Transfer as its data: takes
// each line of an answer's head as libcurl reads it (the status line, the
// headers, the empty line that ends them, for each interim answer too;
// trailers after the body), and aborts the transfer once the head passes
// its bound or, at its end, when its Content-Length headers disagree.
std::size_t CheckHead(char* data, std::size_t size, std::size_t count, void* user);

// libcurl's CURLOPT_WRITEFUNCTION, with the Transfer as its data: keeps the
// decoded body up to max_body; the first byte beyond it marks the body cut
// and aborts the transfer, so no more is read or decoded.
std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* user);

// Reads the status and headers of an ended transfer and names its failure.
void FinishTransfer(Transfer& transfer, CURLcode result);

}  // namespace tessarin::web::internal

#endif  // TESSARIN_WEB_SRC_LINUX_CURL_TRANSFER_H_
