// The window's logic without a toolkit: the evidence of a run, the error
// report's text, the long-word breaks of message boxes and the resize rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Design.h"
#include "ErrorReport.h"
#include "LongWords.h"
#include "RunEvidence.h"
#include "Texts.h"
#include "tessarin/code_page.h"
#include "tessarin/process.h"
#include "window_cases.h"

namespace tessarin::window {
namespace {

// A run as the window makes it: the site list read from `site_text`, both
// lists normalised and classified, the evidence kept.
struct WindowRun {
  WindowRun(const std::u16string& site_text, const std::u16string& expected_text)
      : site(site_text), expected(expected_text), evidence(site, expected, nullptr) {
    tessarin::RunProgress progress;
    results = tessarin::ProcessLists(site, expected, progress);
    const std::string bytes(site_text.begin(), site_text.end());  // ASCII
    evidence.Keep(tessarin::ByteBuffer(bytes.begin(), bytes.end()), tessarin::CodePage("utf-8"),
                  "site.txt");
  }
  tessarin::LinkList site;
  tessarin::LinkList expected;
  RunEvidence evidence;
  tessarin::ResultLists results;
};

TEST(RunEvidenceTest, ExplainsEachLineOfTheResults) {
  WindowRun run(u"https://www.Alpha.example/page\r\nhttp://notbeta.example/\r\nhttps://epsilon.example/\r\n",
          u"alpha.example\r\nbeta.example\r\nwww.epsilon.example\r\n");
  const struct {
    std::u16string line;
    bool white;
    std::u16string message;
  } cases[] = {
      {u"http://alpha.example", true,
       u"Ссылка http://alpha.example найдена в строке 1 списка ссылок сайта:\n"
       u"https://www.Alpha.example/page\nСтрок с этой ссылкой: 1."},
      {u"http://beta.example", true,
       u"Ссылка http://beta.example найдена в строке 2 списка ссылок сайта:\n"
       u"http://notbeta.example/\nСтрок с этой ссылкой: 1.\n"
       u"Она встречается только внутри более длинного имени (как example.com в "
       u"notexample.com)."},
      {u"http://www.epsilon.example", false,
       u"Ссылка http://www.epsilon.example не найдена в списке ссылок сайта.\n"
       u"Без «www.» она встречается в строке 3 списка ссылок сайта:\n"
       u"https://epsilon.example/"},
      // In the other list, or not the run's at all.
      {u"http://alpha.example", false, texts::kNotInRun},
      {u"http://typed.example", true, texts::kNotInRun},
      {u"alpha.example", true, texts::kNotInRun},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
    EXPECT_EQ(run.evidence.Explain(c.line, c.white), c.message);
  }
  // A line changed since the run.
  EXPECT_EQ(run.evidence.Explain(std::nullopt, true), texts::kNotInRun);
  run.evidence.Clear();
  EXPECT_FALSE(run.evidence.HasRun());
  EXPECT_EQ(run.evidence.Explain(u"http://alpha.example", true), texts::kNotInRun);
}

TEST(ErrorReportTextTest, AddsAFullStopAfterCharactersAboveIt) {
  for (const auto& c : window_cases::kErrorReport) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorReportText(c.message), c.report);
  }
}

// Characters as a toolkit might judge them: every unit starts one except a
// low surrogate, U+0301, a joiner and the unit after it.
std::vector<std::size_t> TestCharacterStarts(std::u16string_view word) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < word.size(); ++at) {
    const bool continues = at > 0 && ((word[at] >= 0xDC00 && word[at] <= 0xDFFF) ||
                                      word[at] == 0x0301 || word[at] == 0x200D ||
                                      word[at - 1] == 0x200D);
    if (!continues) starts.push_back(at);
  }
  return starts;
}

TEST(LongWordsTest, BreaksOnlyLongWordsAndOnlyWhereTheToolkitSeesACharacterStart) {
  const LongWordBreaks every_character{
      .longest_word = 4, .every = 1, .mark = u'|', .character_starts = TestCharacterStarts};
  EXPECT_EQ(WithBreaksInLongWords(u"abcd efghi", every_character), u"abcd e|f|g|h|i");
  // A letter with its mark, a pair of surrogates, a joined sequence.
  EXPECT_EQ(WithBreaksInLongWords(u"ae\u0301\U0001F600x\u200Dy", every_character),
            u"a|e\u0301|\U0001F600|x\u200Dy");
  const LongWordBreaks lines{
      .longest_word = 3, .every = 3, .mark = u'\n', .character_starts = TestCharacterStarts};
  EXPECT_EQ(WithBreaksInLongWords(u"abc abcdefg", lines), u"abc abc\ndef\ng");
  EXPECT_EQ(WithBreaksInLongWords(u"ab\u0301\u0301cd", lines), u"ab\u0301\u0301\ncd");
  // Starts out of order or past the word let no break in.
  const LongWordBreaks odd_starts{.longest_word = 1, .every = 1, .mark = u'|',
                                  .character_starts = [](std::u16string_view) {
                                    return std::vector<std::size_t>{0, 2, 1, 9};
                                  }};
  EXPECT_EQ(WithBreaksInLongWords(u"abc", odd_starts), u"ab|c");
}

TEST(ResizeRuleTest, FollowsTheOuterSize) {
  for (const auto& c : window_cases::kResize) {
    SCOPED_TRACE(c.name);
    const design::Resized resized = design::ResizeRule(c.outer_width, c.outer_height);
    EXPECT_EQ(resized.status_panel0_width, c.panel0);
    // A control cannot be narrower than nothing.
    EXPECT_EQ(std::max(resized.progress_bar_width, 0), c.bar);
    EXPECT_EQ(resized.panel2_height, c.panel2);
  }
  const design::Resized at_640_600 = design::ResizeRule(640, 600);
  EXPECT_EQ(at_640_600.status_panel0_width, 320);
  EXPECT_EQ(at_640_600.progress_bar_width, 317);
  EXPECT_EQ(at_640_600.panel2_height, 185);
  // Nothing clamped; twice the DPI, twice the constants.
  EXPECT_EQ(design::ResizeRule(100, 100).panel2_height, -65);
  const design::Resized doubled = design::ResizeRule(1280, 1200, [](int px) { return 2 * px; });
  EXPECT_EQ(doubled.panel2_height, 370);
  EXPECT_EQ(doubled.progress_bar_width, 634);
}

}  // namespace

}  // namespace tessarin::window
