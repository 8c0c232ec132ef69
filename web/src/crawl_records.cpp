// What a crawl's records say: the words of their problems, the failure that
// kept every start URL from being fetched, and the counts of a summary.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "tessarin/errors.h"
#include "tessarin/messages.h"
#include "tessarin/web/crawler.h"

namespace tessarin::web {
namespace {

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

// The words of a failed request: its kind, then the transport's own. The
// transport speaks English: in Russian its words are added only to a
// failure of no kind of its own, where they are all there is to say.
std::string FetchText(FetchFailure failure, const std::string& detail, Language language) {
  const Message kind = MessageOf(failure);
  const std::string reason = Text(language, kind);
  const bool detailed =
      !detail.empty() && (language == Language::kEnglish || kind == Message::kFetchFailed);
  return detailed ? Text(language, Message::kWithDetail, {reason, detail}) : reason;
}

// What to do about the failure of `record`, a start page's last request;
// nothing where there is no advice to give.
std::optional<Message> HintFor(const PageRecord& record) {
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
  if (record.problem != PageProblem::kNone) return std::nullopt;
  if (record.status >= 500) return Message::kHintTryLater;
  if (record.status == 404 || record.status == 410) return Message::kHintCheckPage;
  return std::nullopt;
}

// Whether record `i` is the last request of its page or file: the next one
// is not a redirect of it.
bool IsLastOfItsOwn(const PageRecord& record, const std::optional<PageRecord>& next) {
  return !next || next->redirect == 0 || next->kind != record.kind;
}

// Calls `visit` with the last record of each page, robots.txt and sitemap
// (the one after its redirects), in order, while it returns true.
template <class Visit>
void ForEachLast(const PageTable& records, Visit visit) {
  std::optional<PageRecord> next;
  if (!records.empty()) next = records[0];
  for (std::size_t i = 1; next; ++i) {
    const PageRecord record = *std::move(next);
    next.reset();
    if (i < records.size()) next = records[i];
    if (IsLastOfItsOwn(record, next) && !visit(record)) return;
  }
}

}  // namespace

PageRecord PageTable::operator[](std::size_t i) const {
  const Row& row = rows_[i];
  PageRecord record;
  record.url = urls_[row.url];
  record.kind = row.kind;
  record.status = row.status;
  record.content_type = content_types_.Strings()[row.content_type];
  record.bytes = row.bytes;
  record.time = std::chrono::milliseconds(row.time);
  record.depth = row.depth;
  record.redirect = row.redirect;
  record.problem = row.problem;
  record.failure = row.failure;
  if (row.detail != kNoDetail) record.detail = details_[row.detail];
  return record;
}

void PageTable::Add(const PageRecord& record) {
  const auto saturated = [](auto value) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(value), 0xFFFFFFFF));
  };
  Row row;
  row.url = static_cast<std::uint32_t>(urls_.Add(record.url));
  row.content_type = static_cast<std::uint32_t>(content_types_.Insert(record.content_type).first);
  row.detail = record.detail.empty() ? kNoDetail
                                     : static_cast<std::uint32_t>(details_.Add(record.detail));
  row.bytes = saturated(record.bytes);
  row.time = saturated(std::max<std::int64_t>(0, record.time.count()));
  row.depth = record.depth;
  // An HTTP status has three digits; anything else the transport let by
  // reads as no status.
  row.status = static_cast<std::int16_t>(record.status >= 0 && record.status <= 999 ? record.status
                                                                                     : 0);
  row.kind = record.kind;
  row.problem = record.problem;
  row.failure = record.failure;
  row.redirect = static_cast<std::uint8_t>(std::min(record.redirect, 255u));
  rows_.push_back(row);
}

void PageTable::SetProblem(std::size_t i, PageProblem problem, std::string_view detail) {
  Row& row = rows_[i];
  row.problem = problem;
  row.detail = detail.empty() ? kNoDetail : static_cast<std::uint32_t>(details_.Add(detail));
}

std::string ProblemText(const PageRecord& record, Language language) {
  const std::string& detail = record.detail;
  switch (record.problem) {
    case PageProblem::kNone: return {};
    case PageProblem::kFetch: return FetchText(record.failure, detail, language);
    case PageProblem::kBodyCut: return Text(language, Message::kBodyCut, {detail});
    case PageProblem::kNotCrawlable: return Text(language, Message::kNotCrawlableUrl);
    case PageProblem::kRobotsForbids: return Text(language, Message::kRobotsForbids);
    case PageProblem::kRobotsNotFetched:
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

std::optional<std::string> StartFailure(const CrawlResult& result, Language language) {
  std::optional<PageRecord> first;
  ForEachLast(result.pages, [&](const PageRecord& page) {
    if (page.kind != RecordKind::kPage || page.depth != 0) return true;
    // An answer that broke off in its body was had in part: its links
    // were read. One that broke off before (headers too large) was not.
    const bool had = page.problem != PageProblem::kFetch || page.bytes > 0;
    if (page.status >= 200 && page.status < 300 && had) {
      first.reset();
      return false;
    }
    if (!first) first = page;
    return true;
  });
  if (!first) return std::nullopt;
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

CrawlTally TallyOf(const CrawlResult& result) {
  CrawlTally tally;
  ForEachLast(result.pages, [&](const PageRecord& record) {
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
    return true;
  });
  return tally;
}

}  // namespace tessarin::web
