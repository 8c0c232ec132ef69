// What the workers of the fetcher on Windows share with it (fetch.cpp): the
// WinHTTP session, the queue of requests and that of answers, the requests
// under way, and the run of one request to its end, its certificate
// checked against the CA file, its body read within its bounds.
#ifndef TESSARIN_WEB_SRC_WINDOWS_TRANSPORT_H_
#define TESSARIN_WEB_SRC_WINDOWS_TRANSPORT_H_

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cookies.h"
#include "gunzip.h"
#include "tessarin/web/fetch.h"
#include "windows/server_certificate.h"
#include "windows/winhttp_request.h"

namespace tessarin::web::internal {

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
  void Exchange(HINTERNET request, std::chrono::steady_clock::time_point deadline, CertificateCheck* check,
                Response& response);
  // Reads the body, at most max_body bytes of it, inflated by `inflater`
  // when there is one.
  void ReadBody(HINTERNET request, std::chrono::steady_clock::time_point deadline, Inflater* inflater,
                Response& response);
  // Sets the time-outs of `request` to what is left until `deadline`;
  // false when nothing is left.
  bool LimitTo(HINTERNET request, std::chrono::steady_clock::time_point deadline) const;

  const FetchOptions options_;
  // The CA file's authorities; none for the system's.
  const std::unique_ptr<CaStore> authorities_;
  CookieJar cookies_;  // it locks itself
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

}  // namespace tessarin::web::internal

#endif  // TESSARIN_WEB_SRC_WINDOWS_TRANSPORT_H_
