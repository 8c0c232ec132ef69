/*
 * Turns a message number and its arguments into finished text in English or Russian. A
 * compile-time table holds both wordings of every row; Text takes the row by index, picks a
 * wording by language and has the numbered markers filled, and the Utf16Text overloads decode such
 * UTF-8 text for callers that work in UTF-16. The one piece of state that changes is an atomic
 * language, read whenever a caller names no language itself, so SetLanguage has to run before the
 * texts it is meant to affect are built. Results are strings of their own, independent of the
 * arguments and of later language changes.
 */
#include "tessarin/messages.h"

#include <atomic>
#include <cstddef>
#include <iterator>

#include "tessarin/big_buffer.h"
#include "text_services.h"

namespace tessarin {
namespace {

// One row of the text table. The views point at string literals, which live as long as the
// program, so the table can be constexpr and a row owns no memory. Rows are filled by position,
// and the two wordings have the same type: exchanging them in a row still compiles and simply
// shows each language's users the other text.
struct Entry {
  // Text never reads this field when it looks a row up; the position in the table decides. It is
  // kept so that InMessageOrder can compare the position with the enumerator's value while
  // compiling.
  Message message;
  // Markers are numbered, not positional, so a wording may use them in whatever order its grammar
  // needs: kInvalidCount has {2} before {1}. The numbers must mean the same in both wordings,
  // since one argument list serves either. The help texts carry their own final newline, because
  // the raw literal closes on a line of its own; the one-line messages have none, and whoever
  // prints them adds it.
  std::string_view english;
  // Held as UTF-8, which is what Utf16Text later decodes. The view's size therefore counts bytes:
  // a Cyrillic letter takes two, so "Проверьте адрес." is 30 bytes for 16 characters. Code that
  // aligns or cuts these texts can't take size() for a width.
  std::string_view russian;
};

// Every text, in the order of Message.
constexpr Entry kTexts[] = {
    {Message::kCannotOpenFile, "Cannot open file {1}. {2}", "Не удаётся открыть файл {1}. {2}"},
    {Message::kCannotCreateFile, "Cannot create file {1}. {2}",
     "Не удаётся создать файл {1}. {2}"},
    {Message::kCannotWriteFile, "Error writing file {1}. {2}", "Ошибка записи в файл {1}. {2}"},
    {Message::kContentKept, "{1}. The complete new content is kept in the file {2}",
     "{1}. Новое содержимое полностью сохранено в файле {2}"},
    {Message::kNotRegularFile, "Not a regular file", "Это не обычный файл"},
    {Message::kNoCertificate, "It holds no certificate (-----BEGIN CERTIFICATE-----)",
     "В нём нет ни одного сертификата (-----BEGIN CERTIFICATE-----)"},
    {Message::kFileTooLarge, "The text of the file {1} exceeds the memory available",
     "Текст файла {1} превышает объём доступной памяти"},
    {Message::kListsTooLarge, "The link lists exceed the memory available",
     "Списки ссылок превышают объём доступной памяти"},
    {Message::kUnknownEncoding, "Unknown encoding {1}", "Неизвестная кодировка {1}"},
    {Message::kNoListFiles, "No link list files chosen, or their paths are wrong!",
     "Не выбраны файлы списков ссылок или неверно указаны пути!"},
    // Why a text is not a URL.
    {Message::kUrlNoScheme, "not a URL: no scheme, such as http://",
     "не адрес: нет схемы, такой как http://"},
    {Message::kUrlEmptyHost, "not a URL: the host is empty", "не адрес: пустой узел"},
    {Message::kUrlHostCharacter, "not a URL: a host may not hold the character {1}",
     "не адрес: в узле не может быть символа {1}"},
    {Message::kUrlIpv6Unclosed, "not a URL: the IPv6 address lacks its closing ']'",
     "не адрес: у адреса IPv6 нет закрывающей ']'"},
    {Message::kUrlIpv6Malformed, "not a URL: the IPv6 address is malformed",
     "не адрес: неверный адрес IPv6"},
    {Message::kUrlIpv4OutOfRange, "not a URL: a number of the IPv4 address is out of range",
     "не адрес: число в адресе IPv4 вне допустимых пределов"},
    {Message::kUrlIpv4Malformed, "not a URL: the host ends in a number but is no IPv4 address",
     "не адрес: узел оканчивается числом, но это не адрес IPv4"},
    {Message::kUrlPortNotNumber, "not a URL: the port is not a number",
     "не адрес: порт - не число"},
    {Message::kUrlPortOutOfRange, "not a URL: the port is beyond 65535",
     "не адрес: порт больше 65535"},
    {Message::kUrlIdna, "not a URL: the domain is not a valid internationalized name (IDNA)",
     "не адрес: домен не допустим как международное имя (IDNA)"},
    {Message::kUrlNotHttp, "not an http or https URL", "не адрес http или https"},
    {Message::kInvalidStartUrl, "{1}: {2}", "{1}: {2}"},

    {Message::kTryHelp, "Try '{1} --help' for more information.",
     "Подробности: '{1} --help'."},
    {Message::kUnrecognizedOption, "unrecognized option '{1}'", "неизвестный параметр '{1}'"},
    {Message::kAmbiguousOption, "option '{1}' is ambiguous", "параметр '{1}' неоднозначен"},
    {Message::kOptionTakesNoArgument, "option '{1}' doesn't allow an argument",
     "параметр '{1}' не принимает значения"},
    {Message::kOptionNeedsArgument, "option '{1}' requires an argument",
     "параметру '{1}' нужно значение"},
    {Message::kInvalidShortOption, "invalid option -- '{1}'", "неизвестный параметр -- '{1}'"},
    {Message::kShortOptionNeedsArgument, "option requires an argument -- '{1}'",
     "параметру нужно значение -- '{1}'"},
    {Message::kExtraOperand, "extra operand {1}", "лишний операнд {1}"},
    {Message::kErrorWritingOutput, "error writing standard output",
     "ошибка записи в стандартный вывод"},
    {Message::kErrorReadingInput, "error reading standard input",
     "ошибка чтения стандартного ввода"},
    {Message::kWindowHelp,
     R"(Usage: tessarin [SITE_LIST [EXPECTED_LIST]]
Opens the window that checks which links of an expected list are among the
external links of a site. SITE_LIST and EXPECTED_LIST, when given, fill the
window's two path fields.

Options:
  -h, --help     print this help and exit
      --version  print the version and exit
Qt's own options (-platform NAME, -style NAME, ...) are passed on to Qt.

Environment:
  TESSARIN_ENCODING  code page of list files without a byte-order mark and of
                     the saved lists: windows-1251, KOI8-R, UTF-8, ...
                     (default: the locale's character set, UTF-8 in the C
                     locale; under UTF-8, a list that is not valid UTF-8 is
                     read in the Windows code page of the locale's language)

The window speaks Russian; this help and the command line's messages speak
Russian under a Russian locale (LC_ALL, LC_MESSAGES, LANG), English otherwise.
)",
     R"(Запуск: tessarin [СПИСОК_САЙТА [ОЖИДАЕМЫЙ_СПИСОК]]
Открывает окно, которое проверяет, какие ссылки ожидаемого списка есть среди
внешних ссылок сайта. СПИСОК_САЙТА и ОЖИДАЕМЫЙ_СПИСОК, если они даны,
заполняют два поля путей окна.

Параметры:
  -h, --help     показать эту справку и выйти
      --version  показать версию и выйти
Собственные параметры Qt (-platform ИМЯ, -style ИМЯ, ...) передаются Qt.

Окружение:
  TESSARIN_ENCODING  кодировка файлов списков без метки порядка байтов и
                     сохраняемых списков: windows-1251, KOI8-R, UTF-8, ...
                     (по умолчанию: кодировка локали, UTF-8 в локали C; при
                     UTF-8 список, который не является правильным UTF-8,
                     читается в кодовой странице Windows языка локали)

Окно говорит по-русски; эта справка и сообщения командной строки говорят
по-русски в русской локали (LC_ALL, LC_MESSAGES, LANG), иначе по-английски.
)"},

    {Message::kCheckHelp,
     R"(Usage: tessarin-check [OPTIONS] SITE_LIST EXPECTED_LIST
  or:  tessarin-check [OPTIONS] --crawl=URL EXPECTED_LIST
Checks which links of EXPECTED_LIST are among the external links of a site,
listed in SITE_LIST.

Both lists are plain text, one link per line. Every line is reduced to its
host ('http://Shop.Example.org/page' becomes 'shop.example.org'). Each entry
of the expected list that occurs within some entry of the site list goes to
the White List, every other one to the Black List, both with "http://" in
front. Either list may be "-" to read it from standard input (not both), or
a pipe such as <(sort list.txt).

Options:
  -w, --white=FILE      save the White List (the entries found) to FILE
  -b, --black=FILE      save the Black List (the entries missing) to FILE;
                          FILE "-" writes the list to standard output, which
                          only one result may do, however it is named ("-",
                          /dev/stdout, /dev/fd/1, /dev/stderr after 2>&1);
                          no two results may name the same file or stream,
                          and none the file of SITE_LIST or EXPECTED_LIST
  -r, --report=FILE     save the report to FILE ("-": standard output, when
                          neither list goes there): one row for each
                          expected entry, in the order of EXPECTED_LIST, with
                          its list, the first site line holding it and how
                          many do, whether it only occurs inside a longer
                          name, and for a missing one a hint (space, cut,
                          www, idn, same-site) with the site line it points
                          to
      --report-format=FORMAT
                        the report's form: csv (the default; UTF-8 with a
                          byte-order mark, CR LF line ends; a text that
                          begins with = + - @, a tab or a CR, as a formula
                          does, gets an apostrophe in front) or jsonl (one
                          JSON object a line)
      --csv-separator=CHAR
                        separate the CSV report's fields with CHAR, one
                          ASCII character (default ','; ';' for a
                          spreadsheet that splits at semicolons)
  -e, --encoding=NAME   code page of list files without a byte-order mark and
                          of the saved lists: windows-1251, KOI8-R, UTF-8, ...
                          (default: TESSARIN_ENCODING, else the locale's
                          character set, UTF-8 in the C locale; under UTF-8,
                          a list that is not UTF-8 as a whole is read in the
                          Windows code page of the locale's language or, for
                          Cyrillic, in KOI8-R or IBM866 where these give
                          lower-case letters, and a few bytes that are not
                          UTF-8 in a UTF-8 list as U+FFFD; on Windows, the
                          ANSI code page, yet a list that is UTF-8 by the
                          same rule is read as UTF-8; a line on standard
                          error says which)
  -j, --threads=N       decode, normalise, search and save on up to N
                          threads, one for each share of the work large
                          enough to pay for it: small lists run on one
                          (default: one for each core; 1 runs on one); the
                          results are the same whatever N is
      --site-links=FILE the links table that tessarin-collect --links saved
                          with SITE_LIST (CSV or JSON Lines): the report
                          gains site_page, site_rel, site_anchor (of the
                          first link in the white entry's site line) and
                          site_nofollow_only (yes when every site line
                          holding the entry was only seen nofollow)
      --crawl=URL       collect the site list from the site of URL, as
                          tessarin-collect does (progress on a terminal;
                          Ctrl+C or SIGTERM stops it: exit 130 or 143,
                          after the check of what was found with
                          --partial), with the report's site_* columns;
                          these options of tessarin-collect apply:
                          --subdomains, --max-pages, --max-links, --depth,
                          --ignore-robots, --no-sitemaps, --jobs (no -j),
                          --host-jobs, --delay, --timeout, --insecure,
                          --ca-file, --user-agent, --partial
      --save-site=FILE  with --crawl: save the site list to FILE, as
                          tessarin-collect -o does ("-": standard output)
  -q, --quiet           print neither the counts nor a progress bar
  -h, --help            print this help and exit
      --version         print the version and exit

Environment:
  TESSARIN_ENCODING     the code page, as --encoding names it; --encoding wins
  LC_ALL, LC_MESSAGES, LANG
                        the first of these that is set names the locale: a
                          Russian one (ru_RU.UTF-8, ...) makes the messages
                          Russian, any other English (on Windows: the user's
                          interface language)

Result files are checked before the lists are read (a name too long for the
file system fails then), and a closed standard output too. Results for
standard output and other streams are written first; the result files are
replaced only once these are written and all new files are complete. On an
error no result file changes. /dev/stdout, /dev/fd/N and other paths naming
an open descriptor are written through it, as a shell redirect does. A list
that the code page cannot represent exactly is saved as UTF-8 with a
byte-order mark; in UTF-16 (UTF-16LE, UTF-16BE), with its byte-order mark.
Only the first 4096 characters (UTF-16 code units) of a line are read; the
rest of a longer line plays no part. Unless --quiet is given, the counts
"White List: N" and "Black List: M" are printed on standard error, and a
progress bar on a terminal during a long run.

Exit status:
  0  every expected entry was found (the Black List is empty)
  1  some expected entries are missing (the Black List is not empty)
  2  an error: bad command line, unreadable list, unwritable result,
     unknown encoding, or no start URL of --crawl could be fetched
  130  --crawl stopped by Ctrl+C (SIGINT): with --partial the results of
       what was found are saved, without it nothing is
  143  --crawl stopped by SIGTERM, the same
)",
     R"(Запуск: tessarin-check [ПАРАМЕТРЫ] СПИСОК_САЙТА ОЖИДАЕМЫЙ_СПИСОК
  или: tessarin-check [ПАРАМЕТРЫ] --crawl=URL ОЖИДАЕМЫЙ_СПИСОК
Проверяет, какие ссылки из ОЖИДАЕМОГО_СПИСКА есть среди внешних ссылок сайта,
перечисленных в СПИСКЕ_САЙТА.

Оба списка - простой текст, одна ссылка в строке. Каждая строка сводится к
своему хосту ('http://Shop.Example.org/page' становится 'shop.example.org').
Каждая запись ожидаемого списка, которая встречается внутри какой-либо записи
списка сайта, попадает в White List, все остальные - в Black List, обе с
"http://" впереди. Любой из списков может быть "-", чтобы прочитать его со
стандартного ввода (но не оба), или каналом, например <(sort list.txt).

Параметры:
  -w, --white=ФАЙЛ      сохранить White List (найденные записи) в ФАЙЛ
  -b, --black=ФАЙЛ      сохранить Black List (недостающие записи) в ФАЙЛ;
                          ФАЙЛ "-" пишет список на стандартный вывод, что
                          может делать лишь один результат, как бы он ни был
                          назван ("-", /dev/stdout, /dev/fd/1, /dev/stderr
                          после 2>&1); никакие два результата не могут
                          называть один файл или поток, и ни один - файл
                          СПИСКА_САЙТА или ОЖИДАЕМОГО_СПИСКА
  -r, --report=ФАЙЛ     сохранить отчёт в ФАЙЛ ("-": стандартный вывод, если
                          ни один список не идёт туда): по строке на каждую
                          ожидаемую запись, в порядке ОЖИДАЕМОГО_СПИСКА, с
                          её списком, первой строкой сайта, которая её
                          содержит, и числом таких строк, признаком того,
                          что она встречается лишь внутри более длинного
                          имени, а для недостающей - подсказкой (space, cut,
                          www, idn, same-site) со строкой сайта, на которую
                          та указывает
      --report-format=ФОРМАТ
                        вид отчёта: csv (по умолчанию; UTF-8 с меткой
                          порядка байтов, концы строк CR LF; текст, который
                          начинается с = + - @, табуляции или CR, как
                          формула, получает апостроф впереди) или jsonl
                          (один объект JSON в строке)
      --csv-separator=СИМВОЛ
                        разделять поля отчёта CSV СИМВОЛОМ, одним символом
                          ASCII (по умолчанию ','; ';' для электронной
                          таблицы, которая делит по точкам с запятой)
  -e, --encoding=ИМЯ    кодировка файлов списков без метки порядка байтов и
                          сохраняемых списков: windows-1251, KOI8-R, UTF-8,
                          ... (по умолчанию: TESSARIN_ENCODING, иначе
                          кодировка локали, UTF-8 в локали C; при UTF-8
                          список, который целиком не является UTF-8,
                          читается в кодовой странице Windows языка локали
                          или, для кириллицы, в KOI8-R или IBM866, где они
                          дают строчные буквы, а немногие байты не UTF-8 в
                          списке UTF-8 - как U+FFFD; в Windows - кодовая
                          страница ANSI, а список, который по тому же
                          правилу является UTF-8, читается как UTF-8; об
                          этом говорит строка в стандартном потоке ошибок)
  -j, --threads=N       декодировать, нормализовать, искать и сохранять
                          не более чем в N потоках, по одному на долю
                          работы, которая его окупает: небольшие списки -
                          в одном (по умолчанию: по одному на ядро; 1 - в
                          одном); результаты одни и те же при любом N
      --site-links=ФАЙЛ таблица ссылок, которую tessarin-collect --links
                          сохранил вместе со СПИСКОМ_САЙТА (CSV или JSON
                          Lines): отчёт получает site_page, site_rel,
                          site_anchor (первой ссылки в строке сайта белой
                          записи) и site_nofollow_only (yes, если все
                          строки сайта с записью видены лишь с nofollow)
      --crawl=URL       собрать список сайта с сайта URL, как
                          tessarin-collect (ход на терминале; Ctrl+C или
                          SIGTERM останавливают: код 130 или 143, с
                          --partial после проверки найденного), со
                          столбцами site_* в отчёте;
                          действуют параметры tessarin-collect:
                          --subdomains, --max-pages, --max-links, --depth,
                          --ignore-robots, --no-sitemaps, --jobs (без -j),
                          --host-jobs, --delay, --timeout, --insecure,
                          --ca-file, --user-agent, --partial
      --save-site=ФАЙЛ  с --crawl: сохранить список сайта в ФАЙЛ, как
                          tessarin-collect -o ("-": стандартный вывод)
  -q, --quiet           не выводить ни числа ссылок, ни индикатор хода
  -h, --help            показать эту справку и выйти
      --version         показать версию и выйти

Окружение:
  TESSARIN_ENCODING     кодировка, как её называет --encoding; --encoding
                          главнее
  LC_ALL, LC_MESSAGES, LANG
                        первая заданная из них называет локаль: русская
                          (ru_RU.UTF-8, ...) делает сообщения русскими,
                          любая другая - английскими (в Windows: язык
                          интерфейса пользователя)

Файлы результатов проверяются до чтения списков (тогда же отвергается имя,
слишком длинное для файловой системы), как и закрытый стандартный вывод.
Результаты для стандартного вывода и других потоков пишутся первыми; файлы
результатов заменяются, лишь когда те записаны и все новые файлы готовы. При
ошибке ни один файл результатов не меняется. /dev/stdout, /dev/fd/N и другие
пути, называющие открытый дескриптор, пишутся через него, как при
перенаправлении в оболочке. Список, который кодировка не может представить
точно, сохраняется в UTF-8 с меткой порядка байтов; в UTF-16 (UTF-16LE,
UTF-16BE) - с его меткой порядка байтов. Читаются лишь первые 4096 символов
(единиц кода UTF-16) строки; остаток более длинной строки не участвует. Без
--quiet числа "Ссылок (White List) N" и "Ссылок (Black List) M" выводятся в
стандартный поток ошибок, а на терминале во время долгой работы - индикатор
хода.

Код возврата:
  0  все ожидаемые записи найдены (Black List пуст)
  1  некоторых ожидаемых записей нет (Black List не пуст)
  2  ошибка: неверная командная строка, нечитаемый список, незаписываемый
     результат, неизвестная кодировка или не загружен начальный URL --crawl
  130  --crawl остановлен Ctrl+C (SIGINT): с --partial результаты
       найденного сохранены, без него ничего
  143  --crawl остановлен SIGTERM, так же
)"},
    {Message::kInvalidReportFormat,
     "invalid argument '{1}' for '--report-format' (valid: 'csv', 'jsonl')",
     "неверное значение '{1}' для '--report-format' (допустимы: 'csv', 'jsonl')"},
    {Message::kInvalidCsvSeparator,
     "invalid argument '{1}' for '--csv-separator' (valid: one ASCII character other than a "
     "quote, an apostrophe, CR and LF)",
     "неверное значение '{1}' для '--csv-separator' (допустим один символ ASCII, кроме "
     "кавычки, апострофа, CR и LF)"},
    {Message::kInvalidThreads, "invalid number of threads '{1}' (valid: 1 to {2})",
     "неверное число потоков '{1}' (допустимо от 1 до {2})"},
    {Message::kOneOnOutput, "only one of {1} may write to standard output",
     "на стандартный вывод может писать лишь один из {1}"},
    {Message::kOptionsAnd, "{1} and {2}", "{1} и {2}"},
    {Message::kSameResultFile, "{1} and {2} name the same file {3}",
     "{1} и {2} называют один и тот же файл {3}"},
    {Message::kResultIsSiteList, "{1} and the site list name the same file {2}",
     "{1} и список сайта называют один и тот же файл {2}"},
    {Message::kResultIsExpectedList, "{1} and the expected list name the same file {2}",
     "{1} и ожидаемый список называют один и тот же файл {2}"},
    {Message::kResultIsLinksTable, "{1} and --site-links name the same file {2}",
     "{1} и --site-links называют один и тот же файл {2}"},
    {Message::kFallbackReading, "{1} is not UTF-8; read as {2}",
     "{1} - не UTF-8; прочитан как {2}"},
    {Message::kUtf8Reading, "{1} is UTF-8; read as UTF-8, not as {2}",
     "{1} - UTF-8; прочитан как UTF-8, не как {2}"},
    {Message::kOneMalformedByte, "{1}: 1 byte is not UTF-8; read as U+FFFD",
     "{1}: 1 байт не UTF-8; прочитан как U+FFFD"},
    {Message::kMalformedBytes, "{1}: {2} bytes are not UTF-8; read as U+FFFD",
     "{1}: байтов не UTF-8: {2}; прочитаны как U+FFFD"},
    {Message::kWhiteCount, "White List: {1}", "Ссылок (White List) {1}"},
    {Message::kBlackCount, "Black List: {1}", "Ссылок (Black List) {1}"},
    {Message::kCollectHelp,
     R"(Usage: tessarin-collect [OPTIONS] URL...
Crawls the site of URL and writes its site list: each distinct external link
found on its pages (an <a> or <area>, or an SVG <a>, leading to another
host), one a line, in the order first found, as UTF-8 with its byte-order
mark and CR LF line ends. Hosts are written as a browser's address bar shows
them (Cyrillic and other scripts in their own letters where that is safe),
and no URL that is shown or saved holds a password. Each URL is an absolute
http or https URL, its host in Unicode or in punycode; any other is refused
at once, saying why.

The site is the host of each URL, with and without "www.", over http and
https. Pages are taken breadth first; robots.txt (for the agent Tessarin) is
obeyed and the site's sitemaps add pages: at most 1000 sitemap files are
read, one at a time, and none once they have named --max-pages pages.

Options:
  -o, --output=FILE     save the site list to FILE (default and "-": standard
                          output)
      --subdomains      take every subdomain of the site's domain as the site
      --max-pages=N     take at most N pages (default 10000; a page that
                          robots.txt forbids counts, robots.txt and sitemaps
                          do not)
      --max-links=N     keep at most N distinct links (default 1000000): the
                          crawl ends on the page that reaches them
      --depth=D         follow links at most D steps from URL (default: any)
      --ignore-robots   neither fetch nor obey robots.txt
      --no-sitemaps     do not read the site's sitemaps
  -j, --jobs=N          at most N requests at once (default 8)
      --host-jobs=N     at most N of them to one host (default 4; without
                          --jobs, N at once in all when N is above 8)
      --delay=MS        wait MS milliseconds between requests to one host
      --timeout=S       give up on an answer after S seconds (default 30)
      --insecure        do not check certificates (a warning is shown)
      --ca-file=FILE    trust the certificate authorities of FILE (PEM)
                          instead of the system's (on Linux, without it:
                          those of CURL_CA_BUNDLE, else of SSL_CERT_FILE and
                          SSL_CERT_DIR, if set)
      --user-agent=TEXT send TEXT as User-Agent (default Tessarin/VERSION)
      --links=FILE      save every occurrence of a link to FILE: page, link,
                          site_line, rel, anchor, nofollow
      --links-format=FORMAT
                        csv or jsonl (default: jsonl for FILE ending in
                          .jsonl or .json, csv otherwise; CSV as the report
                          of tessarin-check writes it)
      --pages=FILE      save a row for each request to FILE, and for each
                          page that robots.txt forbids: url, status,
                          content_type, bytes, ms, depth, error, kind (page,
                          robots or sitemap)
      --partial         when stopped (Ctrl+C, SIGTERM), still save what was
                          found
  -q, --quiet           show neither progress nor the summary
  -h, --help            display this help and exit
      --version         output version information and exit

The results are checked before the crawl (a result that cannot be written
fails then; only one may go to standard output, however it is named: "-",
/dev/stdout, /dev/fd/1, ...; no two may name the same file), and saved only
when the crawl ends: each file through a temporary file beside it, "-"
first; on an error none is written. A crawl that is stopped says how far it
came: "the crawl was stopped: N pages of M taken".

Exit status:
  0    the crawl ended (pages that failed are counted in the summary)
  2    wrong command line, a result that cannot be written, or no start URL
       could be fetched
  130  stopped by Ctrl+C (SIGINT): with --partial what was found is saved,
       without it nothing is
  143  stopped by SIGTERM, the same
)",
     R"(Использование: tessarin-collect [ПАРАМЕТРЫ] URL...
Обходит сайт URL и записывает его список сайта: каждую отличную внешнюю
ссылку его страниц (<a> или <area>, или <a> в SVG, ведущие на другой узел),
по одной в строке, в порядке первой встречи, в UTF-8 с меткой порядка байтов
и концами строк CR LF. Узлы записываются так, как их показывает адресная
строка браузера (кириллица и другие письменности своими буквами, где это
безопасно), и ни один показанный или сохранённый адрес не содержит пароля.
Каждый URL - абсолютный URL http или https, узел в Юникоде или в punycode;
любой другой отвергается сразу, с причиной.

Сайт - это узел каждого URL, с "www." и без, по http и https. Страницы
берутся в ширину; robots.txt (для агента Tessarin) соблюдается, карты сайта
добавляют страницы: читается не более 1000 файлов карт, по одному, и ни
одного, когда они уже назвали --max-pages страниц.

Параметры:
  -o, --output=ФАЙЛ     сохранить список сайта в ФАЙЛ (по умолчанию и "-":
                          стандартный вывод)
      --subdomains      считать сайтом все поддомены домена сайта
      --max-pages=N     взять не более N страниц (по умолчанию 10000;
                          страница, запрещённая в robots.txt, считается,
                          robots.txt и карты сайта - нет)
      --max-links=N     хранить не более N различных ссылок (по умолчанию
                          1000000): обход кончается на странице, где их
                          набралось столько
      --depth=D         идти по ссылкам не дальше D шагов от URL (по
                          умолчанию без предела)
      --ignore-robots   не загружать и не соблюдать robots.txt
      --no-sitemaps     не читать карты сайта
  -j, --jobs=N          не более N запросов сразу (по умолчанию 8)
      --host-jobs=N     из них не более N к одному узлу (по умолчанию 4; без
                          --jobs N сразу всего, если N больше 8)
      --delay=МС        ждать МС миллисекунд между запросами к одному узлу
      --timeout=С       бросать ответ через С секунд (по умолчанию 30)
      --insecure        не проверять сертификаты (с предупреждением)
      --ca-file=ФАЙЛ    доверять центрам сертификации из ФАЙЛА (PEM) вместо
                          системных (в Linux без него - тем, что в
                          CURL_CA_BUNDLE, иначе в SSL_CERT_FILE и
                          SSL_CERT_DIR, если заданы)
      --user-agent=ТЕКСТ
                        посылать ТЕКСТ как User-Agent (по умолчанию
                          Tessarin/ВЕРСИЯ)
      --links=ФАЙЛ      сохранить каждое вхождение ссылки в ФАЙЛ: page,
                          link, site_line, rel, anchor, nofollow
      --links-format=ФОРМАТ
                        csv или jsonl (по умолчанию jsonl для ФАЙЛА на
                          .jsonl или .json, иначе csv; CSV как в отчёте
                          tessarin-check)
      --pages=ФАЙЛ      сохранить строку о каждом запросе и о каждой
                          странице, запрещённой в robots.txt, в ФАЙЛ: url,
                          status, content_type, bytes, ms, depth, error, kind
                          (page, robots или sitemap)
      --partial         при остановке (Ctrl+C, SIGTERM) всё же сохранить
                          найденное
  -q, --quiet           не показывать ни хода работы, ни итога
  -h, --help            показать эту справку и выйти
      --version         показать версию и выйти

Результаты проверяются до обхода (тогда же отвергается незаписываемый; лишь
один может идти на стандартный вывод, как бы он ни был назван: "-",
/dev/stdout, /dev/fd/1, ...; никакие два не могут называть один файл), а
сохраняются лишь по окончании обхода: каждый файл через временный файл рядом
с ним, "-" первым; при ошибке не пишется ни один. Остановленный обход
говорит, докуда дошёл: "обход остановлен: страниц N из M взятых".

Код возврата:
  0    обход окончен (неудачные страницы сосчитаны в итоге)
  2    неверная командная строка, незаписываемый результат или ни один
       начальный URL не загружен
  130  остановлен Ctrl+C (SIGINT): с --partial найденное сохранено, без
       него ничего
  143  остановлен SIGTERM, так же
)"},
    {Message::kNoStartUrl, "missing URL", "не указан URL"},
    {Message::kInvalidCount, "invalid argument '{2}' for '{1}' (valid: {3} to {4})",
     "неверное значение '{2}' для '{1}' (допустимо от {3} до {4})"},
    {Message::kInvalidLinksFormat,
     "invalid argument '{1}' for '--links-format' (valid: 'csv', 'jsonl')",
     "неверное значение '{1}' для '--links-format' (допустимы: 'csv', 'jsonl')"},
    {Message::kInsecureWarning, "warning: certificates are not checked (--insecure)",
     "предупреждение: сертификаты не проверяются (--insecure)"},
    {Message::kStartNotFetched, "cannot fetch {1}: {2}", "не удаётся загрузить {1}: {2}"},
    {Message::kHttpStatus, "HTTP status {1}", "код HTTP {1}"},
    {Message::kCrawlSummary,
     "pages: {1}, links: {2}, pages failed: {3}, robots.txt and sitemaps failed: {4}",
     "страниц: {1}, ссылок: {2}, неудачных страниц: {3}, неудачных robots.txt и карт "
     "сайта: {4}"},
    {Message::kCrawlStopped, "the crawl was stopped: {1} pages of {2} taken",
     "обход остановлен: страниц {1} из {2} взятых"},
    {Message::kPageLimitNotice,
     "the limit of {1} pages (--max-pages) was reached: the site has more",
     "достигнут предел в {1} страниц (--max-pages): на сайте их больше"},
    {Message::kLinkLimitNotice,
     "the limit of {1} distinct links (--max-links) was reached on {2}: the crawl ended there",
     "достигнут предел в {1} различных ссылок (--max-links) на {2}: обход закончен там"},
    {Message::kCrawlProgress, "pages {1} done, {2} queued; links {3}; errors {4}; {5} pages/s",
     "страниц {1} готово, {2} в очереди; ссылок {3}; ошибок {4}; {5} стр./с"},
    // check: tessarin-check --crawl, --save-site, --site-links.
    {Message::kSaveSiteWithoutCrawl, "--save-site needs --crawl", "--save-site требует --crawl"},
    {Message::kCrawlWithSiteLinks, "--site-links cannot go with --crawl",
     "--site-links нельзя сочетать с --crawl"},
    {Message::kLinksTableFile, "{1}: {2}", "{1}: {2}"},
    {Message::kLinksTableLine, "line {1}: {2}", "строка {1}: {2}"},
    {Message::kLinksTableNoColumn, "no {1} column", "нет столбца {1}"},
    {Message::kLinksTableOpenQuote, "a quoted field is not closed", "поле в кавычках не закрыто"},
    {Message::kLinksTableFields, "{1} fields where the header has {2}",
     "полей {1}, а в заголовке {2}"},
    {Message::kLinksTableNotJson, "not a JSON object of strings, numbers, true, false and null",
     "не объект JSON из строк, чисел, true, false и null"},
    {Message::kLinksTableBadValue, "wrong value in the {1} column",
     "неверное значение в столбце {1}"},
    {Message::kLinksTableLineBeyond,
     "site_line {1} is beyond the {2} lines of the site list: the table was not collected with "
     "this site list",
     "site_line {1} за пределами {2} строк списка сайта: таблица собрана не с этим списком"},
    {Message::kLinksTableOtherLink,
     "the link is not line {1} of the site list: the table was not collected with this site list",
     "ссылка не совпадает со строкой {1} списка сайта: таблица собрана не с этим списком"},
    {Message::kFetchNoConnection, "no connection to the server", "нет соединения с сервером"},
    {Message::kFetchNoSuchHost, "no server of that name", "сервер с таким именем не найден"},
    {Message::kFetchTimeout, "time-out: the server did not answer in time",
     "время ожидания истекло: сервер не ответил вовремя"},
    {Message::kFetchCertificate, "the server's certificate is not trusted, or TLS failed",
     "сертификат сервера не признан, или соединение TLS не удалось"},
    {Message::kFetchHeadersTooLarge, "the answer's headers are too large",
     "заголовки ответа слишком велики"},
    {Message::kFetchBadAnswer, "the server's answer is not valid HTTP",
     "ответ сервера не соответствует HTTP"},
    {Message::kFetchFailed, "the request failed", "запрос не удался"},
    {Message::kWithDetail, "{1} ({2})", "{1} ({2})"},
    {Message::kBodyCut, "the body was cut after {1} bytes", "тело ответа обрезано после {1} байт"},
    {Message::kNotCrawlableUrl, "not an http or https URL", "не адрес http или https"},
    {Message::kRobotsForbids, "robots.txt forbids", "запрещено в robots.txt"},
    {Message::kRobotsNotFetched, "robots.txt could not be fetched: {1}",
     "не удалось загрузить robots.txt: {1}"},
    {Message::kRobotsStatus, "robots.txt answered HTTP {1}", "robots.txt ответил кодом HTTP {1}"},
    {Message::kRedirectNotHttp, "redirect to a URL that is not http or https: {1}",
     "перенаправление на адрес не http и не https: {1}"},
    {Message::kRedirectOffSite, "redirect off the site: {1}",
     "перенаправление за пределы сайта: {1}"},
    {Message::kRedirectLoop, "redirect loop", "перенаправления по кругу"},
    {Message::kTooManyRedirects, "too many redirects", "слишком много перенаправлений"},
    {Message::kRedirectWithoutLocation, "redirect without a Location",
     "перенаправление без заголовка Location"},
    {Message::kSitemapNotInflated, "the gzipped sitemap could not be inflated: {1}",
     "не удалось распаковать сжатую карту сайта: {1}"},
    {Message::kSitemapCut, "the gzipped sitemap was cut after {1} bytes inflated",
     "сжатая карта сайта обрезана после {1} распакованных байт"},
    {Message::kLinkLimitReached, "the limit of {1} distinct links was reached here",
     "здесь достигнут предел в {1} различных ссылок"},
    {Message::kHintCheckAddress, "Check the address and the network connection.",
     "Проверьте адрес и подключение к сети."},
    {Message::kHintCheckPage, "Check the address.", "Проверьте адрес."},
    {Message::kHintTryLater, "Try again later.", "Попробуйте позже."},
    {Message::kHintCertificate,
     "Check the address; the site's certificate may come from an authority that is not trusted "
     "here.",
     "Проверьте адрес; сертификат сайта, возможно, выдан центром, которому здесь не доверяют."},
    // The reasons files fail for.
    {Message::kReasonNotPermitted, "Operation not permitted", "Операция не позволена"},
    {Message::kReasonNoSuchFile, "No such file or directory", "Нет такого файла или каталога"},
    {Message::kReasonInterrupted, "Interrupted system call", "Системный вызов прерван"},
    {Message::kReasonInputOutput, "Input/output error", "Ошибка ввода-вывода"},
    {Message::kReasonNoSuchDeviceOrAddress, "No such device or address",
     "Нет такого устройства или адреса"},
    {Message::kReasonBadDescriptor, "Bad file descriptor", "Неверный дескриптор файла"},
    {Message::kReasonTryAgain, "Resource temporarily unavailable", "Ресурс временно недоступен"},
    {Message::kReasonOutOfMemory, "Cannot allocate memory", "Не удаётся выделить память"},
    {Message::kReasonPermissionDenied, "Permission denied", "Отказано в доступе"},
    {Message::kReasonBusy, "Device or resource busy", "Устройство или ресурс занято"},
    {Message::kReasonFileExists, "File exists", "Файл уже существует"},
    {Message::kReasonCrossDevice, "Invalid cross-device link",
     "Недопустимая ссылка между устройствами"},
    {Message::kReasonNoSuchDevice, "No such device", "Нет такого устройства"},
    {Message::kReasonNotFolder, "Not a directory", "Это не каталог"},
    {Message::kReasonIsFolder, "Is a directory", "Это каталог"},
    {Message::kReasonInvalidArgument, "Invalid argument", "Недопустимый аргумент"},
    {Message::kReasonTooManyOpenInSystem, "Too many open files in system",
     "Слишком много открытых файлов в системе"},
    {Message::kReasonTooManyOpen, "Too many open files", "Слишком много открытых файлов"},
    {Message::kReasonTextFileBusy, "Text file busy", "Исполняемый файл занят"},
    {Message::kReasonFileTooLarge, "File too large", "Файл слишком велик"},
    {Message::kReasonNoSpace, "No space left on device", "На устройстве не осталось места"},
    {Message::kReasonIllegalSeek, "Illegal seek", "Недопустимое перемещение в файле"},
    {Message::kReasonReadOnly, "Read-only file system", "Файловая система только для чтения"},
    {Message::kReasonTooManyLinks, "Too many links", "Слишком много ссылок"},
    {Message::kReasonBrokenPipe, "Broken pipe", "Канал разорван"},
    {Message::kReasonNameTooLong, "File name too long", "Слишком длинное имя файла"},
    {Message::kReasonFolderNotEmpty, "Directory not empty", "Каталог не пуст"},
    {Message::kReasonSymlinkLoop, "Too many levels of symbolic links",
     "Слишком много уровней символических ссылок"},
    {Message::kReasonValueTooLarge, "Value too large for defined data type",
     "Значение слишком велико для своего типа данных"},
    {Message::kReasonNotSupported, "Operation not supported", "Операция не поддерживается"},
    {Message::kReasonStaleHandle, "Stale file handle", "Устаревший дескриптор файла"},
    {Message::kReasonQuotaExceeded, "Disk quota exceeded", "Превышена дисковая квота"},
};

