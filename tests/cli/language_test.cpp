// tessarin-check speaks the user's language: Russian under a Russian locale
// (whether installed or not), English under any other, every message of a
// run in the one language. Each run is in a child process with the locale
// variables of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "check_lists.h"
#include "child_process.h"
#include "run_check.h"

namespace tessarin::cli {
namespace {

struct Locale {
  const char* lc_all;
  const char* lc_messages;
  const char* lang;
};

// Runs the command with `args` under `locale` (nullptr unsets a variable).
Outcome RunUnder(const Locale& locale, const Args& args) {
  return testing::RunInChild([&] {
    const std::pair<const char*, const char*> variables[] = {
        {"LC_ALL", locale.lc_all}, {"LC_MESSAGES", locale.lc_messages}, {"LANG", locale.lang}};
    for (const auto& [name, value] : variables) {
      value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    return RunCheckHere(args);
  });
}

constexpr Locale kRussian{nullptr, nullptr, "ru_RU.UTF-8"};
constexpr Locale kEnglish{nullptr, nullptr, "C.UTF-8"};

TEST_F(CheckCommandTest, EachRunSpeaksTheUsersLanguageOnly) {
  const struct {
    const char* name;
    Args args;
    int status;
    std::string english;
    std::string russian;
    bool on_output = false;  // the text is on standard output, not on standard error
  } cases[] = {
      {"counts",
       {"-e", "UTF-8", Site(), Expected()},
       1,
       "White List: 2\nBlack List: 1\n",
       "Ссылок (White List) 2\nСсылок (Black List) 1\n"},
      {"usage error",
       {"--nope", Site(), Expected()},
       2,
       "tessarin-check: unrecognized option '--nope'\n"
       "Try 'tessarin-check --help' for more information.\n",
       "tessarin-check: неизвестный параметр '--nope'\n"
       "Подробности: 'tessarin-check --help'.\n"},
      {"extra operand",
       {Site(), Expected(), "x"},
       2,
       "tessarin-check: extra operand 'x'\nTry 'tessarin-check --help' for more information.\n",
       "tessarin-check: лишний операнд 'x'\nПодробности: 'tessarin-check --help'.\n"},
      {"missing list",
       {Site()},
       2,
       "tessarin-check: No link list files chosen, or their paths are wrong!\n",
       "tessarin-check: Не выбраны файлы списков ссылок или неверно указаны пути!\n"},
      {"file error with the core's own reason",
       {"-e", "UTF-8", "/dev/zero", Expected()},
       2,
       "tessarin-check: Cannot open file \"/dev/zero\". Not a regular file\n",
       "tessarin-check: Не удаётся открыть файл \"/dev/zero\". Это не обычный файл\n"},
      {"unknown encoding",
       {"-e", "no-such-code-page", Site(), Expected()},
       2,
       "tessarin-check: Unknown encoding \"no-such-code-page\"\n",
       "tessarin-check: Неизвестная кодировка \"no-such-code-page\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome english = RunUnder(kEnglish, c.args);
    const Outcome russian = RunUnder(kRussian, c.args);
    EXPECT_EQ(english.status, c.status);
    EXPECT_EQ(russian.status, c.status);
    EXPECT_EQ(english.err, c.english);
    EXPECT_EQ(russian.err, c.russian);
  }
}

TEST_F(CheckCommandTest, HelpIsInTheUsersLanguage) {
  const Outcome english = RunUnder(kEnglish, {"--help"});
  const Outcome russian = RunUnder(kRussian, {"--help"});
  EXPECT_EQ(english.out.rfind("Usage: tessarin-check [OPTIONS] SITE_LIST EXPECTED_LIST\n", 0), 0u);
  EXPECT_EQ(russian.out.rfind("Запуск: tessarin-check [ПАРАМЕТРЫ] СПИСОК_САЙТА ОЖИДАЕМЫЙ_СПИСОК\n",
                              0),
            0u);
  EXPECT_NE(russian.out.find("Код возврата:"), std::string::npos);
  // Russian only: none of the English help's sentences.
  for (const char* english_only : {"Usage:", "Options:", "Exit status:", "print this help"}) {
    EXPECT_EQ(russian.out.find(english_only), std::string::npos) << english_only;
  }
  // Within 80 columns, as the English help is.
  std::size_t column = 0;
  for (const char byte : russian.out) {
    if (byte == '\n') {
      column = 0;
    } else if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
      EXPECT_LE(++column, 80u);
    }
  }
}

// The locale that names the messages' language is the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty, by its name alone.
TEST_F(CheckCommandTest, TheLanguageFollowsTheLocaleVariablesInOrder) {
  const struct {
    Locale locale;
    bool russian;
  } cases[] = {
      {{"ru_RU.UTF-8", "C.UTF-8", "C.UTF-8"}, true},
      {{"C.UTF-8", "ru_RU.UTF-8", "ru_RU.UTF-8"}, false},
      {{"", "ru_UA.UTF-8", "C"}, true},
      {{nullptr, "en_GB.UTF-8", "ru_RU.UTF-8"}, false},
      {{nullptr, nullptr, "ru"}, true},
      {{nullptr, nullptr, "ru_RU.KOI8-R"}, true},
      {{nullptr, nullptr, "ru_RU@xx-not-installed"}, true},
      {{nullptr, nullptr, "rue_XX.UTF-8"}, false},
      {{nullptr, nullptr, nullptr}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale.lc_all ? c.locale.lc_all : "-") + " " +
                 (c.locale.lc_messages ? c.locale.lc_messages : "-") + " " +
                 (c.locale.lang ? c.locale.lang : "-"));
    const Outcome run = RunUnder(c.locale, {"--nope"});
    EXPECT_EQ(run.err.find("неизвестный параметр") != std::string::npos, c.russian) << run.err;
  }
}

// The real program, as a shell starts it, under a Russian locale.
TEST(LanguageExecutableTest, TheProgramSpeaksRussianUnderARussianLocale) {
  const std::string command = std::string("env -u LC_ALL -u LC_MESSAGES LANG=ru_RU.UTF-8 '") +
                              TESSARIN_CHECK_EXECUTABLE + "' --nope 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char chunk[4096];
  for (std::size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
  EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 2);
  EXPECT_EQ(output,
            "tessarin-check: неизвестный параметр '--nope'\nПодробности: 'tessarin-check --help'.\n");
}

}  // namespace
}  // namespace tessarin::cli
