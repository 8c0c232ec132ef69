// The parser's states: each reads the character at the pointer, and those
// that keep runs of the input take them whole.
#include "url_parser.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "url_host.h"
#include "utf16.h"

namespace tessarin::web::url_parts {
namespace {

// A URL of a scheme that is not special: the rest of the input as an opaque
// path, query and fragment.
Url OpaqueUrl(std::string scheme, std::u16string_view rest) {
  Url url;
  url.scheme = std::move(scheme);
  const std::size_t hash = std::min(rest.find(u'#'), rest.size());
  // Capping the '?' at the '#' leaves a later '?' to the fragment: "a#b?c" has the path "a", no
  // query and the fragment "b?c".
  const std::size_t question = std::min(rest.find(u'?'), hash);
  url.path = Encoded(rest.substr(0, question), EncodeSet::kC0Control);
  if (question < hash) url.query = Encoded(rest.substr(question + 1, hash - question - 1), EncodeSet::kQuery);
  if (hash < rest.size()) url.fragment = Encoded(rest.substr(hash + 1), EncodeSet::kFragment);
  return url;
}

}  // namespace

std::u16string_view Trimmed(std::u16string_view input) {
  std::size_t begin = 0, end = input.size();
  while (begin < end && input[begin] <= 0x20) ++begin;
  while (end > begin && input[end - 1] <= 0x20) --end;
  return input.substr(begin, end - begin);
}

std::u16string_view WithoutTabsOrNewlines(std::u16string_view input, std::u16string& copy) {
  const auto is_tab_or_newline = [](char16_t c) { return c == '\t' || c == '\n' || c == '\r'; };
  if (std::none_of(input.begin(), input.end(), is_tab_or_newline)) return input;
  copy.reserve(input.size());
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t start = at;
    const char32_t c = ::tessarin::internal::NextCodePoint(input, at);
    if (::tessarin::internal::IsSurrogate(c)) {
      copy += u'\uFFFD';
    } else if (!is_tab_or_newline(input[start])) {
      copy.append(input.substr(start, at - start));
    }
  }
  return copy;
}

bool Parser::Run() {
  // The pointer reaches one past the end (the end of the input, kEof), and
  // stops after a step that reads it and leaves it there.
  for (;;) {
    // The default move is one unit on. A step may override it, to read the same character again,
    // to skip a run or to go back for a second reading.
    next_ = pointer_ + 1;
    state_ = Step(At(pointer_));
    if (state_ == State::kFailure) return false;
    if (state_ == State::kDone || next_ > input_.size()) return true;
    pointer_ = next_;
  }
}

Parser::State Parser::Step(char32_t c) {
  switch (state_) {
    case State::kSchemeStart: return SchemeStart(c);
    case State::kScheme: return Scheme(c);
    case State::kNoScheme: return NoScheme();
    case State::kSpecialRelativeOrAuthority:
      // With the base's scheme repeated, "//" is what tells an authority from a relative
      // reference: "http:a" on an http base is relative.
      if (c == '/' && At(pointer_ + 1) == '/') {
        next_ = pointer_ + 2;
        return State::kSpecialAuthorityIgnoreSlashes;
      }
      ReadAgain();
      return State::kRelative;
    case State::kRelative: return Relative(c);
    case State::kRelativeSlash: return RelativeSlash(c);
    case State::kSpecialAuthoritySlashes:
      if (c == '/' && At(pointer_ + 1) == '/') {
        next_ = pointer_ + 2;
      } else {
        ReadAgain();
      }
      return State::kSpecialAuthorityIgnoreSlashes;
    case State::kSpecialAuthorityIgnoreSlashes:
      if (IsSlash(c)) return state_;
      ReadAgain();
      return StartBuffer(State::kAuthority);
    case State::kAuthority: return Authority(c);
    case State::kHost: return Host(c);
    case State::kPort: return Port(c);
    case State::kPathStart:
      if (!IsSlash(c)) ReadAgain();
      return StartSegment();
    case State::kPath: return Path(c);
    case State::kQuery: return Query(c);
    case State::kFragment:
      // The rest of the input, at once.
      if (c != kEof) {
        AppendEncoded(*url_.fragment, input_.substr(pointer_), EncodeSet::kFragment);
        next_ = input_.size();
      }
      return state_;
    case State::kDone:
    case State::kFailure: break;
  }
  return state_;
}

