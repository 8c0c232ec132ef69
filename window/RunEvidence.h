// What the window keeps of its last run to say why an entry went to the White
// List or the Black List, and to save the run's report.
//
// A run in the window makes no report: that would slow every run down. It
// keeps the bytes of the site list's file instead, and the report rows are
// made from the list they give and the normalised lists the run leaves
// behind (MakeReport, report.h) the first time they are asked for; they are
// kept until the next run.
#ifndef TESSARIN_WINDOW_RUNEVIDENCE_H_
#define TESSARIN_WINDOW_RUNEVIDENCE_H_

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tessarin/big_buffer.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"
#include "tessarin/report.h"
#include "tessarin/string_list.h"
#include "tessarin/web/site_links.h"

namespace tessarin::window {

// A site list collected in this session: where it was saved, its lines,
// and what the crawl saw of each.
struct CollectedSite {
  std::filesystem::path path;      // absolute
  tessarin::StringList links;      // the lines, as saved (UTF-8)
  tessarin::web::SiteLinks seen;
};

class RunEvidence {
 public:
  // Shows the busy cursor (true) or takes it away again (false), around
  // the making of the report rows.
  using BusyCursor = std::function<void(bool busy)>;

  // The evidence of runs on `site` and `expected`, the window's working
  // lists, which a run leaves normalised. Both must outlive this object.
  RunEvidence(const tessarin::LinkList& site, const tessarin::LinkList& expected,
              BusyCursor busy_cursor);

  // Forgets the last run.
  void Clear();
  // Takes the bytes of the site list's file as the run that has just ended
  // read them, the code page it read them in, and the file's path.
  void Keep(tessarin::ByteBuffer site_bytes, tessarin::CodePage code_page,
            const std::filesystem::path& site_path);
  // Takes the site list collected last. A White List entry found in it is
  // explained with the page, rel and text of its site line's first link,
  // when the run read that very list: the same file, the same number of
  // lines, and the line that holds the entry the collected one.
  void KnowCollectedSite(CollectedSite site) { collected_ = std::move(site); }
  // Returns whether there is a run to speak of.
  [[nodiscard]] bool HasRun() const { return site_file_.has_value(); }

  // Returns the text that explains a line of the White List (`white`) or of
  // the Black List: `line` as the run put it in the box, or nothing for a
  // line the user has typed or changed since.
  [[nodiscard]] std::u16string Explain(const std::optional<std::u16string>& line, bool white);

  // Returns the bytes of the run's report as a CSV file, its fields
  // separated by `separator` (see EncodeReport). Requires HasRun().
  [[nodiscard]] std::string ReportCsv(char separator = ',');

 private:
  class Busy;

  // Makes the report rows and their index, unless they are made already.
  void MakeRows();
  // Returns the lines that say where the crawl that collected the run's
  // site list saw line `site_line`; empty where it did not collect it.
  [[nodiscard]] std::u16string CollectedLines(const tessarin::ReportRow& row) const;

  const tessarin::LinkList& site_;
  const tessarin::LinkList& expected_;
  BusyCursor busy_cursor_;
  struct SiteFile {
    tessarin::ByteBuffer bytes;
    tessarin::CodePage code_page;
    std::filesystem::path path;  // absolute
  };
  std::optional<SiteFile> site_file_;
  std::optional<tessarin::ReportRows> rows_;
  // The number of lines of the site list as the run loaded it.
  tessarin::LinkList::Index loaded_site_lines_ = 0;
  std::optional<CollectedSite> collected_;
  // The first row of every entry, by the entry; the keys view the rows.
  std::unordered_map<std::u16string_view, std::size_t> row_of_entry_;
};

}  // namespace tessarin::window

#endif  // TESSARIN_WINDOW_RUNEVIDENCE_H_