// Walks the table and compares every row's message with the row's own index. It is constexpr so
// that the static_assert below can run it in the compiler; a table in the wrong order then stops
// the build instead of showing wrong messages at run time.
constexpr bool InMessageOrder() {
  // std::size takes the row count from the initializer itself, so there is no separate number to
  // update when a row is added or removed.
  for (std::size_t i = 0; i < std::size(kTexts); ++i) {
    // The same cast that Text uses for its lookup, so what is compared here is exactly what is
    // indexed there. If the rows at 3 and 4 were exchanged, i = 3 would meet the value 4 and the
    // check would fail. A row repeated directly after itself fails too: the second copy at i = 5
    // still has the value 4.
    if (static_cast<std::size_t>(kTexts[i].message) != i) return false;
  }
  // Reached when no row disagreed with its index, which also means that no message occurs twice:
  // two rows with the same value can't both equal their different positions.
  return true;
}
// Text depends on this order, as it indexes the table without searching or comparing. A new
// enumerator therefore needs its row at the matching place, not merely somewhere in the table;
// inserting one in the middle of the enum moves the value of all that follow it, and their rows
// have to move along.
static_assert(InMessageOrder(), "kTexts must list every Message once, in order");

// Russian, the window's, unless the program says otherwise at its start.
std::atomic<Language> process_language{Language::kRussian};

