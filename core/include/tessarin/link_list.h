// LinkList: an ordered list of text lines, the shape in which the program holds
// every list it works on (the site list, the expected list, the White List and
// the Black List).
//
// The list is one UTF-16 text whose lines are separated by CR LF:
//
//   tessarin::LinkList list;
//   list.Add(u"a.example");          // text "a.example\r\n", returns 0
//   list.Add(u"b.example");          // text "a.example\r\nb.example\r\n", returns 1
//   list.Count();                    // 2
//   list.Get(1);                     // u"b.example"
//
// Splitting the text at every CR LF gives k + 1 pieces for k separators (an
// empty text is one empty piece). The count is the number of pieces, less one
// when the last piece is empty. Lines are numbered from 0.
//
// The pieces are stored as spans into one buffer, so Count, Get, Put and Add
// cost no more than the line they touch, whatever the size of the list.
#ifndef TESSARIN_LINK_LIST_H_
#define TESSARIN_LINK_LIST_H_

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarin/big_buffer.h"

namespace tessarin {

class CodePage;
struct ListReading;
namespace internal {
struct InPlaceRewriting;
struct ListDecoding;
}

// Which kinds of file a list is read from.
enum class ListSource {
  kRegularFile,  // regular files only: never waits for a writer
  kFileOrPipe,   // pipes and FIFOs too, read to their end (the batch command)
};

class LinkList {
 public:
  using Index = std::ptrdiff_t;

  // Get never returns more than this many code units of a line.
  static constexpr std::size_t kMaxLineRead = 4096;

  // An empty list: count 0.
  LinkList();
  // A list holding `text` exactly as given (lines separated by CR LF).
  explicit LinkList(std::u16string_view text);

  // Returns the number of lines.
  [[nodiscard]] Index Count() const;

  // Returns line `i` without its separator, cut to its first kMaxLineRead
  // code units. An index that names no piece gives the empty string.
  [[nodiscard]] std::u16string Get(Index i) const;

  // Like Get, but a view into the list that stays valid until the list next
  // changes. Nothing is copied.
  [[nodiscard]] std::u16string_view View(Index i) const;

  // Like View, but the whole line, however long.
  [[nodiscard]] std::u16string_view WholeView(Index i) const;

  // Replaces the characters of piece `i` (not its separator) with `s`. Does
  // nothing if there is no piece `i`.
  void Put(Index i, std::u16string_view s);

  // Inserts `s` as a line: before piece `i` if it exists ("s CR LF" at its
  // start); else after piece i - 1 if that exists and is not empty ("CR LF s"
  // at its end). Does nothing in every other case, or when `i` < 0.
  void Insert(Index i, std::u16string_view s);

  // Appends `s` as a line and returns its index (the count before the call).
  Index Add(std::u16string_view s);

  // Empties the list: count 0.
  void Clear();

  // Returns the whole text, lines separated by CR LF.
  [[nodiscard]] std::u16string Text() const;

  // Replaces the whole text with `text`; only CR LF separates lines.
  void SetText(std::u16string_view text);

  // Replaces the whole text with the content of a list file (see list_file.h
  // for the format). Reads regular files only, unless `source` says pipes
  // too. `reading`, when given, is set to say how a code page that falls
  // back read the file (see DecodeListBytes). `bytes`, when given, receives the file's bytes as
  // read: DecodeListBytes(*bytes, code_page) gives the same text again later.
  // Decodes on up to `threads` threads (0: one per core; see DecodeList).
  // Throws FileError or CapacityError; on failure the list is unchanged.
  void LoadFromFile(const std::filesystem::path& path, const CodePage& code_page,
                    ListSource source = ListSource::kRegularFile,
                    ListReading* reading = nullptr, ByteBuffer* bytes = nullptr,
                    unsigned threads = 0);

  // Writes the whole text to a list file, replacing it only once the new
  // content is complete on disk. Throws FileError on failure; the old file is
  // then left as it was.
  void SaveToFile(const std::filesystem::path& path, const CodePage& code_page) const;

  // Builds a list from decoded list-file text: CR LF, a lone CR and a lone LF
  // each end a line, and the text ends at its first U+0000. Takes the buffer
  // over without copying it.
  [[nodiscard]] static LinkList FromFileText(TextBuffer text);
  [[nodiscard]] static LinkList FromFileText(std::u16string_view text) {
    return FromFileText(TextBuffer(text));
  }

  // Builds a list of lines laid end to end in `text`: line i ends at
  // ends[i] and begins where line i - 1 ends (line 0 at the start). The
  // list's text has a line break after every line.
  [[nodiscard]] static LinkList FromLineEnds(TextBuffer text,
                                             const BigVector<std::size_t>& ends);

  friend bool operator==(const LinkList& a, const LinkList& b) { return a.Text() == b.Text(); }

 private:
  // Rewrites lines in place for the core's normalisation (in the core's
  // own in_place_rewriting.h).
  friend struct internal::InPlaceRewriting;
  // Builds a list from a list file's bytes, decoded in pieces (in the
  // core's own list_decoding.h).
  friend struct internal::ListDecoding;

  struct Span {
    // Left as it is: a table of spans is made in its full size and then
    // filled, by several threads at once, each touching its own memory first.
    Span() {}  // NOLINT: not `= default`, which would zero the table in one pass
    Span(std::size_t at, std::size_t units) : offset(at), length(units) {}
    std::size_t offset;
    std::size_t length;
  };

  [[nodiscard]] bool HasPiece(Index i) const {
    return i >= 0 && static_cast<std::size_t>(i) < pieces_.size();
  }
  [[nodiscard]] std::u16string_view Piece(std::size_t i) const {
    return std::u16string_view(buffer_).substr(pieces_[i].offset, pieces_[i].length);
  }
  Span Store(std::u16string_view s);
  // Inserts the lines of `s` (split at each CR LF) as pieces from index `at`.
  void InsertLines(std::size_t at, std::u16string_view s);

  TextBuffer buffer_;
  BigVector<Span> pieces_;      // never empty: an empty text is one empty piece
  std::size_t unused_ = 0;      // code units of buffer_ no piece refers to
};

}  // namespace tessarin

#endif  // TESSARIN_LINK_LIST_H_
