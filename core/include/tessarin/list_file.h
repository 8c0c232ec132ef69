// The list file format: how the bytes of a plain-text file become a LinkList,
// and how a LinkList becomes bytes.
//
// Reading: a byte-order mark decides the encoding (FF FE: UTF-16 little-endian;
// FE FF: UTF-16 big-endian; EF BB BF: UTF-8; tested in that order), otherwise
// the code page. Decoding never fails: malformed bytes become U+FFFD. An odd
// last byte of UTF-16 is ignored. The text ends at its first U+0000. CR LF, a
// lone CR and a lone LF each end a line.
//
// Writing: the text as it stands, in the code page, without a byte-order mark.
// When the code page cannot represent every character exactly, or its bytes
// would begin like a byte-order mark, the text is written as UTF-8 with its
// mark instead (or, holding lone surrogates that not
// even UTF-8 can carry, as UTF-16 little-endian with its mark), so that nothing
// is lost and the program reads it back as it was.
//
// LinkList::LoadFromFile is ReadListFile and DecodeListBytes together;
// LinkList::SaveToFile is EncodeListText and ReplaceFile.
#ifndef TESSARIN_LIST_FILE_H_
#define TESSARIN_LIST_FILE_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "tessarin/big_buffer.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"

namespace tessarin {

// Returns the text that the bytes of a list file hold, with its line breaks
// as they stand (see LinkList::FromFileText for the line rules).
[[nodiscard]] TextBuffer DecodeListBytes(std::string_view bytes, const CodePage& code_page);

// Returns the bytes that SaveToFile writes for `list`.
[[nodiscard]] std::string EncodeListText(const LinkList& list, const CodePage& code_page);

// Returns the whole content of the regular file at `path`. Throws FileError
// (kOpen) when it cannot be opened or read, or is not a regular file (a folder,
// a FIFO, a device), and CapacityError when it does not fit in memory.
[[nodiscard]] ByteBuffer ReadListFile(const std::filesystem::path& path);

// Writes `bytes` as the whole content of `path`: into a new file in the same
// folder, flushed to disk and then renamed over the target, so the old file
// stays intact until the new one is complete. A symbolic link is followed and
// the file it names is replaced; an existing file keeps its permission bits.
// Throws FileError (kCreate when the file cannot be created or the target may
// not be written, kWrite when writing fails part-way); nothing is left behind.
void ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tessarin

#endif  // TESSARIN_LIST_FILE_H_
