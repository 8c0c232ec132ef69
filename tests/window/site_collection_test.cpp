// The window's collection of a site's links without a toolkit: the address
// typed, the name offered for the site list, the crawl on its worker thread
// and its stop, the saved list and the details it adds to a later run's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ListRun.h"
#include "PendingClose.h"
#include "SiteCollection.h"
#include "fake_view.h"
#include "temp_folder.h"
#include "tessarin/code_page.h"
#include "tessarin/errors.h"
#include "window_cases.h"

namespace tessarin::window {
namespace {

using tessarin::testing::FakeView;
using tessarin::testing::TempFolder;
namespace web = tessarin::web;

TEST(SiteCollectionTest, StartAddressFromWhatTheUserTyped) {
  // The cases live in window_cases.h; the trace names the one that failed, since the loop carries
  // on after a failed expectation.
  for (const auto& c : window_cases::kStartAddress) {
    SCOPED_TRACE(c.name);
    const StartAddress start = ParseStartAddress(c.typed);
    EXPECT_EQ(start.url, c.url);
    // A url and a refusal exclude each other: a case with an expected url must bring an empty
    // refusal, and one without must bring a text.
    EXPECT_EQ(start.refusal.empty(), !c.url.empty());
  }
  // The refusal quotes the address without the spaces typed around it, so the trimming comes
  // before the check of the scheme.
  EXPECT_EQ(ParseStartAddress(u" ftp://a.example ").refusal,
            u"«ftp://a.example» — не адрес сайта. Укажите адрес вида http://example.com/ или "
            u"https://example.com/.");
}

TEST(SiteCollectionTest, FileNameFromTheHost) {
  const struct {
    std::string url;
    std::u16string name;
  } cases[] = {
      {"http://a.example/", u"a.example.txt"},
      {"https://www.a.example:8443/x/y", u"www.a.example.txt"},
      {"http://xn--e1afmkfd.xn--80akhbyknj4f/", u"пример.испытание.txt"},
      {"http://127.0.0.1:8080/", u"127.0.0.1.txt"},
      {"http://[::1]:8080/", u"[__1].txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(SiteFileName(c.url), c.name);
  }
}

TEST(SiteCollectionTest, StartFailureNamesTheReason) {
  web::CrawlResult result;
  EXPECT_EQ(SiteNotFetchedText(result), std::nullopt);  // stopped before any page
  // With no `error` the record keeps its default problem, and the status alone tells how the page
  // went. With one, it is a failed connection, for which the tests pass status 0.
  const auto page = [](std::string url, int status, unsigned depth, std::string error = {}) {
    web::PageRecord record;
    record.url = std::move(url);
    record.status = status;
    record.depth = depth;
    if (!error.empty()) {
      record.problem = web::PageProblem::kFetch;
      record.failure = web::FetchFailure::kNoConnection;
      record.detail = std::move(error);
    }
    return record;
  };
  result.pages.Add(page("http://a.example/", 0, 0, "Connection refused"));
  // A page at depth 1 that came with 200 does not hide the failure of the start page at depth 0.
  // The message is worded from the kind of failure; the detail "Connection refused" does not
  // appear in it.
  result.pages.Add(page("http://a.example/x", 200, 1));
  EXPECT_EQ(SiteNotFetchedText(result),
            u"Не удалось собрать ссылки с сайта: не удаётся загрузить http://a.example/: "
            u"нет соединения с сервером. Проверьте адрес и подключение к сети.");
  result.pages = {};
  result.pages.Add(page("http://a.example/", 301, 0));
  web::PageRecord redirected = page("http://a.example/b", 404, 0);
  // The redirect's target stays at depth 0 and so still stands for the start page. The message
  // therefore names /b with its 404, not the address that answered 301.
  redirected.redirect = 1;
  result.pages.Add(redirected);
  EXPECT_EQ(SiteNotFetchedText(result),
            u"Не удалось собрать ссылки с сайта: не удаётся загрузить http://a.example/b: "
            u"код HTTP 404. Проверьте адрес.");
  // A redirect of the start page that leads to a page that came is no failure.
  result.pages = {};
  result.pages.Add(page("http://a.example/", 301, 0));
  // The collection took its own copy of the record, so the same variable can be altered and added
  // again after the pages are emptied.
  redirected.status = 200;
  result.pages.Add(redirected);
  EXPECT_EQ(SiteNotFetchedText(result), std::nullopt);
}

web::Response Html(std::string body) {
  web::Response response;
  response.status = 200;
  response.content_type = "text/html";
  response.body = std::move(body);
  return response;
}

// A web of fixed pages; anything else is a 404. The URLs in `silent` are
// never answered, as by a server that never replies; with `hang`, none is.
// Used by the crawl's thread only.
class FakeFetcher : public web::Fetcher {
 public:
  // The pages and the silent URLs are held by value: the fetcher moves to the crawl's thread and
  // must share no data with the test's.
  FakeFetcher(std::map<std::string, web::Response> pages, bool hang,
              std::set<std::string> silent = {})
      : pages_(std::move(pages)), hang_(hang), silent_(std::move(silent)) {}

  // Only queues the request; the answer, if there is one, comes out of a later Wait.
  void Start(std::uint64_t id, const std::string& url) override { pending_.push_back({id, url}); }

  // Answers in one call every queued request that may be answered, and keeps the rest queued for
  // the next. It never waits for the full timeout when that is long, so a crawl with silent URLs
  // comes back soon enough to notice a stop.
  std::vector<web::Fetched> Wait(std::chrono::milliseconds timeout) override {
    std::vector<web::Fetched> done;
    std::vector<std::pair<std::uint64_t, std::string>> unanswered;
    for (auto& [id, url] : pending_) {
      if (hang_ || silent_.contains(url)) {
        // The URL is moved out of the old queue, which is replaced after the loop; the `continue`
        // keeps the emptied string from being looked up.
        unanswered.emplace_back(id, std::move(url));
        continue;
      }
      const auto found = pages_.find(url);
      web::Response response;
      response.status = 404;
      // The page is copied, not moved, so that a URL requested twice is answered the same way both
      // times.
      done.push_back({id, found != pages_.end() ? found->second : response});
    }
    pending_ = std::move(unanswered);
    // With nothing to hand over, a sleep of at most 5 ms keeps the crawl's loop from spinning on a
    // silent server.
    if (done.empty()) std::this_thread::sleep_for(std::min(timeout, std::chrono::milliseconds(5)));
    return done;
  }

  // Unanswered requests go on counting as running, which is what keeps a crawl of a silent site
  // from ending by itself.
  [[nodiscard]] std::size_t Running() const override { return pending_.size(); }

  // Set, if given, to the thread the fetcher ends on.
  std::thread::id* ended_on = nullptr;
  ~FakeFetcher() override {
    // Written without a lock on whichever thread destroys the fetcher. The variable must outlive
    // the fetcher, and the test reads it only after TakeResult has returned.
    if (ended_on != nullptr) *ended_on = std::this_thread::get_id();
  }

 private:
  std::map<std::string, web::Response> pages_;
  bool hang_;
  std::set<std::string> silent_;
  std::vector<std::pair<std::uint64_t, std::string>> pending_;
};

// The link to one.example/x stands on both pages, first with a rel and then without, so the tests
// can tell that it is listed once and with the details of its first sighting. The relative /b is
// the one link that leads the crawl onward; two.example is found only there.
const std::map<std::string, web::Response> kSite = {
    {"http://a.example/",
     Html("<a href=https://one.example/x rel='NOFOLLOW ugc'>One</a><a href=/b>B</a>")},
    {"http://a.example/b", Html("<a href=https://two.example/>Two <b>links</b></a>"
                                "<a href=https://one.example/x>again</a>")},
};

web::CrawlOptions From(std::string start) {
  web::CrawlOptions options;
  options.start_urls = {std::move(start)};
  return options;
}

TEST(SiteCrawlTest, CrawlsOnItsOwnThread) {
  SiteCrawl crawl(std::make_unique<FakeFetcher>(kSite, false), From("http://a.example/"));
  web::CrawlCounts counts;
  while (!crawl.Done()) counts = crawl.Wait(std::chrono::milliseconds(10));
  const web::CrawlResult result = crawl.TakeResult();
  EXPECT_FALSE(result.stopped);
  // Links come in the order they were found, each once: one.example/x from the start page, then
  // two.example from /b, whose repeat of the first adds nothing.
  EXPECT_EQ(result.links,
            (std::vector<std::string>{"https://one.example/x", "https://two.example/"}));
}

TEST(SiteCrawlTest, StopEndsACrawlThatGetsNoAnswer) {
  auto fetcher = std::make_unique<FakeFetcher>(kSite, true);
  // Declared before the crawl, so that it is still there when the fetcher's destructor writes to
  // it, even if the test ends early.
  std::thread::id ended_on;
  fetcher->ended_on = &ended_on;
  SiteCrawl crawl(std::move(fetcher), From("http://a.example/"));
  (void)crawl.Wait(std::chrono::milliseconds(20));
  EXPECT_FALSE(crawl.Done());
  crawl.Stop();
  // A stop is no error: TakeResult returns a result marked as stopped instead of throwing.
  EXPECT_TRUE(crawl.TakeResult().stopped);
  // The fetcher, which may wait for its requests as it ends, ended on the
  // crawl's thread, while the window's went on.
  EXPECT_NE(ended_on, std::thread::id());
  EXPECT_NE(ended_on, std::this_thread::get_id());
}

TEST(SiteCrawlTest, ACrawlThatFailsHandsItsErrorToTheWindow) {
  // A fetcher that runs out of memory at its first request.
  class FailingFetcher final : public web::Fetcher {
   public:
    void Start(std::uint64_t, const std::string&) override { throw std::bad_alloc(); }
    std::vector<web::Fetched> Wait(std::chrono::milliseconds) override { return {}; }
    [[nodiscard]] std::size_t Running() const override { return 0; }
  };
  SiteCrawl crawl(std::make_unique<FailingFetcher>(), From("http://a.example/"));
  // Nothing waits for the crawl beforehand, so TakeResult itself has to wait for the end, then
  // throw the worker's exception, its type kept, on the calling thread.
  EXPECT_THROW((void)crawl.TakeResult(), std::bad_alloc);
}

TEST(SiteCrawlTest, DestroyedWhileRunningStopsAndJoins) {
  // Would hang, or end the program for a thread left joinable, otherwise.
  SiteCrawl crawl(std::make_unique<FakeFetcher>(kSite, true), From("http://a.example/"));
}

class SiteCollectionRunTest : public ::testing::Test {
 protected:
  SiteCollectionRunTest() : run_(view_, tessarin::CodePage("UTF-8")), collection_(view_, run_) {
    UseSite(kSite, false);
  }

  // Sets the site for the collections that follow. The maker keeps its own copy of the arguments
  // and copies them again into each fetcher, so several collections in a row, each with a new
  // fetcher, see the same site.
  void UseSite(std::map<std::string, web::Response> pages, bool hang,
               std::set<std::string> silent = {}) {
    collection_.SetFetcherMaker([pages = std::move(pages), hang, silent = std::move(silent)] {
      return std::make_unique<FakeFetcher>(pages, hang, silent);
    });
  }

  std::u16string SavePath(const std::string& name) {
    // Each byte is widened to one UTF-16 unit; a temporary folder or name outside ASCII would give
    // a path other than the one `files_` uses.
    const std::string path = files_.Path(name);
    return {path.begin(), path.end()};  // ASCII
  }

  // The order matters: the run is built on the view, and the collection on both, so they must be
  // constructed after what they use and destroyed before it.
  TempFolder files_;
  FakeView view_;
  ListRun run_;
  SiteCollection collection_;
};

TEST_F(SiteCollectionRunTest, SavesTheSiteListAndFillsTheField) {
  view_.address = u" a.example ";
  view_.save_as = SavePath("site.txt");
  collection_.Run();
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_EQ(view_.offered_names, std::vector<std::u16string>{u"a.example.txt"});
  EXPECT_EQ(view_.site_path, *view_.save_as);
  // The list is saved as UTF-8 with a byte order mark and CRLF line ends, in the order the links
  // were found.
  EXPECT_EQ(files_.Read("site.txt"), "\xEF\xBB\xBFhttps://one.example/x\r\nhttps://two.example/\r\n");
  EXPECT_FALSE(view_.running);
  EXPECT_FALSE(collection_.Running());
  EXPECT_EQ(view_.progress_position, view_.progress_maximum);

  // A run on the collected list names where each White List entry was seen.
  files_.Write("expected.txt", "one.example\r\ntwo.example\r\n");
  run_.Run(view_.site_path, SavePath("expected.txt"));
  // The rel is shown in lower case though the page has NOFOLLOW. The count of 1 is of lines in the
  // list, not of pages, as the link stands on two.
  EXPECT_EQ(run_.Explain(u"http://one.example", true),
            u"Ссылка http://one.example найдена в строке 1 списка ссылок сайта:\n"
            u"https://one.example/x\nСтрок с этой ссылкой: 1.\n"
            u"Страница: http://a.example/\nrel: nofollow ugc\nТекст ссылки: One");
  EXPECT_EQ(run_.Explain(u"http://two.example", true),
            u"Ссылка http://two.example найдена в строке 2 списка ссылок сайта:\n"
            u"https://two.example/\nСтрок с этой ссылкой: 1.\n"
            u"Страница: http://a.example/b\nrel: (нет)\nТекст ссылки: Two links");
}

TEST_F(SiteCollectionRunTest, DetailsOnlyForTheListAsCollected) {
  view_.address = u"a.example";
  view_.save_as = SavePath("site.txt");
  collection_.Run();
  // The answer without the page, rel and link text: what a list gets that is not recognised as the
  // collected one.
  const std::u16string plain =
      u"Ссылка http://one.example найдена в строке 1 списка ссылок сайта:\n"
      u"https://one.example/x\nСтрок с этой ссылкой: 1.";
  files_.Write("expected.txt", "one.example\r\n");
  // Another file with the same lines.
  files_.Write("copy.txt", files_.Read("site.txt"));
  // The bytes are the same but the path is not, so equal content alone does not bring the details.
  run_.Run(SavePath("copy.txt"), SavePath("expected.txt"));
  EXPECT_EQ(run_.Explain(u"http://one.example", true), plain);
  // The collected file, changed since.
  files_.Write("site.txt", "https://one.example/y\r\nhttps://two.example/\r\n");
  run_.Run(SavePath("site.txt"), SavePath("expected.txt"));
  EXPECT_EQ(run_.Explain(u"http://one.example", true),
            u"Ссылка http://one.example найдена в строке 1 списка ссылок сайта:\n"
            u"https://one.example/y\nСтрок с этой ссылкой: 1.");
  files_.Write("site.txt", "https://one.example/x\r\n");
  run_.Run(SavePath("site.txt"), SavePath("expected.txt"));
  EXPECT_EQ(run_.Explain(u"http://one.example", true), plain);
}

TEST_F(SiteCollectionRunTest, RefusesWhatIsNoSiteAddress) {
  view_.address = u"ftp://a.example/";
  collection_.Run();
  EXPECT_EQ(view_.messages.size(), 1U);
  EXPECT_TRUE(view_.offered_names.empty());
  view_.address.reset();  // cancelled
  collection_.Run();
  // Still the one message from the refusal: cancelling is silent.
  EXPECT_EQ(view_.messages.size(), 1U);
}

TEST_F(SiteCollectionRunTest, UnreachableStartPageIsReportedAndNothingSaved) {
  view_.address = u"http://b.example/";
  view_.save_as = SavePath("site.txt");
  collection_.Run();
  // An assertion, not an expectation, because the next check indexes the first message.
  ASSERT_EQ(view_.messages.size(), 1U);
  EXPECT_EQ(view_.messages[0],
            u"Не удалось собрать ссылки с сайта: не удаётся загрузить http://b.example/: "
            u"код HTTP 404. Проверьте адрес.");
  EXPECT_TRUE(view_.offered_names.empty());
  EXPECT_FALSE(std::filesystem::exists(files_.Path("site.txt")));
}

TEST_F(SiteCollectionRunTest, StopAsksAndOffersWhatWasFound) {
  // The start page comes; the page it links to never does.
  UseSite(kSite, false, {"http://a.example/b"});
  view_.address = u"a.example";
  view_.save_as = SavePath("site.txt");
  int events = 0;
  // Called from inside collection_.Run() while the crawl is under way. Turns are counted once the
  // start page is done: the first is answered no and the crawl goes on, the second yes; later
  // ones, while the crawl winds down, do nothing.
  view_.on_events = [&] {
    EXPECT_TRUE(view_.running);
    EXPECT_TRUE(view_.busy_cursor);
    if (view_.progress_position < 1) return;  // the start page not done yet
    if (++events == 1) {
      view_.stop_answer = false;
      EXPECT_FALSE(collection_.AskToStop());
    } else if (events == 2) {
      view_.stop_answer = true;
      EXPECT_TRUE(collection_.AskToStop());
    }
  };
  // Returns only because of the second answer, as /b stays unanswered for good.
  collection_.Run();
  EXPECT_EQ(view_.questions, 2);
  EXPECT_FALSE(view_.running);
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_EQ(view_.offered_names, std::vector<std::u16string>{u"a.example.txt"});
  // two.example is missing because it stands only on /b, which never came.
  EXPECT_EQ(files_.Read("site.txt"), "\xEF\xBB\xBFhttps://one.example/x\r\n");
  EXPECT_EQ(view_.site_path, *view_.save_as);
  EXPECT_FALSE(collection_.AskToStop());  // none in progress
  EXPECT_EQ(view_.questions, 2);
  EXPECT_FALSE(view_.busy_cursor);
}

TEST_F(SiteCollectionRunTest, StopBeforeAnyLinkSaysSoAndSavesNothing) {
  view_.address = u"a.example";
  view_.save_as = SavePath("first.txt");
  collection_.Run();
  // The path set here is the one that the stopped collection below must leave in place.
  ASSERT_EQ(view_.site_path, *view_.save_as);

  // Nothing answers the next collection, which is stopped: no empty list
  // is offered, under the earlier name or any.
  UseSite(kSite, true);
  view_.address = u"b.example";
  view_.save_as = SavePath("second.txt");
  // Asks at each turn of events; however many pass before the crawl has ended, the user should see
  // a single question.
  view_.on_events = [&] { collection_.AskToStop(); };
  collection_.Run();
  EXPECT_EQ(view_.questions, 1);
  EXPECT_EQ(view_.messages,
            std::vector<std::u16string>{u"Сбор ссылок остановлен: внешние ссылки не найдены."});
  EXPECT_EQ(view_.offered_names, std::vector<std::u16string>{u"a.example.txt"});
  EXPECT_FALSE(std::filesystem::exists(files_.Path("second.txt")));
  EXPECT_EQ(view_.site_path, SavePath("first.txt"));
  EXPECT_FALSE(view_.running);
}

TEST_F(SiteCollectionRunTest, AFileThatCannotBeWrittenIsAnErrorAndNothingChanges) {
  view_.address = u"a.example";
  // The folder does not exist, so the save fails after a complete crawl, and the exception must
  // leave Run with the running state and the busy cursor already put back.
  view_.save_as = SavePath("no folder/site.txt");
  EXPECT_THROW(collection_.Run(), tessarin::FileError);
  EXPECT_TRUE(view_.site_path.empty());
  EXPECT_FALSE(view_.running);
  EXPECT_FALSE(view_.busy_cursor);
}

TEST_F(SiteCollectionRunTest, StopForClosingSavesNothing) {
  UseSite(kSite, true);
  view_.address = u"a.example";
  view_.save_as = SavePath("site.txt");
  // Asks the user as AskToStop does, but a yes here ends without the message that no links were
  // found.
  view_.on_events = [&] { collection_.AskToStopForClosing(); };
  collection_.Run();
  EXPECT_EQ(view_.questions, 1);
  EXPECT_TRUE(view_.offered_names.empty());
  EXPECT_TRUE(view_.messages.empty());
}

// The window's close asked for meanwhile: a run goes on and the window
// closes after it; a collection asks, and the window closes after it if the
// user says so, or stays.
TEST_F(SiteCollectionRunTest, ACloseWaitsForTheRunOrTheCollection) {
  PendingClose closing(run_, collection_);
  bool due_while_running = false;
  view_.on_events = [&] {
    // Due() uses up a pending close, so calling it on a turn outside the run could swallow the one
    // expected after it.
    if (!view_.running) return;
    closing.Ask();
    due_while_running = due_while_running || closing.Due();
  };
  files_.Write("site.txt", "http://a.example/\r\n");
  files_.Write("expected.txt", "a.example\r\n");
  run_.Run(SavePath("site.txt"), SavePath("expected.txt"));
  // A run on lists is not asked about; the close just waits for it.
  EXPECT_EQ(view_.questions, 0);
  EXPECT_TRUE(closing.Due());
  EXPECT_FALSE(closing.Due());  // carried out once

  // The start page comes; the page it links to never does.
  UseSite(kSite, false, {"http://a.example/b"});
  view_.address = u"a.example";
  view_.save_as = SavePath("collected.txt");
  // With false, the close is refused and the next turn stops the collection by AskToStop, so the
  // links found are offered and no close is due. With true, the same question stops it for
  // closing, and the close is due afterwards.
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop);
    view_.stop_answer = stop;
    // The earlier run left its final position here, which the handler would take for a finished
    // start page.
    view_.progress_position = -1;
    view_.on_events = [&] {
      if (view_.progress_position < 1) return;  // the start page not done yet
      // A question already counted means that the close has been asked and answered in this pass;
      // the count is set back to 0 before each collection for this test to work.
      if (view_.questions > 0) {
        view_.stop_answer = true;  // then a stop without closing
        collection_.AskToStop();
        return;
      }
      closing.Ask();
      due_while_running = due_while_running || closing.Due();
    };
    view_.questions = 0;
    collection_.Run();
    EXPECT_EQ(closing.Due(), stop);
  }
  EXPECT_FALSE(due_while_running);
  // The collection stopped for the close saved nothing; the other one did.
  EXPECT_EQ(view_.offered_names, std::vector<std::u16string>{u"a.example.txt"});
}

// A collected line in Cyrillic is still the collected line, and what the
// site sent is shown with its control characters escaped.
TEST_F(SiteCollectionRunTest, DetailsOfACyrillicLinkShowWhatTheSiteSentEscaped) {
  UseSite({{"http://a.example/",
            Html("<a href=http://xn--e1afmkfd.xn--80akhbyknj4f.test/ rel=x\x1B[2Jy>\x1B]0;t\x07T</a>")}},
          false);
  view_.address = u"a.example";
  view_.save_as = SavePath("site.txt");
  collection_.Run();
  EXPECT_EQ(files_.Read("site.txt"), "\xEF\xBB\xBFhttp://пример.испытание.test/\r\n");
  files_.Write("expected.txt", "пример.испытание.test\r\n");
  run_.Run(view_.site_path, SavePath("expected.txt"));
  // The J of the rel is lowered but the B of \x1B is not, so the lowering applies to what the site
  // sent and not to the escaped form.
  EXPECT_EQ(run_.Explain(u"http://пример.испытание.test", true),
            u"Ссылка http://пример.испытание.test найдена в строке 1 списка ссылок сайта:\n"
            u"http://пример.испытание.test/\nСтрок с этой ссылкой: 1.\n"
            u"Страница: http://a.example/\nrel: x\\x1B[2jy\nТекст ссылки: \\x1B]0;t\\x07T");
}

TEST(SiteCollectionTest, LimitReachedTextSaysWhichLimitEndedTheCrawl) {
  web::CrawlOptions options;
  options.max_pages = 10;
  options.max_links = 3;
  web::CrawlResult result;
  web::PageRecord page;
  page.url = "http://a.example/\x1B[2J";
  page.status = 200;
  result.pages.Add(page);
  // With no limit recorded in the result there is no text, whatever limits the options set.
  EXPECT_EQ(LimitReachedText(result, options), std::nullopt);
  result.limit = web::CrawlLimit::kPages;
  // The 10 comes from the options: the result holds a single page.
  EXPECT_EQ(LimitReachedText(result, options),
            u"Обход остановлен на пределе в 10 страниц: на сайте есть и другие страницы. "
            u"Сохраняются ссылки с обойдённых.");
  result.limit = web::CrawlLimit::kLinks;
  // The page that reached the link limit is found by this problem on its record, and the escape
  // character in its URL is shown escaped.
  result.pages.SetProblem(0, web::PageProblem::kLinkLimit, "3");
  EXPECT_EQ(LimitReachedText(result, options),
            u"Обход остановлен на пределе в 3 различных внешних ссылок, на странице "
            u"http://a.example/\\x1B[2J. Сохраняются найденные ссылки.");
}

}  // namespace

}  // namespace tessarin::window
