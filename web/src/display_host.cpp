// DisplayHost: a host as a browser's address bar shows it (the rules are in
// url.h). Each label is read as code points, with the script of each from
// host_scripts.h; the platform's UTS #46 gives the Unicode form.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host_labels.h"
#include "host_scripts.h"
#include "tessarin/ascii.h"
#include "tessarin/web/url.h"
#include "text_services.h"
#include "utf16.h"

namespace tessarin::web {
namespace {

using internal::Script;

// Characters shown in no label, beside those IsNeverShown tells: look-alikes
// of the dot, the slash and other punctuation of URLs (a platform whose
// ToUnicode lets them through must not show them either).
constexpr std::u32string_view kRefused =
    U"\u02D0\u0337\u0338\u0589\u058A\u05F3\u05F4\u2027\u2044\u2215\u2571\u29F8\u3002\uFF0E"
    U"\uFF0F\uFF61";
constexpr char32_t kMiddleDot = 0x00B7;          // only in Catalan's "l·l"
constexpr char32_t kKatakanaMiddleDot = 0x30FB;  // only between Japanese letters

// Cyrillic letters that look like Latin ones: a label made of them alone
// (and of digits and '-') reads as a Latin word.
constexpr std::u32string_view kLatinLookalikes = U"авгеікјмнопрстухъьѕѵѡүҽһӏԁԛԝ";

std::vector<char32_t> CodePoints(std::u16string_view text) {
  std::vector<char32_t> points;
  for (std::size_t at = 0; at < text.size();) {
    points.push_back(internal::NextCodePoint(text, at));
  }
  return points;
}

bool IsJapanese(char32_t c) {
  const Script script = internal::ScriptOf(c);
  return script == Script::kHan || script == Script::kHiragana || script == Script::kKatakana;
}

// Whether the character at `at` of `label` is one a label may show where
// it is.
bool MayShow(const std::vector<char32_t>& label, std::size_t at) {
  const char32_t c = label[at];
  const char32_t before = at > 0 ? label[at - 1] : 0;
  const char32_t after = at + 1 < label.size() ? label[at + 1] : 0;
  if (internal::IsNeverShown(c) || kRefused.find(c) != std::u32string_view::npos) return false;
  if (c == kMiddleDot) return before == U'l' && after == U'l';
  if (c == kKatakanaMiddleDot) return IsJapanese(before) && IsJapanese(after);
  // The same combining mark twice shows as once.
  return !(c == before && internal::ScriptOf(c) == Script::kInherited);
}

// The scripts of a label's characters, Common and Inherited left out, each
// once.
std::vector<Script> ScriptsOf(const std::vector<char32_t>& label) {
  std::vector<Script> scripts;
  for (const char32_t c : label) {
    const Script script = internal::ScriptOf(c);
    if (script == Script::kCommon || script == Script::kInherited) continue;
    if (std::find(scripts.begin(), scripts.end(), script) == scripts.end()) {
      scripts.push_back(script);
    }
  }
  return scripts;
}

// Whether `scripts` count as one: one script, or Latin and Han with the
// kana, with Bopomofo or with Hangul, as Chinese, Japanese and Korean write.
bool IsOneScript(const std::vector<Script>& scripts) {
  if (scripts.size() <= 1) return true;
  const auto within = [&scripts](std::initializer_list<Script> allowed) {
    return std::all_of(scripts.begin(), scripts.end(), [allowed](Script script) {
      return std::find(allowed.begin(), allowed.end(), script) != allowed.end();
    });
  };
  return within({Script::kLatin, Script::kHan, Script::kHiragana, Script::kKatakana}) ||
         within({Script::kLatin, Script::kHan, Script::kBopomofo}) ||
         within({Script::kLatin, Script::kHan, Script::kHangul});
}

bool IsCyrillic(const std::vector<Script>& scripts) {
  return scripts.size() == 1 && scripts[0] == Script::kCyrillic;
}

// Whether `label`, Cyrillic, is made of letters that look like Latin ones.
bool IsLatinLookalike(const std::vector<char32_t>& label) {
  return std::all_of(label.begin(), label.end(), [](char32_t c) {
    return internal::ScriptOf(c) != Script::kCyrillic ||
           kLatinLookalikes.find(c) != std::u32string_view::npos;
  });
}

// A label, in both forms.
struct Label {
  std::u16string_view ascii;
  std::u16string_view unicode;
};

// Whether every label of `labels`, a host's, may be shown in Unicode. A
// host of one label has no top-level label; an empty last one (after a
// final dot) is none.
bool MayShowInUnicode(const std::vector<Label>& labels) {
  const std::size_t named = labels.back().ascii.empty() ? labels.size() - 1 : labels.size();
  const bool cyrillic_top =
      named > 1 && IsCyrillic(ScriptsOf(CodePoints(labels[named - 1].unicode)));
  for (std::size_t i = 0; i < named; ++i) {
    const Label& label = labels[i];
    if (label.ascii == label.unicode) continue;
    // Punycode that ToUnicode lets decode to ASCII would show another name.
    if (IsAscii(label.unicode)) return false;
    const std::vector<char32_t> points = CodePoints(label.unicode);
    for (std::size_t at = 0; at < points.size(); ++at) {
      if (!MayShow(points, at)) return false;
    }
    const std::vector<Script> scripts = ScriptsOf(points);
    if (!IsOneScript(scripts)) return false;
    const bool is_top = i == named - 1 && named > 1;
    if (!is_top && IsCyrillic(scripts) && !cyrillic_top && IsLatinLookalike(points)) return false;
  }
  return true;
}

}  // namespace

std::u16string DisplayHost(std::string_view host) {
  const std::u16string ascii(host.begin(), host.end());
  if (host.find("xn--") == std::string_view::npos) return ascii;
  const std::u16string unicode = internal::IdnaConvert(ascii, false);
  if (unicode.empty()) return ascii;
  const auto ascii_labels = internal::SplitOnDots(std::u16string_view(ascii));
  const auto unicode_labels = internal::SplitOnDots(std::u16string_view(unicode));
  if (ascii_labels.size() != unicode_labels.size()) return ascii;
  std::vector<Label> labels;
  for (std::size_t i = 0; i < ascii_labels.size(); ++i) {
    labels.push_back({ascii_labels[i], unicode_labels[i]});
  }
  return MayShowInUnicode(labels) ? unicode : ascii;
}

}  // namespace tessarin::web
