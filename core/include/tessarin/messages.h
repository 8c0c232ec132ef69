// The texts that the programs show their user, each in English and in
// Russian side by side in one table (messages.cpp), and the language that
// the process speaks.
//
// The window speaks Russian, the language of its design, which is the
// process's language until SetLanguage changes it. tessarin-check speaks the
// user's language (UserLanguage), and so do the command lines of both
// programs. Every text, the core's own reasons for failures included, is
// looked up here:
//
//   throw UsageError(Text(Message::kExtraOperand, {QuotedName(operand, '\'')}));
#ifndef TESSARIN_MESSAGES_H_
#define TESSARIN_MESSAGES_H_

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tessarin {

enum class Language { kEnglish, kRussian };

// Returns the language the process speaks: Russian until SetLanguage says
// otherwise.
[[nodiscard]] Language CurrentLanguage();

// Makes `language` the process's language for every text asked for from now
// on, on any thread.
void SetLanguage(Language language);

// Returns the user's language: on Linux, Russian where the locale named by
// LC_ALL, else LC_MESSAGES, else LANG (the first that is set and not empty)
// is a Russian one ("ru", "ru_RU.UTF-8", "ru_UA@...", installed or not),
// English otherwise; on Windows, Russian where the user's interface language
// is Russian, English otherwise.
[[nodiscard]] Language UserLanguage();

// Returns whether the locale `name` ("ru_RU.UTF-8", "C", ...) is a Russian
// one.
[[nodiscard]] bool IsRussianLocale(std::string_view name);

// The messages. Those with arguments say which in their comment.
enum class Message {
  // The core's failures.
  kCannotOpenFile,    // {1} the file's quoted name, {2} the reason
  kCannotCreateFile,  // {1} the file's quoted name, {2} the reason
  kCannotWriteFile,   // {1} the file's quoted name, {2} the reason
  kContentKept,       // {1} the reason, {2} the quoted name of the file that keeps it
  kNotRegularFile,
  kNoCertificate,  // a file of certificate authorities without one
  kFileTooLarge,  // {1} the file's quoted name
  kListsTooLarge,
  kUnknownEncoding,  // {1} the quoted name
  kNoListFiles,
  // Why a text is not a URL (web::FailureText).
  kUrlNoScheme,
  kUrlEmptyHost,
  kUrlHostCharacter,  // {1} the character
  kUrlIpv6Unclosed,
  kUrlIpv6Malformed,
  kUrlIpv4OutOfRange,
  kUrlIpv4Malformed,
  kUrlPortNotNumber,
  kUrlPortOutOfRange,
  kUrlIdna,
  kUrlNotHttp,
  kInvalidStartUrl,  // {1} the quoted URL, {2} why
  // The command lines of both programs.
  kTryHelp,                   // {1} the program
  kUnrecognizedOption,        // {1} the option as given
  kAmbiguousOption,           // {1} the option as given
  kOptionTakesNoArgument,     // {1} the option
  kOptionNeedsArgument,       // {1} the option
  kInvalidShortOption,        // {1} the option's letter
  kShortOptionNeedsArgument,  // {1} the option's letter
  kExtraOperand,              // {1} the quoted operand
  kErrorWritingOutput,
  kErrorReadingInput,
  kWindowHelp,
  // tessarin-check.
  kCheckHelp,
  kInvalidReportFormat,    // {1} the value
  kInvalidCsvSeparator,    // {1} the value
  kInvalidThreads,         // {1} the value, {2} the most threads
  kOneOnOutput,            // {1} the options, as kOptionsAnd lists them
  kOptionsAnd,             // {1} the options but the last, joined by ", ", {2} the last
  kSameResultFile,         // {1} and {2} the options, {3} the quoted file name
  kResultIsSiteList,       // {1} the option, {2} the quoted file name
  kResultIsExpectedList,   // {1} the option, {2} the quoted file name
  kResultIsLinksTable,     // {1} the option, {2} the quoted file name
  kFallbackReading,        // {1} the quoted list name, {2} the code page
  kUtf8Reading,            // {1} the quoted list name, {2} the code page not read in
  kOneMalformedByte,       // {1} the quoted list name
  kMalformedBytes,         // {1} the quoted list name, {2} their number
  kWhiteCount,             // {1} the number
  kBlackCount,             // {1} the number
  // tessarin-collect.
  kCollectHelp,
  kNoStartUrl,
  kInvalidCount,          // {1} the option, {2} the value, {3} the least, {4} the most
  kInvalidLinksFormat,    // {1} the value
  kInsecureWarning,
  kStartNotFetched,       // {1} the start URL, {2} the reason
  kHttpStatus,            // {1} the status
  kCrawlSummary,          // {1} pages, {2} links, {3} pages failed, {4} site files failed
  kCrawlStopped,          // {1} the pages done, {2} the pages taken
  kPageLimitNotice,       // {1} the limit
  kLinkLimitNotice,       // {1} the limit, {2} the page
  kCrawlProgress,         // {1} pages done, {2} queued, {3} links, {4} errors, {5} pages a second
  // check: tessarin-check --crawl, --save-site, --site-links.
  kSaveSiteWithoutCrawl,
  kCrawlWithSiteLinks,
  kLinksTableFile,         // {1} the quoted file name, {2} what is wrong
  kLinksTableLine,         // {1} the line number, {2} the reason
  kLinksTableNoColumn,     // {1} the column's name
  kLinksTableOpenQuote,
  kLinksTableFields,       // {1} the fields of the row, {2} those of the header
  kLinksTableNotJson,
  kLinksTableBadValue,     // {1} the column's name
  kLinksTableLineBeyond,   // {1} the site_line, {2} the site list's lines
  kLinksTableOtherLink,    // {1} the site_line
  // The reasons a crawl's requests failed (web/crawler.h's PageProblem and
  // web/fetch.h's FetchFailure), and what to do about them.
  kFetchNoConnection,
  kFetchNoSuchHost,
  kFetchTimeout,
  kFetchCertificate,
  kFetchHeadersTooLarge,
  kFetchBadAnswer,
  kFetchFailed,
  kWithDetail,              // {1} a reason, {2} the transport's or the site's own words
  kBodyCut,                 // {1} the bytes kept
  kNotCrawlableUrl,
  kRobotsForbids,
  kRobotsNotFetched,        // {1} why
  kRobotsStatus,            // {1} the status
  kRedirectNotHttp,         // {1} the Location
  kRedirectOffSite,         // {1} the URL
  kRedirectLoop,
  kTooManyRedirects,
  kRedirectWithoutLocation,
  kSitemapNotInflated,      // {1} what is wrong
  kSitemapCut,              // {1} the bytes inflated
  kLinkLimitReached,        // {1} the limit
  kHintCheckAddress,
  kHintCheckPage,
  kHintTryLater,
  kHintCertificate,
  // The reasons files fail for, named by the errno value they stand for
  // (SystemErrorReason in tessarin/errors.h); the English texts are the
  // GNU C library's.
  kReasonNotPermitted,           // EPERM
  kReasonNoSuchFile,             // ENOENT
  kReasonInterrupted,            // EINTR
  kReasonInputOutput,            // EIO
  kReasonNoSuchDeviceOrAddress,  // ENXIO
  kReasonBadDescriptor,          // EBADF
  kReasonTryAgain,               // EAGAIN
  kReasonOutOfMemory,            // ENOMEM
  kReasonPermissionDenied,       // EACCES
  kReasonBusy,                   // EBUSY
  kReasonFileExists,             // EEXIST
  kReasonCrossDevice,            // EXDEV
  kReasonNoSuchDevice,           // ENODEV
  kReasonNotFolder,              // ENOTDIR
  kReasonIsFolder,               // EISDIR
  kReasonInvalidArgument,        // EINVAL
  kReasonTooManyOpenInSystem,    // ENFILE
  kReasonTooManyOpen,            // EMFILE
  kReasonTextFileBusy,           // ETXTBSY
  kReasonFileTooLarge,           // EFBIG
  kReasonNoSpace,                // ENOSPC
  kReasonIllegalSeek,            // ESPIPE
  kReasonReadOnly,               // EROFS
  kReasonTooManyLinks,           // EMLINK
  kReasonBrokenPipe,             // EPIPE
  kReasonNameTooLong,            // ENAMETOOLONG
  kReasonFolderNotEmpty,         // ENOTEMPTY
  kReasonSymlinkLoop,            // ELOOP
  kReasonValueTooLarge,          // EOVERFLOW
  kReasonNotSupported,           // ENOTSUP, EOPNOTSUPP
  kReasonStaleHandle,            // ESTALE
  kReasonQuotaExceeded,          // EDQUOT
};

// Returns `message` in the process's language, its markers filled with
// `arguments` as FillMarkers fills them.
[[nodiscard]] std::string Text(Message message,
                               std::initializer_list<std::string_view> arguments = {});
// The same in `language`.
[[nodiscard]] std::string Text(Language language, Message message,
                               std::initializer_list<std::string_view> arguments = {});

// Returns `pattern` with each marker "{N}" (N from 1 to 9) replaced by the
// Nth of `arguments`, all in one pass, so that a marker inside an argument
// stays as it is; a marker without an argument, and any other brace, stands
// for itself. Every text of the programs is filled so, the window's own
// included.
[[nodiscard]] std::string FillMarkers(std::string_view pattern,
                                      std::initializer_list<std::string_view> arguments);
[[nodiscard]] std::u16string FillMarkers(std::u16string_view pattern,
                                         std::initializer_list<std::u16string_view> arguments);

// Returns `number` in decimal digits, as UTF-16: a window's argument for
// FillMarkers.
[[nodiscard]] std::u16string DecimalText(long long number);

// Text(), as UTF-16, for a window.
[[nodiscard]] std::u16string Utf16Text(Message message,
                                       std::initializer_list<std::string_view> arguments = {});
// A text made of Text()'s (UTF-8), as UTF-16, for a window.
[[nodiscard]] std::u16string Utf16Text(std::string_view text);

// Returns whether a run is refused, with the text of Message::kNoListFiles,
// because a list path is missing (empty) or both paths are the same text,
// compared exactly. `Path` is any string type with empty() and ==.
template <class Path>
[[nodiscard]] bool ListPathsRefused(const Path& site, const Path& expected) {
  return site.empty() || expected.empty() || site == expected;
}

// Returns the lines that refuse a command line of `program` in `language`:
// "PROGRAM: REASON" and the line that points to --help.
[[nodiscard]] std::string UsageErrorText(Language language, std::string_view program,
                                         std::string_view reason);

}  // namespace tessarin

#endif  // TESSARIN_MESSAGES_H_
