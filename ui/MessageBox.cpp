#include "MessageBox.h"

#include <QAbstractButton>
#include <QTextBoundaryFinder>

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "LongWords.h"
#include "QtText.h"
#include "Texts.h"

namespace texts = tessarin::window::texts;
using tessarin::window::LongWordBreaks;
using tessarin::window::WithBreaksInLongWords;

namespace {

// Where the characters of `word` start, as Qt draws them: whole graphemes (a
// combining mark stays with its letter, a surrogate pair together, a joined
// sequence whole).
std::vector<std::size_t> GraphemeStarts(std::u16string_view word) {
  const QString text = QString::fromUtf16(word.data(), static_cast<qsizetype>(word.size()));
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  std::vector<std::size_t> starts;
  for (qsizetype at = 0; at >= 0 && at < text.size(); at = graphemes.toNextBoundary()) {
    starts.push_back(static_cast<std::size_t>(at));
  }
  return starts;
}

// Breaks in the long words of a message: a zero-width space between each two
// characters of a word longer than 40, where Qt's box would cut it at its
// right edge; the box then wraps such a word where it needs.
const LongWordBreaks kMessageBreaks{
    .longest_word = 40, .every = 1, .mark = u'\u200B', .character_starts = GraphemeStarts};

}  // namespace

TMessageBox::TMessageBox(Icon icon, const QString& title, const QString& text,
                         StandardButtons buttons, QWidget* owner)
    : QMessageBox(icon, title, QString(), buttons, owner), given_text_(text) {
  setTextFormat(Qt::PlainText);
  setText(QString::fromStdU16String(WithBreaksInLongWords(ToUtf16(text), kMessageBreaks)));
  // Named here, so that they are Russian without Qt's translations too.
  const std::pair<StandardButton, const char16_t*> kNames[] = {
      {Ok, texts::kOk}, {Cancel, texts::kCancel}, {Yes, texts::kYes}, {No, texts::kNo}};
  for (const auto& [standard, name] : kNames) {
    if (QAbstractButton* shown = button(standard)) shown->setText(QString::fromUtf16(name));
  }
}
