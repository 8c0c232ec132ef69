// tessarin-check on Windows: see check_command.h. The arguments arrive in
// UTF-16 and are passed on in UTF-8. Redirected, the standard streams carry
// bytes as they are (no CR added before LF); a console is given text, through
// WriteConsoleW: the messages' UTF-8, and lists written to "-" in their code
// page.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iostream>
#include <istream>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "check_command.h"
#include "descriptor_input.h"
#include "tessarin/pending_file.h"
#include "windows_arguments.h"

namespace {

// A stream buffer that shows what is written to it on the console
// `console` as text: each piece, when flushed, read as UTF-8 where it is
// valid UTF-8 and in the ANSI code page (the lists' own) where not.
class ConsoleText : public std::streambuf {
 public:
  explicit ConsoleText(HANDLE console) : console_(console) {}
  ~ConsoleText() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) pending_.push_back(static_cast<char>(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    pending_.append(text, static_cast<std::size_t>(size));
    return size;
  }
  int sync() override {
    if (pending_.empty()) return 0;
    const std::wstring text = Decoded(pending_);
    pending_.clear();
    DWORD written = 0;
    return WriteConsoleW(console_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)
               ? 0
               : -1;
  }

 private:
  static std::wstring Decoded(const std::string& bytes) {
    const int in = static_cast<int>(bytes.size());
    UINT page = CP_UTF8;
    int size = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), in, nullptr, 0);
    if (size <= 0) {
      page = GetACP();
      size = MultiByteToWideChar(page, 0, bytes.data(), in, nullptr, 0);
    }
    std::wstring text(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    MultiByteToWideChar(page, 0, bytes.data(), in, text.data(), size);
    return text;
  }

  HANDLE console_;
  std::string pending_;
};

// Returns the console behind standard handle `which`, or nothing where it
// is redirected.
HANDLE ConsoleOf(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // Interrupted, the command leaves no temporary file behind.
  tessarin::RemovePendingFilesOnSignals();

  const std::vector<std::string> args = tessarin::cli::ArgumentsInUtf8(argc, argv);
  tessarin::cli::DescriptorInput standard_input(_fileno(stdin));
  std::istream in(&standard_input);

  std::optional<ConsoleText> console_out, console_err;
  std::ostream out(std::cout.rdbuf());
  std::ostream err(std::cerr.rdbuf());
  if (HANDLE console = ConsoleOf(STD_OUTPUT_HANDLE)) out.rdbuf(&console_out.emplace(console));
  if (HANDLE console = ConsoleOf(STD_ERROR_HANDLE)) err.rdbuf(&console_err.emplace(console));
  // Without a standard output, "-" cannot take a result: refused at once.
  const HANDLE standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (standard_output == nullptr || standard_output == INVALID_HANDLE_VALUE) {
    out.setstate(std::ios::badbit);
  }
  err.setf(std::ios::unitbuf);
  const int status =
      tessarin::cli::RunCheck(args, in, out, err, tessarin::cli::ProgressOnStandardError());
  out.flush();
  err.flush();
  return status;
}
