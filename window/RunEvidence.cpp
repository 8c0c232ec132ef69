#include "RunEvidence.h"

#include <string>
#include <utility>

#include "Texts.h"
#include "tessarin/classify.h"
#include "tessarin/errors.h"
#include "tessarin/list_file.h"
#include "tessarin/messages.h"

namespace tessarin::window {

namespace {

// A message shows at most this many characters (UTF-16 code units) of a
// text, followed by "…": a site line may be a link thousands of characters
// long, which would make the message box taller than the screen.
constexpr std::size_t kLongestShownText = 500;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

std::u16string Shown(std::u16string_view text) {
  if (text.size() <= kLongestShownText) return std::u16string(text);
  std::size_t length = kLongestShownText;
  // Never half a surrogate pair.
  if (IsHighSurrogate(text[length - 1])) --length;
  std::u16string shown(text.substr(0, length));
  shown += u'\u2026';
  return shown;
}

// A line number of the report (from 0) as the user counts lines (from 1).
std::u16string LineNumber(tessarin::LinkList::Index line) {
  return tessarin::DecimalText(line + 1);
}

// The sentence for `hint`, with the site line's number and text to fill in;
// none for no hint.
const char16_t* HintSentence(tessarin::Hint hint) {
  switch (hint) {
    case tessarin::Hint::kNone:
      return nullptr;
    case tessarin::Hint::kSpace:
      return texts::kHintSpace;
    case tessarin::Hint::kCut:
      return texts::kHintCut;
    case tessarin::Hint::kWww:
      return texts::kHintWww;
    case tessarin::Hint::kIdn:
      return texts::kHintIdn;
    case tessarin::Hint::kSameSite:
      return texts::kHintSameSite;
  }
  return nullptr;
}

// Explains `row`, the report row of the box line `link`.
std::u16string ExplainRow(std::u16string_view link, const tessarin::ReportRow& row) {
  if (row.white) {
    std::u16string text = tessarin::FillMarkers(
        texts::kFoundAt, {Shown(link), LineNumber(row.site_line), Shown(row.site_text),
                          tessarin::DecimalText(row.site_lines)});
    if (row.partial) text += u'\n' + std::u16string(texts::kFoundInsideOnly);
    return text;
  }
  std::u16string text = tessarin::FillMarkers(texts::kMissing, {Shown(link)});
  if (const char16_t* hint = HintSentence(row.hint)) {
    text += u'\n' + tessarin::FillMarkers(
                        hint, {LineNumber(row.hint_site_line), Shown(row.hint_site_text)});
  }
  return text;
}

}  // namespace

// The busy cursor, for as long as it lives.
class RunEvidence::Busy {
 public:
  explicit Busy(const BusyCursor& cursor) : cursor_(cursor) {
    if (cursor_) cursor_(true);
  }
  ~Busy() {
    if (cursor_) cursor_(false);
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  const BusyCursor& cursor_;
};

RunEvidence::RunEvidence(const tessarin::LinkList& site, const tessarin::LinkList& expected,
                         BusyCursor busy_cursor)
    : site_(site), expected_(expected), busy_cursor_(std::move(busy_cursor)) {}

void RunEvidence::Clear() {
  row_of_entry_.clear();
  rows_.reset();
  site_file_.reset();
}

void RunEvidence::Keep(tessarin::ByteBuffer site_bytes, tessarin::CodePage code_page,
                       const std::filesystem::path& site_path) {
  Clear();
  site_file_.emplace(SiteFile{std::move(site_bytes), std::move(code_page),
                              std::filesystem::absolute(site_path).lexically_normal()});
}

std::u16string RunEvidence::Explain(const std::optional<std::u16string>& line, bool white) {
  const std::u16string not_in_run = texts::kNotInRun;
  if (!HasRun() || !line) return not_in_run;
  const std::u16string_view text = *line;
  if (!text.starts_with(tessarin::kResultPrefix)) return not_in_run;
  if (!rows_) {
    const Busy busy(busy_cursor_);
    MakeRows();
  }
  const auto found = row_of_entry_.find(text.substr(tessarin::kResultPrefix.size()));
  // Duplicates of an entry share the first one's row.
  if (found == row_of_entry_.end() || (*rows_)[found->second].white != white) return not_in_run;
  const tessarin::ReportRow& row = (*rows_)[found->second];
  return ExplainRow(text, row) + CollectedLines(row);
}

std::u16string RunEvidence::CollectedLines(const tessarin::ReportRow& row) const {
  if (!collected_ || !row.white || site_file_->path != collected_->path.lexically_normal() ||
      loaded_site_lines_ != static_cast<tessarin::LinkList::Index>(collected_->links.size())) {
    return {};
  }
  const std::string_view link = collected_->links[static_cast<std::size_t>(row.site_line)];
  if (row.site_text != tessarin::Utf16Text(link)) return {};
  const tessarin::web::SiteLinkSeen* seen = collected_->seen.First(row.site_line);
  if (seen == nullptr) return {};
  // What the site sent, shown with its control characters escaped.
  const std::u16string none = texts::kNothing;
  const auto shown_or_none = [&](std::u16string_view text) {
    return text.empty() ? none : Shown(tessarin::ShownText(text));
  };
  return u'\n' + tessarin::FillMarkers(texts::kSitePage, {Shown(tessarin::Utf16Text(seen->page))}) +
         u'\n' + tessarin::FillMarkers(texts::kSiteRel, {shown_or_none(seen->rel)}) + u'\n' +
         tessarin::FillMarkers(texts::kSiteAnchor, {shown_or_none(seen->anchor)});
}

std::string RunEvidence::ReportCsv(char separator) {
  const Busy busy(busy_cursor_);
  MakeRows();
  return tessarin::EncodeReport(*rows_, tessarin::ReportFormat::kCsv, separator);
}

void RunEvidence::MakeRows() {
  if (rows_) return;
  // The same bytes in the same code page give the site list as the run
  // loaded it, line for line.
  const tessarin::LinkList loaded_site = tessarin::LinkList::FromFileText(
      tessarin::DecodeListBytes(site_file_->bytes, site_file_->code_page));
  // On every core, as the run itself.
  tessarin::ReportRows rows = tessarin::MakeReport(loaded_site, site_, expected_, {}, 0);
  loaded_site_lines_ = loaded_site.Count();
  std::unordered_map<std::u16string_view, std::size_t> row_of_entry;
  row_of_entry.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) row_of_entry.try_emplace(rows[i].entry, i);
  // Moving the rows leaves each where it is, so the keys stay valid.
  rows_.emplace(std::move(rows));
  row_of_entry_ = std::move(row_of_entry);
}

}  // namespace tessarin::window
