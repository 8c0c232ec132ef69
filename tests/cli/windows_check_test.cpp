// tessarin-check on Windows: the program itself (its arguments in UTF-16,
// its byte streams, its messages), and lists read in the ANSI code page.
#include <windows.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "run_check.h"
#include "system_reason.h"
#include "tessarin/errors.h"
#include "tessarin/messages.h"
#include "temp_folder.h"
#include "test_text.h"

namespace tessarin::cli {
namespace {

namespace fs = std::filesystem;
using testing::Utf8Text;

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// The built tessarin-check, beside this test program.
fs::path CheckExecutable() {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return fs::path(self).parent_path() / "tessarin-check.exe";
}

// Opens `path` as a handle a child process inherits.
Handle Inheritable(const fs::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// Runs tessarin-check with `args` (paths as fs::path, so that they reach it in
// UTF-16), standard input from `input`, and returns its exit status and the
// bytes of its standard output and error.
Outcome RunProgram(const std::vector<fs::path>& args, const fs::path& input,
                   const testing::TempFolder& streams) {
  std::wstring command = L"\"" + CheckExecutable().wstring() + L"\"";
  for (const fs::path& arg : args) command += L" \"" + arg.wstring() + L"\"";
  const Handle in = Inheritable(input, GENERIC_READ, OPEN_EXISTING);
  const Handle out = Inheritable(streams.path() / "out", GENERIC_WRITE, CREATE_ALWAYS);
  const Handle err = Inheritable(streams.path() / "err", GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.get();
  startup.hStdOutput = out.get();
  startup.hStdError = err.get();
  PROCESS_INFORMATION process{};
  if (!in || !out || !err ||
      !CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "cannot run " << Utf8Text(CheckExecutable());
    return {};
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {static_cast<int>(status), "", ""};
}

class WindowsCheckTest : public ::testing::Test {
 protected:
  Outcome Run(const std::vector<fs::path>& args, const fs::path& input = "NUL") {
    Outcome outcome = RunProgram(args, input, streams_);
    outcome.out = streams_.Read("out");
    outcome.err = streams_.Read("err");
    return outcome;
  }

  testing::TempFolder files_;
  testing::TempFolder streams_;
};

// Paths beyond ASCII pass through the command line, the results go to
// standard output byte for byte (CR LF as it is), and standard input is read
// byte for byte too: a Ctrl+Z, the end of a text-mode stream, is one more
// character of a line.
TEST_F(WindowsCheckTest, TheProgramTakesUnicodePathsAndCarriesBytesAsTheyAre) {
  const fs::path folder = files_.path() / u8"Списки ссылок";
  fs::create_directory(folder);
  const fs::path site = folder / u8"Сайт.txt";
  const fs::path expected = folder / u8"Ожидаемые.txt";
  files_.Write(site, "http://shop.a.example/x\r\n\x1A\r\nhttps://b.example/\r\n");
  files_.Write(expected, "A.example\r\nb.example\r\nc.test\r\n");

  const Outcome from_files = Run({"-q", "-e", "UTF-8", "-w", "-", site, expected});
  EXPECT_EQ(from_files.status, 1) << from_files.err;
  EXPECT_EQ(from_files.out, "http://a.example\r\nhttp://b.example\r\n");
  EXPECT_EQ(from_files.err, "");

  const Outcome from_input = Run({"-e", "UTF-8", "-w", "-", "-", expected}, site);
  EXPECT_EQ(from_input.status, 1) << from_input.err;
  EXPECT_EQ(from_input.out, from_files.out);
  EXPECT_EQ(from_input.err, "White List: 2\nBlack List: 1\n");

  const fs::path white = folder / u8"Белый список.txt";
  EXPECT_EQ(Run({"-q", "-e", "UTF-8", "-w", white, site, expected}).status, 1);
  EXPECT_EQ(files_.Read(fs::path(u8"Списки ссылок") / u8"Белый список.txt"), from_files.out);
}

TEST_F(WindowsCheckTest, MessagesNameUnicodePathsInUtf8) {
  const fs::path missing = files_.path() / u8"Нет такого списка.txt";
  files_.Write("expected.txt", "a.example\r\n");
  const Outcome result = Run({"-e", "UTF-8", missing, files_.Path("expected.txt")});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "tessarin-check: Cannot open file \"" + Utf8Text(missing) +
                            "\". " + testing::SystemReason(ERROR_FILE_NOT_FOUND) + "\n");
}

// A name may hold a lone surrogate on Windows, which has no UTF-8: the
// argument reaches the command with U+FFFD in its place, and the file is
// reported missing instead of the program ending abruptly.
TEST_F(WindowsCheckTest, AnArgumentWithALoneSurrogateIsAMissingFile) {
  const fs::path odd = files_.path() / std::wstring{L'a', wchar_t(0xD800), L'.', L't', L'x', L't'};
  files_.Write("expected.txt", "a.example\r\n");
  const Outcome result = Run({"-e", "UTF-8", odd, files_.Path("expected.txt")});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err.rfind("tessarin-check: Cannot open file \"" + files_.Path("a") +
                                 "\xEF\xBF\xBD.txt\". ",
                             0),
            0u)
      << result.err;
}

// Lists from a Windows desktop of the same language, read without -e: the
// ANSI code page is the locale's, and the results are the very bytes that
// naming it gives. (Wine's ANSI code page follows LANG: ctest runs this
// under ru_RU.UTF-8 too, for windows-1251.)
TEST(AnsiCodePageTest, ListsWithoutAMarkAreReadAndSavedInTheAnsiCodePage) {
  const UINT ansi = GetACP();
  const struct {
    UINT page;
    const char* site;
    const char* expected;
  } languages[] = {
      {1251, "http://пример.рф/страница\r\nhttps://b.example/\r\n",
       "Пример.рф\r\nb.example\r\nНовости.рф\r\n"},
      {1252, "http://café.example/menü\r\nhttps://b.example/\r\n",
       "Café.example\r\nb.example\r\nMüller.example\r\n"},
  };
  const auto language = std::find_if(std::begin(languages), std::end(languages),
                                     [&](const auto& entry) { return entry.page == ansi; });
  if (language == std::end(languages)) GTEST_SKIP() << "no lists for code page " << ansi;
  const std::string page = "windows-" + std::to_string(ansi);
  ASSERT_EQ(_putenv_s("TESSARIN_ENCODING", ""), 0);  // removes it

  testing::TempFolder files;
  files.Write("site.txt", testing::Encoded(language->site, page.c_str()));
  files.Write("expected.txt", testing::Encoded(language->expected, page.c_str()));
  const auto run = [&](Args options, const std::string& suffix) {
    options.insert(options.end(), {"-w", files.Path("white" + suffix), "-b",
                                   files.Path("black" + suffix), files.Path("site.txt"),
                                   files.Path("expected.txt")});
    return RunCheckHere(options);
  };
  const Outcome named = run({"-e", page}, "-named.txt");
  const Outcome unnamed = run({}, ".txt");
  EXPECT_EQ(named.status, 1);
  // In the user's interface language, which Wine takes from the locale too.
  EXPECT_EQ(named.err, Text(UserLanguage(), Message::kWhiteCount, {"2"}) + "\n" +
                           Text(UserLanguage(), Message::kBlackCount, {"1"}) + "\n");
  EXPECT_EQ(unnamed.status, named.status);
  EXPECT_EQ(unnamed.err, named.err);
  for (const char* list : {"white", "black"}) {
    SCOPED_TRACE(list);
    EXPECT_EQ(files.Read(std::string(list) + ".txt"),
              files.Read(std::string(list) + "-named.txt"));
  }
  EXPECT_EQ(files.Read("black.txt"),
            testing::Encoded(ansi == 1251 ? "http://новости.рф\r\n" : "http://müller.example\r\n",
                             page.c_str()));
}

// A list saved as today's Notepad saves it, UTF-8 without a mark, is read as
// UTF-8 whatever the ANSI code page, and a note before the counts says so;
// the results are saved in the ANSI code page as ever (as UTF-8 with its
// mark where it cannot hold them). A code page named with -e still reads the
// list in that code page, without a note.
TEST(AnsiCodePageTest, ListsThatAreUtf8WithoutAMarkAreReadAsUtf8) {
  const UINT ansi = GetACP();
  if (ansi == CP_UTF8) GTEST_SKIP() << "the ANSI code page is UTF-8";
  const std::string page = "windows-" + std::to_string(ansi);
  ASSERT_EQ(_putenv_s("TESSARIN_ENCODING", ""), 0);  // removes it

  testing::TempFolder files;
  testing::TempFolder streams;
  files.Write("site.txt", "http://пример.рф/страница\r\nhttps://b.example/\r\n");
  files.Write("expected.txt", "Пример.рф\r\nb.example\r\nНовости.рф\r\n");
  const fs::path site = files.path() / "site.txt";
  const fs::path expected = files.path() / "expected.txt";
  const auto run = [&](std::vector<fs::path> options) {
    options.insert(options.end(), {"-w", files.path() / "white.txt", site, expected});
    Outcome outcome = RunProgram(options, "NUL", streams);
    outcome.err = streams.Read("err");
    return outcome;
  };
  const auto counts = [](int white, int black) {
    return Text(UserLanguage(), Message::kWhiteCount, {std::to_string(white)}) + "\n" +
           Text(UserLanguage(), Message::kBlackCount, {std::to_string(black)}) + "\n";
  };
  const auto note = [&](const fs::path& list) {
    return "tessarin-check: " +
           Text(UserLanguage(), Message::kUtf8Reading, {QuotedName(Utf8Text(list)), page}) + "\n";
  };

  const Outcome unnamed = run({});
  EXPECT_EQ(unnamed.status, 1);
  EXPECT_EQ(unnamed.err, note(site) + note(expected) + counts(2, 1));
  const std::string white = "http://пример.рф\r\nhttp://b.example\r\n";
  EXPECT_EQ(files.Read("white.txt"),
            ansi == 1251 ? testing::Encoded(white, "windows-1251") : "\xEF\xBB\xBF" + white);

  const Outcome named = run({"-e", page});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, counts(1, 2));
  EXPECT_EQ(files.Read("white.txt"), "http://b.example\r\n");
}

// The messages follow the user's interface language: Russian on a Russian
// Windows (ctest runs this under Wine with a Russian locale too), English on
// any other.
TEST(InterfaceLanguageTest, MessagesFollowTheUsersInterfaceLanguage) {
  const bool russian = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN;
  EXPECT_EQ(UserLanguage(), russian ? Language::kRussian : Language::kEnglish);
  const Outcome result = RunCheckHere({"--nope"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, russian ? "tessarin-check: неизвестный параметр '--nope'\n"
                                  "Подробности: 'tessarin-check --help'.\n"
                                : "tessarin-check: unrecognized option '--nope'\n"
                                  "Try 'tessarin-check --help' for more information.\n");
}

}  // namespace
}  // namespace tessarin::cli
