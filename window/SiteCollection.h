// The site path field's "collect the links of a site" command, toolkit-
// neutral: the address the user types made a start URL, the crawl on a
// worker thread while the window shows its progress and stays responsive,
// the site list saved where the user chooses, and what the crawl saw kept
// for the details of the next runs (CollectedSite, RunEvidence).
//
//   SiteCollection collection(view, run);  // the form is a CollectView
//   collection.Run();                      // the menu item's handler
//   collection.AskToStop();                // Escape, or closing the window
#ifndef TESSARIN_WINDOW_SITECOLLECTION_H_
#define TESSARIN_WINDOW_SITECOLLECTION_H_

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "ListRun.h"
#include "tessarin/web/crawler.h"
#include "tessarin/web/fetch.h"
#include "tessarin/web/site_links.h"

namespace tessarin::window {

// What a collection needs of its window beyond what a run does.
class CollectView : public RunView {
 public:
  // Asks for the site's address; nothing when the user cancels.
  virtual std::optional<std::u16string> AskSiteAddress() = 0;
  // Asks `question` with the buttons Yes and No, modal to the window;
  // returns whether the answer is Yes.
  virtual bool AskYesNo(std::u16string_view question) = 0;
  // Offers the save dialog for the site list with `name` filled in, never an
  // earlier save's name (in the folder of the last save, where the dialog
  // keeps one); returns the path chosen, as the dialog gives it, or nothing
  // when cancelled.
  virtual std::optional<std::u16string> AskSitePath(std::u16string_view name) = 0;
  // Puts `path` into the site path field.
  virtual void SetSitePath(std::u16string_view path) = 0;

 protected:
  ~CollectView() = default;
};

// The start URL that the text a user typed names, or why it names none.
struct StartAddress {
  std::string url;         // absolute http or https, ASCII; empty when refused
  std::u16string refusal;  // the message for the user, when refused
};

// Returns the start URL of `typed`: white space around it dropped, and
// "http://" put before a text without a scheme ("http:" before "//"), as a
// browser's address bar does (a site on https redirects there; the reverse
// is rarer). What a browser would take for a search rather than an address
// is refused: an address holds no white space nor control character, names
// no scheme but http and https, and no user; its host is an IPv4 address, an
// IPv6 address in brackets, or a domain whose labels hold only letters (of
// any script, as IDNA takes them), digits, "-" and "_", none empty but a
// final one after a trailing dot; then an optional port of digits, and any
// path, query or fragment ("localhost:8080/x", "пример.рф", "//a.example").
[[nodiscard]] StartAddress ParseStartAddress(std::u16string_view typed);

// Returns the name offered for saving the site list of `start_url` (as
// ParseStartAddress gives it): its host, a domain in Unicode, with ".txt";
// characters that no file name may hold become "_".
[[nodiscard]] std::u16string SiteFileName(std::string_view start_url);

// Returns why a crawl that was not stopped fetched no start page, for the
// user; nothing when a start page came (with a 2xx status).
[[nodiscard]] std::optional<std::u16string> SiteNotFetchedText(
    const tessarin::web::CrawlResult& result);

// Returns what tells the user that a limit of `options` ended the crawl of
// `result` (the pages taken while the site had more, or the distinct links
// found, and on which page); nothing when none did.
[[nodiscard]] std::optional<std::u16string> LimitReachedText(
    const tessarin::web::CrawlResult& result, const tessarin::web::CrawlOptions& options);

// One crawl on a worker thread of its own. The window's thread waits for
// news with Wait and reads the counts; Stop ends the crawl soon, and the
// destructor stops it and waits for the thread.
class SiteCrawl {
 public:
  // Starts crawling with `fetcher`, which only the worker uses from now on.
  SiteCrawl(std::unique_ptr<tessarin::web::Fetcher> fetcher, tessarin::web::CrawlOptions options);
  ~SiteCrawl();
  SiteCrawl(const SiteCrawl&) = delete;
  SiteCrawl& operator=(const SiteCrawl&) = delete;

  // Waits at most `timeout` for the crawl to advance or end; returns the
  // counts as they are then.
  tessarin::web::CrawlCounts Wait(std::chrono::milliseconds timeout);
  // Returns whether the crawl has ended, its fetcher gone.
  [[nodiscard]] bool Done() const;
  // Asks the crawl to end soon, with what it has found; any thread.
  void Stop() { progress_.Stop(); }
  // Returns whether Stop has been called.
  [[nodiscard]] bool Stopping() const { return progress_.Stopped(); }
  // Returns what the crawl found; waits for it to end. Throws what ended a
  // crawl that failed (a lack of memory, say).
  [[nodiscard]] tessarin::web::CrawlResult TakeResult();

 private:
  class Progress final : public tessarin::web::CrawlProgress {
   public:
    explicit Progress(SiteCrawl& crawl) : crawl_(crawl) {}
    void Advanced(const tessarin::web::CrawlCounts& counts) override;

   private:
    SiteCrawl& crawl_;
  };

  void Work(tessarin::web::CrawlOptions options);

  std::unique_ptr<tessarin::web::Fetcher> fetcher_;  // the worker's, which ends it
  Progress progress_{*this};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  tessarin::web::CrawlCounts counts_;
  bool news_ = false;
  bool done_ = false;
  tessarin::web::CrawlResult result_;
  std::exception_ptr error_;  // what ended the crawl, if it failed
  std::thread worker_;
};

// Makes the fetcher of a collection; a test seam.
using FetcherMaker = std::function<std::unique_ptr<tessarin::web::Fetcher>()>;

class SiteCollection {
 public:
  // A collection shown in `view`, whose site lists `run` will know as
  // collected. Both must outlive this object.
  SiteCollection(CollectView& view, ListRun& run);

  // The menu item's command: asks for the address, crawls, offers the save
  // dialog (after a stop too, for what was found), saves the site list and
  // puts its path into the site path field. A site whose start page cannot
  // be had is reported with a message, and nothing is saved; so is a crawl
  // stopped before it found any external link. A collection stopped for the
  // window's closing saves nothing either. A file that cannot be written is
  // thrown as a list that cannot be saved is.
  void Run();

  // Returns whether a crawl is in progress.
  [[nodiscard]] bool Running() const { return crawl_ != nullptr; }
  // Asks the user whether to stop the crawl in progress, and stops it if so.
  // Returns whether it is stopped (false when none is in progress); a crawl
  // stopped already is not asked about again.
  bool AskToStop();
  // Stops the crawl in progress after asking, for the window's closing:
  // nothing is saved then. Returns whether it is stopped.
  bool AskToStopForClosing();

  // Test seam: the fetcher used instead of the platform's.
  void SetFetcherMaker(FetcherMaker maker) { fetcher_maker_ = std::move(maker); }

 private:
  class Busy;

  // Crawls as `options` say, showing progress, until the crawl ends.
  tessarin::web::CrawlResult Crawl(const tessarin::web::CrawlOptions& options);
  void ShowProgress(const tessarin::web::CrawlCounts& counts);
  void Save(const std::string& start_url, tessarin::web::CrawlResult result);

  CollectView& view_;
  ListRun& run_;
  FetcherMaker fetcher_maker_;
  SiteCrawl* crawl_ = nullptr;
  bool closing_ = false;
};

}  // namespace tessarin::window

#endif  // TESSARIN_WINDOW_SITECOLLECTION_H_
