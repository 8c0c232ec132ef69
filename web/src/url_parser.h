// The URL Standard's state machine, for the special schemes.
#ifndef TESSARIN_WEB_SRC_URL_PARSER_H_
#define TESSARIN_WEB_SRC_URL_PARSER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "tessarin/web/url.h"
#include "url_characters.h"

namespace tessarin::web::url_parts {

// The input as the parser reads it, in two steps: leading and trailing C0
// controls and spaces dropped (Trimmed), then tabs and newlines removed
// (WithoutTabsOrNewlines).
std::u16string_view Trimmed(std::u16string_view input);

// Returns `input` where it has no tab or newline; else `copy`, which holds
// the rest, its lone surrogates as U+FFFD (which they stand for wherever the
// parser keeps them), so that none pairs with another once a tab between
// them is gone.
std::u16string_view WithoutTabsOrNewlines(std::u16string_view input, std::u16string& copy);

// The parser reads UTF-16 units: every character it acts on is ASCII, and
// what it keeps of the others it takes as runs of the input (its buffer is
// the run from buffer_start_ to the pointer), decoded to code points where
// they are encoded.
class Parser {
 public:
  // Parses `input` into `url`, which starts empty; with `shortcuts`, takes
  // a plain host (PlainHost) as it is.
  Parser(std::u16string_view input, const Url* base, Url& url, bool shortcuts)
      : input_(input), base_(base), url_(url), shortcuts_(shortcuts) {}

  // Returns whether the input is a URL (see failure() where not).
  bool Run();
  [[nodiscard]] const UrlFailure& failure() const { return failure_; }

 private:
  enum class State {
    kSchemeStart, kScheme, kNoScheme, kSpecialRelativeOrAuthority, kRelative, kRelativeSlash,
    kSpecialAuthoritySlashes, kSpecialAuthorityIgnoreSlashes, kAuthority, kHost, kPort,
    kPathStart, kPath, kQuery, kFragment, kDone, kFailure
  };

  char32_t At(std::size_t k) const { return k < input_.size() ? input_[k] : kEof; }
  static bool IsSlash(char32_t c) { return c == '/' || c == '\\'; }  // every scheme here is special
  static bool EndsAuthority(char32_t c) { return c == kEof || IsSlash(c) || c == '?' || c == '#'; }
  // The standard's "decrease pointer by 1": the next step reads `c` again.
  void ReadAgain() { next_ = pointer_; }
  // The standard's buffer: the input read since buffer_start_.
  std::u16string_view Buffer() const {
    return input_.substr(buffer_start_, pointer_ - buffer_start_);
  }

  State Step(char32_t c);
  State SchemeStart(char32_t c);
  State Scheme(char32_t c);
  State NoScheme();
  State Relative(char32_t c);
  State RelativeSlash(char32_t c);
  State Authority(char32_t c);
  State Host(char32_t c);
  State Port(char32_t c);
  State Path(char32_t c);
  // At the end of the path: a '?' starts the query, a '#' the fragment;
  // anything else leaves the state as it is.
  State AfterPath(char32_t c);
  State Query(char32_t c);
  State Fail(UrlError error) {
    failure_.error = error;
    return State::kFailure;
  }
  // Starts a buffer at the pointer, or after it (`skip`), and returns `next`.
  State StartBuffer(State next, std::size_t skip = 0) {
    buffer_start_ = pointer_ + skip;
    return next;
  }
  // Parses the host in the buffer into url_.host; returns `next`, or
  // kFailure.
  State TakeHost(State next);
  void CopyAuthorityFromBase();
  // Starts a path segment (url_.path holds "/" and the segments joined by
  // "/") and returns kPath.
  State StartSegment() {
    segment_start_ = url_.path.size();
    url_.path += '/';
    return State::kPath;
  }
  // Removes the last path segment, if any.
  void ShortenPath() {
    const std::size_t slash = url_.path.rfind('/');
    if (slash != std::string::npos) url_.path.resize(slash);
  }

  std::u16string_view input_;
  const Url* base_;
  std::size_t pointer_ = 0;
  std::size_t next_ = 0;  // where the pointer goes after this step
  State state_ = State::kSchemeStart;
  std::size_t buffer_start_ = 0;
  std::size_t segment_start_ = 0;  // the "/" before the segment being read
  Url& url_;
  const bool shortcuts_;
  const SpecialScheme* special_ = nullptr;
  bool at_sign_seen_ = false, inside_brackets_ = false, password_token_seen_ = false;
  UrlFailure failure_;
};

}  // namespace tessarin::web::url_parts

#endif  // TESSARIN_WEB_SRC_URL_PARSER_H_
