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
// gzip and deflate bodies itself, with its own bounded inflater (gunzip.h).
//
// Every failure gets its kind from its error code (winhttp_errors.h), a
// time-out whenever the request's time is up. An answer's head is refused
// past kMaxHeaderBytes or with Content-Length headers that disagree, before
// its body is read. With a CA file, WinHTTP's own checks of the server's
// certificate are let pass and the fetcher's (server_certificate.h) run in
// the callback before the request is sent; a certificate it refuses closes
// the request there, so that nothing is sent (Wine's WinHTTP sends the
// request all the same, but nothing of the answer is read).
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tessarin/web/fetch.h"
#include "windows/transport.h"
#include "windows/winhttp_request.h"

namespace tessarin::web {
namespace {

using internal::Fail;
using internal::Job;
using internal::Transport;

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
  std::string wrong = internal::CrackUrl(url, job);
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

}  // namespace

std::unique_ptr<Fetcher> MakeFetcher(const FetchOptions& options) {
  return std::make_unique<WinHttpFetcher>(options);
}

}  // namespace tessarin::web
