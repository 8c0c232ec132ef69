// The cases that both windows' suites walk (Qt in tests/gui, Win32 in
// tests/win32), and the toolkit-neutral suite where it tests the same rule:
// what a window must do whatever toolkit draws it, kept once. Texts are
// UTF-16 as the window logic holds them; list files are their bytes.
#ifndef TESSARIN_TESTS_SUPPORT_WINDOW_CASES_H_
#define TESSARIN_TESTS_SUPPORT_WINDOW_CASES_H_

#include <string>

namespace window_cases {

// The standard error report's text for a message: a full stop appended when
// the last character's code is above that of '.'.
struct ErrorReportCase {
  const char* name;
  std::u16string message;
  std::u16string report;
};
inline const ErrorReportCase kErrorReport[] = {
    {"empty", u"", u""},
    {"letter", u"Нет файла", u"Нет файла."},
    {"full stop kept", u"Done.", u"Done."},
    {"lower-case full stop kept", u"done.", u"done."},
    {"mark below the full stop", u"Stop!", u"Stop!"},
    {"exclamation below the full stop", u"Done!", u"Done!"},
    {"bracket below the full stop", u"(x)", u"(x)"},
    {"bracket around a letter", u"(a)", u"(a)"},
    {"slash above the full stop", u"a/", u"a/."},
};

// The window's outer size, and what the resize rule makes of it.
struct ResizeCase {
  const char* name;
  int outer_width;
  int outer_height;
  int panel0;  // the status bar's first panel's width
  int bar;     // the progress bar's width
  int panel2;  // the height of the panel above the result boxes
};
inline const ResizeCase kResize[] = {
    {"640 x 600", 640, 600, 320, 317, 185},
    {"odd height truncates", 901, 701, 581, 578, 235},
    // Too narrow: a negative panel, a bar of nothing.
    {"narrow: negative panel", 300, 400, -20, 0, 85},
};

// A run on two list files (ASCII, read alike in every code page), what the
// boxes show after it and how far the progress bar goes.
struct RunCase {
  const char* name;
  std::string site;
  std::string expected;
  int maximum;
  std::u16string white;
  std::u16string black;
  int white_count;
  int black_count;
};
inline const RunCase kRun[] = {
    // The blank expected line gives no result but counts for progress.
    {"worked example", "http://shop.a.example/x\r\nhttps://b.example/\r\n",
     "A.example\r\n\r\nb.example\r\nc.test\r\n", 2 + 2 * 4 + 1,
     u"http://a.example\r\nhttp://b.example\r\n", u"http://c.test\r\n", 2, 1},
    {"two empty files", "", "", 1, u"", u"", 0, 0},
};

// Under a UTF-8 code page: the expected list of a run whose site list is
// "http://пример.рф/", and the line the completion message gets below its
// usual text, the list's path between `before_path` and `after_path`
// (none where both are empty).
struct NotUtf8Case {
  const char* name;
  std::string expected;
  std::u16string before_path;
  std::u16string after_path;
};
inline const NotUtf8Case kNotUtf8[] = {
    {"UTF-8", "пример.рф\r\n", u"", u""},
    {"windows-1251", "\xEF\xF0\xE8\xEC\xE5\xF0.\xF0\xF4\r\n",  // пример.рф
     u"Файл \"", u"\" не в UTF-8: прочитан как windows-1251."},
    {"UTF-8 with a stray byte", "пример.рф\r\n\xFF", u"В файле \"",
     u"\" есть байты не в UTF-8 (1): прочитаны как U+FFFD."},
};

// Paths that a run refuses with "Не выбраны файлы списков ссылок или неверно
// указаны пути!": one missing, or both the same.
struct PathRefusalCase {
  const char* name;
  std::u16string site;
  std::u16string expected;
};
inline const PathRefusalCase kPathRefusal[] = {
    {"both empty", u"", u""},
    {"site empty", u"", u"b.txt"},
    {"expected empty", u"a.txt", u""},
    {"equal", u"a.txt", u"a.txt"},
};

// The site lines of a run on both windows' hint lists (each adds lines of
// its own after these): alpha.example in line 1, only inside
// notbeta.example in line 2, пример.рф in the other IDNA form in line 3,
// www.epsilon.example without its www in line 4, " gamma.example " without
// its spaces in line 5, and long.example in line 7, too long to show whole.
// The White List then starts alpha, beta, long; the Black List
// www.epsilon, пример.рф, " gamma.example ".
inline const std::u16string kLongSiteStart = u"https://long.example/?q=";

// A line of a result box after a run on the hint lists, how its menu is
// opened, and its details.
struct DetailsCase {
  const char* name;
  bool white;
  int line;
  bool by_keyboard;
  std::u16string message;
};
inline const DetailsCase kDetails[] = {
    {"white", true, 0, false,
     u"Ссылка http://alpha.example найдена в строке 1 списка ссылок сайта:\n"
     u"https://www.Alpha.example/page\nСтрок с этой ссылкой: 1."},
    {"white inside a longer name only, by keyboard", true, 1, true,
     u"Ссылка http://beta.example найдена в строке 2 списка ссылок сайта:\n"
     u"http://notbeta.example/\nСтрок с этой ссылкой: 1.\n"
     u"Она встречается только внутри более длинного имени (как example.com в "
     u"notexample.com)."},
    // Cut to its first 500 characters.
    {"white, long site line cut", true, 2, false,
     u"Ссылка http://long.example найдена в строке 7 списка ссылок сайта:\n" + kLongSiteStart +
         std::u16string(500 - kLongSiteStart.size(), u'x') + u"…\nСтрок с этой ссылкой: 1."},
    {"black, found without www, by keyboard", false, 0, true,
     u"Ссылка http://www.epsilon.example не найдена в списке ссылок сайта.\n"
     u"Без «www.» она встречается в строке 4 списка ссылок сайта:\n"
     u"https://epsilon.example/"},
    {"black, found in the other IDNA form", false, 1, false,
     u"Ссылка http://пример.рф не найдена в списке ссылок сайта.\n"
     u"В другой записи (Punycode или Unicode) она встречается в строке 3 списка ссылок "
     u"сайта:\nhttps://xn--e1afmkfd.xn--p1ai/путь"},
    {"black, found without the spaces around", false, 2, false,
     u"Ссылка http:// gamma.example  не найдена в списке ссылок сайта.\n"
     u"Без пробелов по краям она встречается в строке 5 списка ссылок сайта:\n"
     u"http://gamma.example/"},
};

// What the user types as the address of a site whose links are collected,
// and the start URL it gives; an empty URL where it is refused with "«%1» —
// не адрес сайта. ...". The toolkit-neutral suite walks them all; each
// window's suite types the first refused one into its own window.
struct StartAddressCase {
  const char* name;
  std::u16string typed;
  std::string url;  // empty: refused
};
inline const StartAddressCase kStartAddress[] = {
    // Refused: none of these is an address a browser would go to.
    {"garbage", u"ht!tp://:::bad address", ""},
    {"garbage without the space", u"ht!tp://:::bad", ""},
    {"empty", u"", ""},
    {"white space only", u" \t\u00A0\u3000", ""},
    {"a search", u"links of a.example", ""},
    {"space in the host", u"http://x.example b/", ""},
    {"space in the path", u"a.example/a b", ""},
    {"tab inside", u"a.ex\tample", ""},
    {"no-break space in the path", u"a.example/a\u00A0b", ""},
    {"control character", u"a.example/\u0007", ""},
    {"escape sequence", u"a.example\u001B[31m", ""},
    {"right-to-left override in the host", u"a\u202Eb.example", ""},
    {"ftp", u"ftp://a.example/", ""},
    {"mailto", u"mailto:someone@a.example", ""},
    {"javascript", u"javascript:alert(1)", ""},
    {"file", u"file:///etc/passwd", ""},
    {"scheme alone", u"http://", ""},
    {"scheme without slashes", u"http:a.example", ""},
    {"three slashes", u"http:///a.example", ""},
    {"user", u"someone@a.example", ""},
    {"user and password", u"http://a.example:pw@b.example/", ""},
    {"empty label", u"a..example", ""},
    {"leading dot", u".a.example", ""},
    {"two final dots", u"a.example..", ""},
    {"punctuation in the host", u"a!b.example", ""},
    {"dollar in the host", u"a$b.example", ""},
    {"percent in the host", u"a%41.example", ""},
    {"full-width punctuation", u"a\uFF01b.example", ""},
    {"ellipsis", u"a\u2026b", ""},
    {"empty port", u"a.example:", ""},
    {"port of letters", u"a.example:8a/", ""},
    {"two ports", u"http://a.example:80:80/", ""},
    {"port out of range", u"a.example:65536", ""},
    {"IPv4 out of range", u"999.1.1.1", ""},
    {"IPv6 unclosed", u"[::1", ""},
    {"IPv6 not hex", u"[zz::1]/", ""},
    {"IPv6 followed by letters", u"http://[::1]x/", ""},
    // Taken.
    {"domain", u"a.example", "http://a.example/"},
    {"trimmed, lower case, no fragment", u"  A.Example/path?q=1#top \t",
     "http://a.example/path?q=1"},
    {"white space of other scripts around", u"\u3000a.example\u00A0", "http://a.example/"},
    {"https", u"https://a.example", "https://a.example/"},
    {"scheme in capitals, port", u"HTTP://a.example:8080/x", "http://a.example:8080/x"},
    {"port without a scheme", u"a.example:8080/x", "http://a.example:8080/x"},
    {"localhost with a port", u"localhost:8080/x", "http://localhost:8080/x"},
    {"port alone", u"a.test:8080", "http://a.test:8080/"},
    {"no scheme, two slashes", u"//a.example/x", "http://a.example/x"},
    {"final dot", u"a.example.", "http://a.example./"},
    {"underscore and hyphen", u"my_host.a-b.example", "http://my_host.a-b.example/"},
    {"Cyrillic", u"пример.рф.test", "http://xn--e1afmkfd.xn--p1ai.test/"},
    {"Cyrillic, two labels", u"пример.испытание.test", "http://xn--e1afmkfd.xn--80akhbyknj4f.test/"},
    {"Devanagari with its vowel signs", u"भारत.भारत.test", "http://xn--h2brj9c.xn--h2brj9c.test/"},
    {"Unicode under localhost", u"http://пример.localhost:8080/",
     "http://xn--e1afmkfd.localhost:8080/"},
    {"path beyond ASCII", u"a.example/путь?q=ы", "http://a.example/%D0%BF%D1%83%D1%82%D1%8C?q=%D1%8B"},
    {"IPv4", u"127.0.0.1:8080", "http://127.0.0.1:8080/"},
    {"IPv6", u"[::1]:8080/x", "http://[::1]:8080/x"},
    {"query right after the host", u"a.example?q", "http://a.example/?q"},
    {"backslash for a slash", u"a.example:8080\\x", "http://a.example:8080/x"},
};

}  // namespace window_cases

#endif  // TESSARIN_TESTS_SUPPORT_WINDOW_CASES_H_