Parser::State Parser::SchemeStart(char32_t c) {
  if (IsAsciiAlpha(c)) return StartBuffer(State::kScheme);
  ReadAgain();
  return State::kNoScheme;
}

Parser::State Parser::Scheme(char32_t c) {
  const auto in_scheme = [](char32_t unit) {
    return IsAsciiAlpha(unit) || IsAsciiDigit(unit) || unit == '+' || unit == '-' || unit == '.';
  };
  if (in_scheme(c)) {
    while (in_scheme(At(next_))) ++next_;  // on to the scheme's end at once
    return state_;
  }
  if (c != ':') {
    // A run such as "docs" in "docs/a" turned out to be no scheme, so its characters must be read
    // again as part of a reference.
    next_ = 0;  // from the start again
    return State::kNoScheme;
  }
  for (const char16_t letter : Buffer()) url_.scheme += static_cast<char>(AsciiToLower(letter));
  special_ = FindSpecialScheme(url_.scheme);
  if (special_ == nullptr) {
    // The rest does not pass through the states: OpaqueUrl builds the whole URL, and kDone stops
    // Run wherever the pointer is.
    url_ = OpaqueUrl(std::move(url_.scheme), input_.substr(pointer_ + 1));
    return State::kDone;
  }
  if (base_ != nullptr && base_->scheme == url_.scheme) return State::kSpecialRelativeOrAuthority;
  return State::kSpecialAuthoritySlashes;
}

Parser::State Parser::NoScheme() {
  // Only a special base takes relative references here.
  if (base_ == nullptr || !base_->IsSpecial()) return Fail(UrlError::kNoScheme);
  ReadAgain();
  return State::kRelative;
}

void Parser::CopyAuthorityFromBase() {
  url_.username = base_->username;
  url_.password = base_->password;
  url_.host = base_->host;
  url_.port = base_->port;
}

Parser::State Parser::Relative(char32_t c) {
  url_.scheme = base_->scheme;
  // Port dereferences special_, and an input without a scheme of its own has not set it yet.
  special_ = FindSpecialScheme(url_.scheme);
  // Returns before the copy because a second slash starts a new authority, which must not inherit
  // the base's username, password or port.
  if (IsSlash(c)) return State::kRelativeSlash;
  CopyAuthorityFromBase();
  if (c != kEof && c != '?' && c != '#') {
    // The base's path but its last segment, and the input's path after it.
    url_.path.assign(base_->path, 0, std::min(base_->path.rfind('/'), base_->path.size()));
    ReadAgain();
    // Adds back the "/" that the cut removed: the base path "/a/b" is cut to "/a", and the input
    // "c" then makes it "/a/c".
    return StartSegment();
  }
  // An empty reference, '?' or '#' keeps the base's path. AfterPath replaces the copied query on
  // '?', and '#' leaves it standing.
  url_.path = base_->path;
  url_.query = base_->query;
  return AfterPath(c);
}

Parser::State Parser::RelativeSlash(char32_t c) {
  if (IsSlash(c)) return State::kSpecialAuthorityIgnoreSlashes;
  CopyAuthorityFromBase();
  ReadAgain();
  return StartSegment();
}

Parser::State Parser::Authority(char32_t c) {
  if (c == '@') {
    std::string* userinfo = password_token_seen_ ? &url_.password : &url_.username;
    // An earlier '@' turns out to be part of the user info, so it is put back encoded. In
    // "u@v:p@h" the username ends up as "u%40v" and the password as "p".
    if (at_sign_seen_) *userinfo += "%40";
    at_sign_seen_ = true;
    std::u16string_view buffer = Buffer();
    if (!password_token_seen_) {
      const std::size_t colon = buffer.find(u':');
      AppendEncoded(url_.username, buffer.substr(0, colon), EncodeSet::kUserinfo);
      if (colon == std::u16string_view::npos) return StartBuffer(state_, 1);
      password_token_seen_ = true;
      userinfo = &url_.password;
      buffer.remove_prefix(colon + 1);
    }
    AppendEncoded(*userinfo, buffer, EncodeSet::kUserinfo);
    return StartBuffer(state_, 1);
  }
  // Whether the text before a ':' is a username or a host is not known until an '@' or the
  // authority's end is seen, hence the second reading by Host.
  if (EndsAuthority(c)) {
    if (at_sign_seen_ && buffer_start_ == pointer_) return Fail(UrlError::kEmptyHost);
    next_ = buffer_start_;  // the host is read again from the buffer's start
    return State::kHost;
  }
  // On to the next '@' or the authority's end, at once.
  next_ = pointer_ + 1;
  while (next_ < input_.size() && input_[next_] != '@' && !EndsAuthority(input_[next_])) ++next_;
  return state_;
}

