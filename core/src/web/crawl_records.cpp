// What a crawl's records say: the words of their problems, the failure that
// kept every start URL from being fetched, and the counts of a summary.
#include <string>

#include "tessarin/errors.h"
#include "tessarin/messages.h"
#include "tessarin/web/crawler.h"

namespace tessarin::web {
namespace {

// Turns a transport failure into the message that words it. kNone and kOther have no words of
// their own and fall through to the general kFetchFailed. With no default label, a compiler that
// warns of unhandled enumerators points here when one is added.
Message MessageOf(FetchFailure failure) {
  switch (failure) {
    case FetchFailure::kNoConnection: return Message::kFetchNoConnection;
    case FetchFailure::kNoSuchHost: return Message::kFetchNoSuchHost;
    case FetchFailure::kTimeout: return Message::kFetchTimeout;
    case FetchFailure::kCertificate: return Message::kFetchCertificate;
    case FetchFailure::kHeadersTooLarge: return Message::kFetchHeadersTooLarge;
    case FetchFailure::kBadAnswer: return Message::kFetchBadAnswer;
    case FetchFailure::kNone:
    case FetchFailure::kOther: break;
  }
  return Message::kFetchFailed;
}

// The words of a failed request: its kind, then the transport's own.
std::string FetchText(FetchFailure failure, const std::string &detail, Language language) {
  const std::string reason = Text(language, MessageOf(failure));
  return detail.empty() ? reason : Text(language, Message::kWithDetail, {reason, detail});
}

// What to do about the failure of `record`, a start page's last request;
// nothing where there is no advice to give.
std::optional<Message> HintFor(const PageRecord &record) {
  // For these two problems the transport failure decides the advice; further down it is the
  // problem, then the status.
  const bool fetching = record.problem == PageProblem::kFetch ||
                        record.problem == PageProblem::kRobotsNotFetched;
  if (fetching) {
    switch (record.failure) {
      case FetchFailure::kNoConnection:
      case FetchFailure::kNoSuchHost: return Message::kHintCheckAddress;
      case FetchFailure::kTimeout: return Message::kHintTryLater;
      case FetchFailure::kCertificate: return Message::kHintCertificate;
      default: return std::nullopt;
    }
  }
  if (record.problem == PageProblem::kRobotsStatus) return Message::kHintTryLater;
  // Past this line the record has no problem, so its status is all there is to judge by. A
  // redirect loop that ended on a 301, for example, gets no hint.
  if (record.problem != PageProblem::kNone) return std::nullopt;
  // So 503 advises trying later, 404 and 410 checking the page, and 403 nothing.
  if (record.status >= 500) return Message::kHintTryLater;
  if (record.status == 404 || record.status == 410) return Message::kHintCheckPage;
  return std::nullopt;
}

// Whether record `i` is the last request of its page or file: the next one
// is not a redirect of it.
bool IsLastOfItsOwn(const std::vector<PageRecord> &records, std::size_t i) {
  // Relies on the requests of one chain standing next to each other, with a redirect number other
  // than 0 on those that follow the first. For records of one kind numbered 0, 1, 2, 0, the third
  // and fourth are last. The size test must come first, as it keeps records[i + 1] within the
  // vector.
  return i + 1 == records.size() || records[i + 1].redirect == 0 ||
         records[i + 1].kind != records[i].kind;
}

}  // namespace

std::string ProblemText(const PageRecord &record, Language language) {
  const std::string &detail = record.detail;
  switch (record.problem) {
    case PageProblem::kNone: return {};
    case PageProblem::kFetch: return FetchText(record.failure, detail, language);
    case PageProblem::kBodyCut: return Text(language, Message::kBodyCut, {detail});
    case PageProblem::kNotCrawlable: return Text(language, Message::kNotCrawlableUrl);
    case PageProblem::kRobotsForbids: return Text(language, Message::kRobotsForbids);
    case PageProblem::kRobotsNotFetched:
      // The worded transport failure becomes the argument of the robots.txt message, so the reader
      // gets both.
      return Text(language, Message::kRobotsNotFetched,
                  {FetchText(record.failure, detail, language)});
    case PageProblem::kRobotsStatus: return Text(language, Message::kRobotsStatus, {detail});
    case PageProblem::kRedirectNotHttp: return Text(language, Message::kRedirectNotHttp, {detail});
    case PageProblem::kRedirectOffSite: return Text(language, Message::kRedirectOffSite, {detail});
    case PageProblem::kRedirectLoop: return Text(language, Message::kRedirectLoop);
    case PageProblem::kTooManyRedirects: return Text(language, Message::kTooManyRedirects);
    case PageProblem::kRedirectWithoutLocation:
      return Text(language, Message::kRedirectWithoutLocation);
    case PageProblem::kSitemapNotInflated:
      return Text(language, Message::kSitemapNotInflated, {detail});
    case PageProblem::kSitemapCut: return Text(language, Message::kSitemapCut, {detail});
    case PageProblem::kLinkLimit: return Text(language, Message::kLinkLimitReached, {detail});
  }
  return {};
}

// Goes through the last requests of the start pages: a single 2xx among them means the crawl got
// going and there is nothing to tell. Otherwise the first failure in record order speaks for all,
// so 404 then 500 reports the 404.
std::optional<std::string> StartFailure(const CrawlResult &result, Language language) {
  const PageRecord *first = nullptr;
  for (std::size_t i = 0; i < result.pages.size(); ++i) {
    const PageRecord &page = result.pages[i];
    if (page.kind != RecordKind::kPage || page.depth != 0 || !IsLastOfItsOwn(result.pages, i)) {
      continue;
    }
    // Only the status counts here: a 2xx page that also carries a problem still counts as fetched.
    if (page.status >= 200 && page.status < 300) return std::nullopt;
    if (first == nullptr) first = &page;
  }
  if (first == nullptr) return std::nullopt;
  // A recorded problem says more than the status, which is worded only when there is none.
  const std::string reason = first->problem != PageProblem::kNone
                                 ? ProblemText(*first, language)
                                 : Text(language, Message::kHttpStatus,
                                        {std::to_string(first->status)});
  std::string text =
      Text(language, Message::kStartNotFetched, {ShownText(first->url), ShownText(reason)});
  if (const std::optional<Message> hint = HintFor(*first)) {
    text += ". " + Text(language, *hint);
  }
  return text;
}

// Counts pages and files, not requests: a page answered 301, 301, 200 adds one to pages and none
// to pages_failed, since only its last record is looked at.
CrawlTally TallyOf(const CrawlResult &result) {
  CrawlTally tally;
  for (std::size_t i = 0; i < result.pages.size(); ++i) {
    const PageRecord &record = result.pages[i];
    if (!IsLastOfItsOwn(result.pages, i)) continue;
    if (record.kind == RecordKind::kPage) {
      ++tally.pages;
      if (record.Failed()) ++tally.pages_failed;
    } else {
      ++tally.site_files;
      // A robots.txt or sitemap that is not there is no failure: the site
      // has none.
      if (record.problem != PageProblem::kNone || record.status == 0 || record.status >= 500) {
        ++tally.site_files_failed;
      }
    }
  }
  return tally;
}

}  // namespace tessarin::web
