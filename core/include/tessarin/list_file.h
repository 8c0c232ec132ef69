// The list file format: how the bytes of a plain-text file become a LinkList,
// and how a LinkList becomes bytes.
//
// Reading: a byte-order mark decides the encoding (FF FE: UTF-16 little-endian;
// FE FF: UTF-16 big-endian; EF BB BF: UTF-8; tested in that order), otherwise
// the code page; where that falls back (UTF-8 taken from the locale, Windows'
// ANSI code page), UTF-8 where the text is UTF-8, else the code page it falls
// back to (CodePage::FallbackFor).
// Decoding never fails: malformed bytes become U+FFFD. An odd last byte of
// UTF-16 is ignored. The text ends at its first U+0000. CR LF, a lone CR and a
// lone LF each end a line.
//
// Writing: the text as it stands, in the code page, without a byte-order mark;
// in UTF-16 (the code page UTF-16, UTF-16LE or UTF-16BE) with its mark, FF FE
// and little-endian for UTF-16 and UTF-16LE, FE FF and big-endian for
// UTF-16BE, every code unit as it is. When the code page cannot represent
// every character exactly, or its bytes would begin like a byte-order mark,
// the text is written as UTF-8 with its mark instead (or, holding lone
// surrogates that not even UTF-8 can carry, as UTF-16 little-endian with its
// mark), so that nothing is lost and the program reads it back as it was.
//
// LinkList::LoadFromFile is ReadListFile and DecodeList together;
// LinkList::SaveToFile is EncodeListText and ReplaceFileContent (pending_file.h).
#ifndef TESSARIN_LIST_FILE_H_
#define TESSARIN_LIST_FILE_H_

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarin/big_buffer.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"
#include "tessarin/string_list.h"

namespace tessarin {

// How DecodeListBytes read a list file through a code page that falls back,
// for the user to be told: where it was not read in that code page itself,
// or was read as UTF-8 with bytes that are not.
struct ListReading {
  // The code page the bytes were read in where they are not UTF-8 as a
  // whole and it is not the code page given; nothing where they were read
  // as UTF-8 (or by their byte-order mark, or in a code page that does not
  // fall back, or in an ANSI code page that falls back to itself).
  std::optional<CodePage> fallback;
  // Where they were read as UTF-8 though not all of them are: how many bytes
  // before the text's end are no part of a well-formed UTF-8 sequence (each
  // run of them that could begin one reads as one U+FFFD); 0 otherwise.
  std::size_t malformed_bytes = 0;
  // Where they were read as UTF-8 instead of the code page given, which is
  // not UTF-8 (an ANSI code page, CodePage::Ansi), as some of them beyond
  // ASCII are: that code page; nothing otherwise (plain ASCII, which reads
  // the same in both, included).
  std::optional<CodePage> utf8_instead_of = std::nullopt;
};

// Returns the text that the bytes of a list file hold, with its line breaks
// as they stand (see LinkList::FromFileText for the line rules). When
// `code_page` falls back and the bytes have no byte-order mark, they are read
// as UTF-8 where they are valid UTF-8 before the text's end (its first
// U+0000), or where their malformed sequences are no more than their
// well-formed ones beyond ASCII (a character cut off at the end, a stray
// byte, a few damaged lines among many good ones); otherwise, when they are
// not UTF-8 as a whole, they are read in code_page.FallbackFor(bytes). This
// one rule holds for UTF-8 taken from the locale and for Windows' ANSI code
// page alike. `reading`, when given, is set to say which happened.
[[nodiscard]] TextBuffer DecodeListBytes(std::string_view bytes, const CodePage& code_page,
                                         ListReading* reading = nullptr);

// Returns the list that the bytes of a list file hold:
// LinkList::FromFileText(DecodeListBytes(bytes, code_page, reading)), in one
// pass. UTF-8 and UTF-16 are decoded in pieces, cut at line feeds, on up to
// `threads` threads (0: one per core); other code pages on one. The list is
// the same whatever the number of threads.
[[nodiscard]] LinkList DecodeList(std::string_view bytes, const CodePage& code_page,
                                  ListReading* reading = nullptr, unsigned threads = 0);

// Returns the bytes that SaveToFile writes for `list`.
[[nodiscard]] std::string EncodeListText(const LinkList& list, const CodePage& code_page);

// Returns the bytes of a collected site list: UTF-8's byte-order mark, then
// each of `links` (UTF-8, as a crawl shows them) followed by CR LF, the last
// one included. The mark makes every Tessarin read the list exactly,
// whatever its code page for files without one.
[[nodiscard]] std::string SiteListBytes(const StringList& links);
// The same, leaving `links` empty: their memory is given back as the bytes
// are made, so that both need no room together.
[[nodiscard]] std::string SiteListBytes(StringList&& links);

// Returns the content of the file at `path`: of a regular file, what it held
// when it was opened, even if it grows meanwhile. Throws FileError (kOpen)
// when it cannot be opened or read, or is of a kind `source` does not take (a
// folder, a device, a socket), and CapacityError when it does not fit in
// memory. The buffer is made ready on up to `threads` threads (0: one per
// core), the file then read on this one.
[[nodiscard]] ByteBuffer ReadListFile(const std::filesystem::path& path,
                                      ListSource source = ListSource::kRegularFile,
                                      unsigned threads = 0);

// Returns the path that `text` names as a program's argument holds it: its
// bytes as they are on Linux, UTF-8 on Windows.
[[nodiscard]] std::filesystem::path PathFromArgument(std::string_view text);

}  // namespace tessarin

#endif  // TESSARIN_LIST_FILE_H_