// FillMarkers over either string type.
template <class Char>
std::basic_string<Char> Filled(std::basic_string_view<Char> pattern,
                               std::initializer_list<std::basic_string_view<Char>> arguments) {
  // Built apart from the pattern in a single pass from left to right. Text that came from an
  // argument is never looked at again, so a file name or URL that happens to contain a marker
  // stays as it is: "{1} and {2}" filled with "{2}" and "--black" gives "{2} and --black", where
  // replacing one marker after the other would have put "--black" in twice.
  std::basic_string<Char> text;
  // A starting capacity, not a limit. A pattern without markers, such as a help text, comes out at
  // exactly this length and needs no second allocation; long arguments make the string grow as
  // usual.
  text.reserve(pattern.size());
  // `at` is always the first unit not yet handled. With "HTTP status {1}" and the argument "404",
  // positions 0 to 11 are copied one by one, the marker is recognised at 12, and the loop ends at
  // 15 with "HTTP status 404". An empty pattern gives an empty text.
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    // Yields the marker's number, or 0 when no marker starts here. The length test comes first
    // because the others read one and two units ahead; it is written as an addition since size() -
    // 2 would wrap around for patterns shorter than two units. For "{1}" it holds at 0 (2 < 3),
    // for a cut "{1" it doesn't (2 < 2). A marker has exactly one digit from 1 to 9, so "{0}" and
    // "{10}" are plain text, and a message can take at most nine arguments.
    const std::size_t number = at + 2 < pattern.size() && pattern[at] == Char{'{'} &&
                                       pattern[at + 2] == Char{'}'} &&
                                       pattern[at + 1] >= Char{'1'} && pattern[at + 1] <= Char{'9'}
                                   ? static_cast<std::size_t>(pattern[at + 1] - Char{'0'})
                                   : 0;
    // A marker beyond the arguments given is not an error: it fails this test and is copied out
    // literally, so a forgotten argument shows up as "{2}" in the message. The reverse is silent,
    // since an argument that no marker names is just left out. A marker that occurs twice is
    // filled twice.
    if (number != 0 && number <= arguments.size()) {
      // Markers count from 1 and the list from 0. An initializer_list has no subscript operator,
      // hence the step from begin(); the test above keeps it inside the list. The append copies
      // the characters, so the result doesn't depend on the argument's storage afterwards, and an
      // empty argument simply removes the marker.
      text += *(arguments.begin() + (number - 1));
      // Together with the loop's own increment this passes the three units of the marker. In "{1}:
      // {2}" the marker at 0 leaves `at` at 2, and the next round begins with the colon at 3.
      // Without it, the digit and the closing brace would be printed after the argument.
      at += 2;
    } else {
      // Copies one unit only, even when it is a brace, so that the unit after it can still begin a
      // marker: "{{1}}" with the argument "x" becomes "{x}". Going unit by unit doesn't break
      // characters apart, because the bytes of a multi-byte UTF-8 sequence and UTF-16 surrogates
      // never equal a brace or a digit and are passed on in their order.
      text += pattern[at];
    }
  }
  return text;
}

}  // namespace