Parser::State Parser::TakeHost(State next) {
  if (buffer_start_ == pointer_) return Fail(UrlError::kEmptyHost);
  // Nothing from PlainHost is no failure; it hands the decision to ParseHost, which fills failure_
  // where it refuses.
  std::optional<std::string> host = shortcuts_ ? PlainHost(Buffer()) : std::nullopt;
  if (!host) host = ParseHost(Buffer(), failure_);
  if (!host) return State::kFailure;
  url_.host = *std::move(host);
  return next;
}

Parser::State Parser::Host(char32_t c) {
  // Colons inside brackets belong to an IPv6 address: in "[::1]:80" the last one starts the port.
  if (c == ':' && !inside_brackets_) {
    const State next = TakeHost(State::kPort);
    return next == State::kFailure ? next : StartBuffer(next, 1);
  }
  if (EndsAuthority(c)) {
    ReadAgain();
    return TakeHost(State::kPathStart);
  }
  if (c == '[') inside_brackets_ = true;
  if (c == ']') inside_brackets_ = false;
  // On to the next character that the host's end or its brackets depend on.
  const auto matters = [](char16_t unit) { return unit == ':' || unit == '[' || unit == ']' || EndsAuthority(unit); };
  next_ = pointer_ + 1;
  while (next_ < input_.size() && !matters(input_[next_])) ++next_;
  return state_;
}

Parser::State Parser::Port(char32_t c) {
  if (IsAsciiDigit(c)) {
    while (IsAsciiDigit(At(next_))) ++next_;  // on to the port's end at once
    return state_;
  }
  if (!EndsAuthority(c)) return Fail(UrlError::kPortNotNumber);
  if (buffer_start_ != pointer_) {
    std::uint32_t port = 0;
    for (const char16_t digit : Buffer()) {
      port = port * 10 + (digit - '0');
      // Checked after each digit, so `port` never passes 655359 and a long run of digits cannot
      // wrap around to a valid port.
      if (port > 65535) return Fail(UrlError::kPortOutOfRange);
    }
    if (port == special_->default_port) {
      url_.port.reset();
    } else {
      url_.port = static_cast<std::uint16_t>(port);
    }
  }
  ReadAgain();
  return State::kPathStart;
}

Parser::State Parser::Path(char32_t c) {
  if (c != kEof && !EndsSegment(c)) {
    next_ = pointer_ + AppendSegment(url_.path, input_.substr(pointer_));  // the rest of it, at once
    return state_;
  }
  // Looks at the segment as written to url_.path. Dots and "%2e" pass through the path set
  // unchanged, so both spellings are found here.
  const std::string_view segment = std::string_view(url_.path).substr(segment_start_ + 1);
  if (IsDoubleDot(segment)) {
    // Drops "/.." and then the segment before it: "/a/b/.." becomes "/a/b", then "/a", and "/a/"
    // if the path ends here. At the root there is nothing more to drop.
    url_.path.resize(segment_start_);
    ShortenPath();
    if (!IsSlash(c)) url_.path += '/';  // an empty last segment
  } else if (IsSingleDot(segment)) {
    url_.path.resize(segment_start_);
    if (!IsSlash(c)) url_.path += '/';
  }
  if (IsSlash(c)) return StartSegment();
  return AfterPath(c);
}

Parser::State Parser::AfterPath(char32_t c) {
  if (c == '?') {
    // An empty string rather than none: Query dereferences it, and it clears a query copied from
    // the base.
    url_.query = "";
    return StartBuffer(State::kQuery, 1);
  }
  if (c == '#') {
    url_.fragment = "";
    return State::kFragment;
  }
  // Only kEof gets this far; next_ is already past the end, so Run stops.
  return state_;
}

Parser::State Parser::Query(char32_t c) {
  if (c == '#' || c == kEof) {
    // The buffer starts after the '?' and is encoded as one run, so a surrogate pair in it is not
    // split.
    AppendEncoded(*url_.query, Buffer(), EncodeSet::kSpecialQuery);
    if (c == '#') {
      url_.fragment = "";
      return State::kFragment;
    }
    return state_;
  }
  // On to the end of the query, at once.
  next_ = std::min(input_.find(u'#', pointer_), input_.size());
  return state_;
}

}  // namespace tessarin::web::url_parts
