// CommandProcess on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <streambuf>
#include <string>

#include "command_process.h"
#include "tessarin/pending_file.h"
#include "windows_arguments.h"

namespace tessarin::cmdline {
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

// A stream written to a console goes through a ConsoleText; the buffer it
// had is given back, with what was written flushed, when the process ends.
struct CommandProcess::Consoles {
  struct Console {
    std::ostream& stream;
    std::optional<ConsoleText> text;
    std::streambuf* own = nullptr;

    Console(std::ostream& s, DWORD which) : stream(s) {
      if (HANDLE console = ConsoleOf(which)) own = stream.rdbuf(&text.emplace(console));
    }
    ~Console() {
      stream.flush();
      if (text) stream.rdbuf(own);
    }
  };
  Console out{std::cout, STD_OUTPUT_HANDLE};
  Console err{std::cerr, STD_ERROR_HANDLE};
};

CommandProcess::CommandProcess(int argc, wchar_t** argv)
    : args_(ArgumentsInUtf8(argc, argv)), input_(_fileno(stdin)), in_(&input_) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  RemovePendingFilesOnSignals();
  consoles_ = std::make_unique<Consoles>();
  const HANDLE standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (standard_output == nullptr || standard_output == INVALID_HANDLE_VALUE) {
    std::cout.setstate(std::ios::badbit);
  }
  progress_ = ProgressOnStandardError();
}

CommandProcess::~CommandProcess() = default;

}  // namespace tessarin::cmdline
