#include "Evidence.h"

#include <QApplication>

#include <utility>

#include "Unit1.h"
#include "tessarin/classify.h"
#include "tessarin/list_file.h"

namespace {

// A message shows at most this many characters of a text: a site line may be
// a link thousands of characters long, which would stretch the message box
// past the screen.
constexpr qsizetype kLongestShownText = 200;

QString Text(const char16_t* text) { return QString::fromUtf16(text); }

QString Shown(QString text) {
  if (text.size() <= kLongestShownText) return text;
  qsizetype length = kLongestShownText;
  // Never half a surrogate pair.
  if (text.at(length - 1).isHighSurrogate()) --length;
  text.truncate(length);
  return text + QChar(0x2026);
}

QString Shown(const std::u16string& text) {
  return Shown(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

// A line number of the report (from 0) as the user counts lines (from 1).
QString LineNumber(tessarin::LinkList::Index line) { return QString::number(line + 1); }

// The sentence for `hint`, with the site line's number and text to fill in;
// none for no hint.
const char16_t* HintSentence(tessarin::Hint hint) {
  switch (hint) {
    case tessarin::Hint::kNone:
      return nullptr;
    case tessarin::Hint::kSpace:
      return ui_text::kHintSpace;
    case tessarin::Hint::kWww:
      return ui_text::kHintWww;
    case tessarin::Hint::kIdn:
      return ui_text::kHintIdn;
    case tessarin::Hint::kSameSite:
      return ui_text::kHintSameSite;
  }
  return nullptr;
}

// Explains `row`, the report row of the box line `link`.
QString ExplainRow(const QString& link, const tessarin::ReportRow& row) {
  if (row.white) {
    QString text = Text(ui_text::kFoundAt)
                       .arg(Shown(link), LineNumber(row.site_line), Shown(row.site_text),
                            QString::number(row.site_lines));
    if (row.partial) text += u'\n' + Text(ui_text::kFoundInsideOnly);
    return text;
  }
  QString text = Text(ui_text::kMissing).arg(Shown(link));
  if (const char16_t* hint = HintSentence(row.hint)) {
    text += u'\n' + Text(hint).arg(LineNumber(row.hint_site_line), Shown(row.hint_site_text));
  }
  return text;
}

// The busy cursor, for as long as it lives.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

RunEvidence::RunEvidence(const tessarin::LinkList& site, const tessarin::LinkList& expected)
    : site_(site), expected_(expected) {}

void RunEvidence::Clear() {
  row_of_entry_.clear();
  rows_.reset();
  site_file_.reset();
}

void RunEvidence::Keep(tessarin::ByteBuffer site_bytes, tessarin::CodePage code_page) {
  Clear();
  site_file_.emplace(SiteFile{std::move(site_bytes), std::move(code_page)});
}

QString RunEvidence::Explain(const std::optional<QString>& line, bool white) {
  const QString not_in_run = Text(ui_text::kNotInRun);
  if (!HasRun() || !line) return not_in_run;
  const std::u16string_view text(reinterpret_cast<const char16_t*>(line->utf16()),
                                 static_cast<std::size_t>(line->size()));
  if (!text.starts_with(tessarin::kResultPrefix)) return not_in_run;
  MakeRows();
  const auto found = row_of_entry_.find(text.substr(tessarin::kResultPrefix.size()));
  // Duplicates of an entry share the first one's row.
  if (found == row_of_entry_.end() || (*rows_)[found->second].white != white) return not_in_run;
  return ExplainRow(*line, (*rows_)[found->second]);
}

std::string RunEvidence::ReportCsv() {
  MakeRows();
  const BusyCursor busy;
  return tessarin::EncodeReport(*rows_, tessarin::ReportFormat::kCsv);
}

void RunEvidence::MakeRows() {
  if (rows_) return;
  const BusyCursor busy;
  // The same bytes in the same code page give the site list as the run
  // loaded it, line for line.
  const tessarin::LinkList loaded_site = tessarin::LinkList::FromFileText(
      tessarin::DecodeListBytes(site_file_->bytes, site_file_->code_page));
  tessarin::ReportRows rows = tessarin::MakeReport(loaded_site, site_, expected_);
  std::unordered_map<std::u16string_view, std::size_t> row_of_entry;
  row_of_entry.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) row_of_entry.try_emplace(rows[i].entry, i);
  // Moving the rows leaves each where it is, so the keys stay valid.
  rows_.emplace(std::move(rows));
  row_of_entry_ = std::move(row_of_entry);
}