// Relaxed order is enough because the language is a value on its own: no other data is made ready
// by setting it. The atomic makes the read free of a data race from any thread, but two calls in a
// row may differ if another thread sets the language between them. Code that builds several lines
// to be shown together should read it once and pass it on, using the Text overload that takes a
// language.
Language CurrentLanguage() { return process_language.load(std::memory_order_relaxed); }

// Changes the language for the whole process, not for one thread or window. It affects texts built
// from now on; strings already returned keep their wording, so anything on display has to be built
// again to follow the change.
void SetLanguage(Language language) {
  // A relaxed store publishes nothing but itself. Threads started after this call see the new
  // value, since starting a thread orders what came before it; a thread already running may still
  // read the old one for a moment.
  process_language.store(language, std::memory_order_relaxed);
}

// Looks at the language part of a POSIX locale name and ignores the territory, character set and
// modifier after it. "ru", "ru_RU.UTF-8" and "ru.KOI8-R" are Russian; "C", "en_US.UTF-8" and an
// empty name are not. The comparison is exact in its case and separators, so "RU" and "ru-RU" are
// refused. It neither reads the environment nor sets the language: that is left to the caller.
bool IsRussianLocale(std::string_view name) {
  // The character after "ru" must end the language code, or else "rue_UA", a different language,
  // would pass as Russian. The order of the tests matters: starts_with ensures at least two
  // characters, and the size test settles the name of exactly two, so name[2] is read only where a
  // third character exists.
  return name.starts_with("ru") &&
         (name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@');
}

// For callers content with the process's language. The arguments are views and need to stay valid
// only during the call, so temporaries made in the braces of the call are fine; the string
// returned holds copies.
std::string Text(Message message, std::initializer_list<std::string_view> arguments) {
  // The language is read once, here, and handed on as a value. A change by another thread in the
  // middle of the call can't mix two languages in one text.
  return Text(CurrentLanguage(), message, arguments);
}

// The overload that doesn't touch the shared language, so its result depends on its arguments
// alone. It is the one to use where a text must keep a fixed language, or match another text built
// for the same output.
std::string Text(Language language, Message message,
                 std::initializer_list<std::string_view> arguments) {
  // A direct index, valid because of the order asserted above; nothing is checked here at run
  // time. The message therefore has to be one of the enumerators with a row, not a number cast to
  // Message. The reference avoids copying the row, and it can't dangle, as the table is static.
  const Entry& entry = kTexts[static_cast<std::size_t>(message)];
  // Any language other than kRussian gets the English wording, so English is also what an added
  // Language value would show until this choice is extended. Arguments go in untranslated: where a
  // message wraps another, as "{1}: {2}" does with a reason, the caller must have built the inner
  // text in the same language.
  return FillMarkers(language == Language::kRussian ? entry.russian : entry.english, arguments);
}

// The pattern may come from anywhere, not only from the table, and the same marker rules apply to
// it. Markers are ASCII, so both pattern and arguments can hold UTF-8 without any decoding;
// nothing here checks that they are well formed.
std::string FillMarkers(std::string_view pattern,
                        std::initializer_list<std::string_view> arguments) {
  // Both parameters are already views of char, which lets the template deduce its character type.
  // Calling the template directly with a std::string or a literal would fail to deduce it, since
  // deduction makes no conversions; these two plain overloads exist to allow them.
  return Filled(pattern, arguments);
}

// The same for text that is already UTF-16, which saves converting it to UTF-8 and back. Pattern
// and arguments must both be UTF-16; the two encodings can't be mixed in one call, so a number to
// be filled in comes from DecimalText rather than std::to_string.
std::u16string FillMarkers(std::u16string_view pattern,
                           std::initializer_list<std::u16string_view> arguments) {
  // The marker tests work unchanged here, because braces and digits have the same values as
  // char16_t as they have as char.
  return Filled(pattern, arguments);
}

// Takes UTF-8 arguments although it returns UTF-16, unlike the UTF-16 FillMarkers. The wording
// follows the process's language, as there is no parameter to name another.
std::u16string Utf16Text(Message message, std::initializer_list<std::string_view> arguments) {
  // Not a recursion: a std::string selects the overload below, which takes a view. The filling
  // happens first, in UTF-8, so that table text and arguments are decoded together in one step.
  // The temporary string lives until the end of the full expression, which keeps the view into it
  // valid throughout the decoding.
  return Utf16Text(Text(message, arguments));
}

// Decodes UTF-8 text that is already finished. Markers are not looked for, so a "{1}" in the text
// passes through as it is. Use this instead of widening the bytes one by one, which would turn
// each Cyrillic letter into two wrong characters.
std::u16string Utf16Text(std::string_view text) {
  // The decoded units sit in a buffer local to this function, so a view or pointer into it must
  // not be returned.
  const TextBuffer decoded = internal::DecodeUtf8(text, nullptr);
  // Copies the units into a string that outlives the buffer. Passing both ends of the range keeps
  // a NUL inside the text, where a constructor taking just a pointer would stop at it.
  return std::u16string(decoded.begin(), decoded.end());
}

// Writes a number in plain decimal for use in UTF-16 text, for instance as an argument of the
// UTF-16 FillMarkers. There is no grouping of thousands and no padding: 1234567 becomes "1234567"
// and 0 becomes "0".
std::u16string DecimalText(long long number) {
  // std::to_string covers the whole range of long long, including its lowest value, which code
  // that first negates the number would overflow on. An unsigned count above the maximum of long
  // long has to be dealt with by the caller, since it would arrive here as a negative number.
  const std::string digits = std::to_string(number);
  // Widening each char by itself is right here because the text holds nothing but ASCII digits and
  // perhaps a minus sign, whose codes are the same in UTF-16: -1500 gives the five units "-1500".
  // The same line applied to arbitrary UTF-8 would garble it.
  return std::u16string(digits.begin(), digits.end());
}

// Builds the two lines a command prints for a bad command line. For "tessarin-check" and the
// reason "extra operand x" in English they are "tessarin-check: extra operand x" and "Try
// 'tessarin-check --help' for more information." It only builds the text: writing it and choosing
// the exit status are up to the caller.
std::string UsageErrorText(Language language, std::string_view program, std::string_view reason) {
  // Starts from a copy of the program's name and appends to that, so the views passed in are no
  // longer needed once the function returns.
  std::string text(program);
  text += ": ";
  // Appended as it stands, not through FillMarkers, so braces in an option the user typed can't be
  // taken for a marker. The reason has to be complete, in the given language and without a final
  // newline, or an empty line would come before the hint.
  text += reason;
  text += '\n';
  // Passes the language on explicitly; the overload without it would use the process's language
  // and could put a Russian hint under an English reason. The program's name fills the marker
  // inside the quotes, so the hint can be typed as shown if the name is the one the user can run.
  text += Text(language, Message::kTryHelp, {program});
  // kTryHelp, like the other one-line messages, has no newline of its own. With this one the text
  // is complete and can be written out unchanged, without adding a line end.
  text += '\n';
  return text;
}

}  // namespace tessarin
