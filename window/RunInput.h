// What a run in the window starts from, and the message that ends it.
#ifndef TESSARIN_WINDOW_RUNINPUT_H_
#define TESSARIN_WINDOW_RUNINPUT_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "tessarin/big_buffer.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"
#include "tessarin/list_file.h"

namespace tessarin::window {

// Both lists, read before the window changes anything (when one cannot be
// read, the window keeps the last run's lists, results and evidence), how
// each was read, and the site list file's bytes. The evidence needs the site
// list as loaded, which the run normalises; reading it again from the bytes
// costs nothing now, and only when it is asked for.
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
// each list that was read in a code page it fell back to, as UTF-8 with
// bytes that are not, or as UTF-8 instead of the ANSI code page, naming it
// by `site_name` or `expected_name` (the paths as the user gave them).
[[nodiscard]] std::u16string RunDoneMessage(const RunInput& input, std::u16string_view site_name,
                                            std::u16string_view expected_name);

}  // namespace tessarin::window

#endif  // TESSARIN_WINDOW_RUNINPUT_H_
