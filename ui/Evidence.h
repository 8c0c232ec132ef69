// What the window keeps of its last run to say why an entry went to the White
// List or the Black List, and to save the run's report. Plain C++, shared by
// the Qt window (ui/) and the native Windows one (win32/).
//
// A run in the window makes no report: that would slow every run down. It
// keeps the bytes of the site list's file instead, and the report rows are
// made from the list they give and the normalised lists the run leaves
// behind (MakeReport, report.h) the first time they are asked for; they are
// kept until the next run.
#ifndef TESSARIN_UI_EVIDENCE_H_
#define TESSARIN_UI_EVIDENCE_H_

#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tessarin/big_buffer.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"
#include "tessarin/list_file.h"
#include "tessarin/report.h"

// What a run in the window starts from: both lists, read before the window
// changes anything (when one cannot be read, the window keeps the last run's
// lists, results and evidence), how each was read, and the site list file's
// bytes. The evidence needs the site list as loaded, which the run
// normalises; reading it again from the bytes costs nothing now, and only
// when it is asked for.
struct RunInput {
  tessarin::LinkList site;
  tessarin::LinkList expected;
  tessarin::ListReading site_reading;
  tessarin::ListReading expected_reading;
  tessarin::ByteBuffer site_bytes;
};
[[nodiscard]] RunInput ReadRunInput(const std::filesystem::path& site,
                                    const std::filesystem::path& expected,
                                    const tessarin::CodePage& code_page);

// Returns the message that ends a run on `input`: kRunDone, then a line for
// each list that was read in a code page it fell back to, or as UTF-8 with
// bytes that are not, naming it by `site_name` or `expected_name` (the paths
// as the user gave them).
[[nodiscard]] std::u16string RunDoneMessage(const RunInput& input, std::u16string_view site_name,
                                            std::u16string_view expected_name);

// Returns `pattern` with its markers %1 to %9 replaced by `arguments` (%1
// by the first), all in one pass, so that a marker inside an argument stays
// as it is; a marker without an argument stays too.
[[nodiscard]] std::u16string FormatText(std::u16string_view pattern,
                                        std::initializer_list<std::u16string_view> arguments);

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
  // read them, and the code page it read them in.
  void Keep(tessarin::ByteBuffer site_bytes, tessarin::CodePage code_page);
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

  const tessarin::LinkList& site_;
  const tessarin::LinkList& expected_;
  BusyCursor busy_cursor_;
  struct SiteFile {
    tessarin::ByteBuffer bytes;
    tessarin::CodePage code_page;
  };
  std::optional<SiteFile> site_file_;
  std::optional<tessarin::ReportRows> rows_;
  // The first row of every entry, by the entry; the keys view the rows.
  std::unordered_map<std::u16string_view, std::size_t> row_of_entry_;
};

#endif  // TESSARIN_UI_EVIDENCE_H_
