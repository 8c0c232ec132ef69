#include "tessarin/list_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "list_decoding.h"
#include "temp_folder.h"
#include "text_services.h"
#include "tessarin/errors.h"
#include "test_text.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::U16;
using testing::U8;

const CodePage& Cp1251() {
  static const CodePage code_page("windows-1251");
  return code_page;
}
const CodePage& Utf8() {
  static const CodePage code_page("UTF-8");
  return code_page;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

TEST(DecodeListBytesTest, ChoosesTheEncodingByMarkElseTheCodePage) {
  const CodePage cp932("windows-932");
  const struct {
    const char* name;
    std::string bytes;
    const CodePage* code_page;
    std::string text;  // the list text, UTF-8
  } cases[] = {
      {"plain", "a\r\nb", &Cp1251(), "a\r\nb"},
      {"UTF-8 mark", "\xEF\xBB\xBF" "a\r\nb\r\n", &Cp1251(), "a\r\nb\r\n"},
      {"UTF-16LE", Bytes({0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 'b', 0}), &Utf8(), "a\r\nb"},
      {"UTF-16BE", Bytes({0xFE, 0xFF, 0, 'a', 0, '\n', 0, 'b'}), &Utf8(), "a\r\nb"},
      {"UTF-16LE odd byte", Bytes({0xFF, 0xFE, 'a', 0, 'b'}), &Utf8(), "a"},
      {"UTF-16LE then NULs", Bytes({0xFF, 0xFE, 0, 0, 'a', 0}), &Utf8(), ""},
      {"mark only", Bytes({0xFF, 0xFE}), &Utf8(), ""},
      {"UTF-8 mark only", "\xEF\xBB\xBF", &Utf8(), ""},
      {"UTF-16 without mark", Bytes({'a', 0, 'b', 0}), &Cp1251(), "a"},
      {"Cyrillic UTF-8 with mark", "\xEF\xBB\xBF\xD0\x96", &Cp1251(), "Ж"},
      {"Cyrillic UTF-8 without mark", "\xD0\x96", &Cp1251(), "Р–"},
      {"Cyrillic 1251", "\xC6\xE4", &Cp1251(), "Жд"},
      {"short mark", "\xEF\xBB", &Cp1251(), "п»"},
      {"malformed UTF-8", "a\xC3", &Utf8(), "a\xEF\xBF\xBD"},
      {"malformed after mark", "\xEF\xBB\xBF\xFF" "b", &Cp1251(), "\xEF\xBF\xBD" "b"},
      // A lead byte without its second byte begins no character.
      {"windows-932", "\x82\xA0\x81 a\r\n\x81", &cp932, "あ\xEF\xBF\xBD a\r\n\xEF\xBF\xBD"},
      {"lone CR and LF", "a\n\rb\rc", &Utf8(), "a\r\n\r\nb\r\nc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LinkList list = LinkList::FromFileText(DecodeListBytes(c.bytes, *c.code_page));
    EXPECT_EQ(U8(list.Text()), c.text);
  }
}

// Under a UTF-8 locale whose language reads windows-1251, a list falls back
// to it only where its text is not valid UTF-8, and only without a mark.
TEST(DecodeListBytesTest, FallsBackOnlyForTextThatIsNotUtf8) {
  const CodePage russian = CodePage::FromLocale("ru_RU.UTF-8", "UTF-8");
  const struct {
    const char* name;
    std::string bytes;
    const CodePage* code_page;
    std::string text;      // the list text, UTF-8
    const char* fallback;  // the code page fallen back to, if any
  } cases[] = {
      {"ASCII", "a\r\nb", &russian, "a\r\nb", nullptr},
      {"valid UTF-8", "\xD0\x96\xD0\xB4", &russian, "Жд", nullptr},
      {"windows-1251", "\xC6\xE4", &russian, "Жд", "windows-1251"},
      {"malformed after a long ASCII run", std::string(100, 'a') + "\xC6", &russian,
       std::string(100, 'a') + "Ж", "windows-1251"},
      {"malformed before the first NUL", "\xC6\0\xD0\x96"s, &russian, "Ж", "windows-1251"},
      // What follows the first NUL is no part of the text.
      {"malformed only after the first NUL", "\xD0\x96\0\xC6"s, &russian, "Ж", nullptr},
      {"U+FFFD itself, malformed after a NUL", "\xEF\xBF\xBD\0\xC6"s, &russian,
       "\xEF\xBF\xBD", nullptr},
      {"UTF-8 mark", "\xEF\xBB\xBF\xC6", &russian, "\xEF\xBF\xBD", nullptr},
      {"UTF-16 mark", Bytes({0xFF, 0xFE, 0x16, 0x04}), &russian, "Ж", nullptr},
      {"UTF-8 named", "\xC6\xE4", &Utf8(), "\xEF\xBF\xBD\xEF\xBF\xBD", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListReading reading{Utf8(), 7};  // to be reset where nothing fell back
    const LinkList list = LinkList::FromFileText(DecodeListBytes(c.bytes, *c.code_page, &reading));
    EXPECT_EQ(U8(list.Text()), c.text);
    EXPECT_EQ(reading.fallback ? reading.fallback->label() : "", c.fallback ? c.fallback : "");
    // Decoded and split into lines in one pass, as a list file is loaded.
    ListReading list_reading{Utf8(), 7};
    EXPECT_EQ(U8(DecodeList(c.bytes, *c.code_page, &list_reading, 2).Text()), c.text);
    EXPECT_EQ(list_reading.fallback ? list_reading.fallback->label() : "",
              c.fallback ? c.fallback : "");
    EXPECT_EQ(list_reading.malformed_bytes, reading.malformed_bytes);
  }
}

// Repeats `line` `count` times.
std::string Lines(const std::string& line, int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += line;
  return lines;
}

// A list that is UTF-8 but for a little damage stays UTF-8, its damaged
// bytes read as U+FFFD; a list whose bytes are not UTF-8 as a whole (made in
// a code page) falls back; a list that mixes both goes with the greater part
// of its characters beyond ASCII.
TEST(DecodeListBytesTest, FallsBackOnlyForAListThatIsNotUtf8AsAWhole) {
  const std::string cyrillic = "http://пример.рф/страница\r\nhttp://новости.рф/статья\r\n";
  const std::string line_1251 = testing::Encoded("http://магазин.рф/каталог\r\n", "windows-1251");
  const std::string japanese = "http://例え.jp/ページ\r\nhttp://ニュース.jp/記事\r\n";
  const struct {
    const char* name;
    const char* locale;
    std::string bytes;
    const char* fallback;  // nullptr: read as UTF-8
    std::size_t malformed_bytes = 0;
  } cases[] = {
      {"windows-1251", "ru_RU.UTF-8", testing::Encoded(cyrillic, "windows-1251"), "windows-1251"},
      {"KOI8-R", "ru_RU.UTF-8", testing::Encoded(cyrillic, "KOI8-R"), "KOI8-R"},
      {"IBM866", "ru_RU.UTF-8", testing::Encoded(cyrillic, "IBM866"), "IBM866"},
      {"windows-1252", "en_US.UTF-8",
       testing::Encoded("http://müller-straße.example/über-uns\r\nhttp://café.example\r\n", "windows-1252"),
       "windows-1252"},
      {"Shift_JIS", "ja_JP.UTF-8", testing::Encoded(japanese, "Shift_JIS"), "windows-932"},
      {"Shift_JIS, no language", "C", testing::Encoded(japanese, "Shift_JIS"),
       testing::kOnWindows ? "windows-1252" : "windows-932"},
      {"cut in a two-byte character", "ru_RU.UTF-8", cyrillic + "http://ф\xD1", nullptr, 1},
      {"cut in a three-byte character", "C", japanese + "http://\xE4\xBE", nullptr, 2},
      {"stray 0xFF", "ru_RU.UTF-8", cyrillic + "\xFF" + cyrillic, nullptr, 1},
      {"lone 0x80", "C", "http://\x80" + cyrillic, nullptr, 1},
      {"a few damaged lines", "ru_RU.UTF-8", Lines(cyrillic, 5) + line_1251 + line_1251, nullptr,
       32},
      {"more damaged lines than good", "ru_RU.UTF-8", cyrillic + Lines(line_1251, 3),
       "windows-1251"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListReading reading;
    const CodePage code_page = CodePage::FromLocale(c.locale, "UTF-8");
    const TextBuffer text = DecodeListBytes(c.bytes, code_page, &reading);
    const CodePage expected_page(c.fallback ? c.fallback : "UTF-8");
    EXPECT_EQ(reading.fallback ? reading.fallback->label() : "", c.fallback ? c.fallback : "");
    EXPECT_EQ(reading.malformed_bytes, c.malformed_bytes);
    EXPECT_EQ(U8(text), U8(DecodeListBytes(c.bytes, expected_page)));
    ListReading list_reading;
    const LinkList list = DecodeList(c.bytes, code_page, &list_reading, 3);
    EXPECT_EQ(list_reading.fallback ? list_reading.fallback->label() : "",
              c.fallback ? c.fallback : "");
    EXPECT_EQ(list_reading.malformed_bytes, c.malformed_bytes);
    EXPECT_EQ(list.Text(), LinkList::FromFileText(text).Text());
  }
}

// Windows' ANSI code page reads a list without a mark as UTF-8 by the same
// rule, and in itself (no sibling) where it is not UTF-8: a Cyrillic list
// saved by today's Notepad is no longer garbled, one saved in windows-1251
// reads as before. What the user is told names a list read as UTF-8 instead
// of the code page, but not one of ASCII alone, which reads the same in both.
TEST(DecodeListBytesTest, TheAnsiCodePageReadsAListThatIsUtf8AsUtf8) {
  const CodePage ansi = CodePage::Ansi("windows-1251");
  const std::string cyrillic = "http://пример.рф/страница\r\nhttp://новости.рф/статья\r\n";
  const std::string in_1251 = testing::Encoded(cyrillic, "windows-1251");
  const std::string in_koi8 = testing::Encoded(cyrillic, "KOI8-R");
  const struct {
    const char* name;
    std::string bytes;
    const char* read_as;  // the code page that reads the same text
    bool utf8_noted;
    std::size_t malformed_bytes = 0;
  } cases[] = {
      {"UTF-8 Cyrillic", cyrillic, "UTF-8", true},
      {"windows-1251 Cyrillic", in_1251, "windows-1251", false},
      {"KOI8-R Cyrillic: no sibling", in_koi8, "windows-1251", false},
      {"UTF-8 with a stray byte", cyrillic + "\xFF" + cyrillic, "UTF-8", true, 1},
      {"more damaged lines than good", cyrillic + in_1251 + in_1251, "windows-1251", false},
      {"ASCII", "http://a.example/\r\nb.example\r\n", "UTF-8", false},
      {"UTF-8 mark", "\xEF\xBB\xBF" + cyrillic, "UTF-8", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TextBuffer expected = DecodeListBytes(c.bytes, CodePage(c.read_as));
    ListReading reading{Utf8(), 7};  // to be reset
    EXPECT_EQ(U8(DecodeListBytes(c.bytes, ansi, &reading)), U8(expected));
    ListReading list_reading{Utf8(), 7};
    EXPECT_EQ(U8(DecodeList(c.bytes, ansi, &list_reading, 2).Text()),
              U8(LinkList::FromFileText(expected).Text()));
    for (const ListReading* r : {&reading, &list_reading}) {
      EXPECT_FALSE(r->fallback.has_value());
      EXPECT_EQ(r->malformed_bytes, c.malformed_bytes);
      EXPECT_EQ(r->utf8_instead_of ? r->utf8_instead_of->label() : "",
                c.utf8_noted ? "windows-1251" : "");
    }
  }
}

// Bytes of UTF-8 and UTF-16 that test where a list's pieces may be cut:
// around CR LF, beside characters of several bytes, malformed sequences in
// several pieces, a U+0000 in a later piece, runs of ASCII longer than 16
// bytes.
struct PieceCase {
  const char* name;
  std::string bytes;  // after the byte-order mark, if any
  internal::PieceEncoding encoding = internal::PieceEncoding::kUtf8;
};

// Returns `text` in UTF-16, little-endian or big-endian, without a mark.
std::string Utf16Bytes(std::u16string_view text, bool big_endian) {
  std::string bytes;
  for (const char16_t unit : text) {
    const auto low = static_cast<char>(unit & 0xFF);
    const auto high = static_cast<char>(unit >> 8);
    bytes += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

std::vector<PieceCase> PieceCases() {
  const std::string long_line = "http://www.shop.example.test/catalogue/page?id=1";
  std::vector<PieceCase> cases = {
      {"empty", ""},
      {"CR LF lines", "a\r\nb\r\nc\r\n"},
      {"two final CR LF", "a\r\nb\r\n\r\n"},
      {"LF CR", "a\n\rb"},
      {"lone CR", "a\rb\r"},
      {"CR CR LF", "a\r\r\nb"},
      {"only breaks", "\r\n\n\r\r\n\n"},
      {"characters of 2 to 4 bytes", "ab\xD0\x96\ncd\xE2\x82\xAC\r\n\xF0\x9F\x98\x80z\n\xD0\xB4"},
      {"malformed in several pieces",
       "a\xFF\nb\xE0\x80\nc\xC3\r\n\xED\xA0\x80\n\xF4\x90\x80\x80\n\xC3"},
      {"U+0000 in a later piece", "aaa\nbbb\r\nc\0d\ne\xFF\n"s},
      {"U+0000 after a CR", "a\r\0\nb"s},
      {"U+0000 first", "\0a\nb"s},
      {"long ASCII lines", long_line + "\r\n" + long_line + "x\r\n" + long_line + "\xC3\xA9\r\n" +
                               long_line + long_line + "\r" + long_line + "\n"},
  };
  // A CR and its LF at every place of a 16-byte block.
  for (std::size_t at = 0; at < 18; ++at) {
    cases.push_back({"CR LF after a run", std::string(at, 'x') + "\r\n" + long_line + "\r\n"});
  }
  const std::u16string utf16 =
      u"a\r\nb\u0416\n\r\U0001F600c\r\r\nhttp://www.shop.example.test/\u0434\r\n";
  for (const bool big_endian : {false, true}) {
    const auto encoding = big_endian ? internal::PieceEncoding::kUtf16BigEndian
                                     : internal::PieceEncoding::kUtf16LittleEndian;
    cases.push_back({"UTF-16", Utf16Bytes(utf16, big_endian), encoding});
    cases.push_back({"UTF-16, odd last byte", Utf16Bytes(utf16, big_endian) + "\n", encoding});
    cases.push_back({"UTF-16, U+0000 later", Utf16Bytes(utf16 + u"x\n\0y\n"s + utf16, big_endian),
                     encoding});
    cases.push_back({"UTF-16, units with a 0A byte",
                     Utf16Bytes(u"\u0A0A\u0A00\u000A\u0A0Dz", big_endian), encoding});
  }
  return cases;
}

// The mark that makes DecodeListBytes read `encoding`.
std::string MarkOf(internal::PieceEncoding encoding) {
  switch (encoding) {
    case internal::PieceEncoding::kUtf16LittleEndian:
      return "\xFF\xFE";
    case internal::PieceEncoding::kUtf16BigEndian:
      return "\xFE\xFF";
    case internal::PieceEncoding::kUtf8:
      break;
  }
  return "\xEF\xBB\xBF";
}

// Decoded in pieces of any size on any number of threads, a list is the one
// that decoding its bytes whole and then splitting the text gives, and its
// malformed UTF-8 is tallied alike.
TEST(ThreadCountTest, DecodesListsAlikeInAnyPiecesOnAnyNumberOfThreads) {
  for (const PieceCase& c : PieceCases()) {
    SCOPED_TRACE(c.name);
    const LinkList whole =
        LinkList::FromFileText(DecodeListBytes(MarkOf(c.encoding) + c.bytes, Utf8()));
    internal::Utf8Tally whole_tally;
    static_cast<void>(internal::ListDecoding::Decode(c.bytes, c.encoding, 1,
                                                     c.bytes.size() + 1, &whole_tally));
    for (const std::size_t piece_bytes : {1, 2, 3, 5, 16, 17}) {
      for (const unsigned threads : {1, 2, 3, 7}) {
        SCOPED_TRACE(::testing::Message() << "pieces of " << piece_bytes << " bytes, " << threads
                                          << " threads");
        internal::Utf8Tally tally;
        const LinkList list =
            internal::ListDecoding::Decode(c.bytes, c.encoding, threads, piece_bytes, &tally);
        ASSERT_EQ(list.Text(), whole.Text());
        ASSERT_EQ(list.Count(), whole.Count());
        EXPECT_EQ(tally.multibyte, whole_tally.multibyte);
        EXPECT_EQ(tally.malformed, whole_tally.malformed);
        EXPECT_EQ(tally.malformed_bytes, whole_tally.malformed_bytes);
      }
    }
  }
}

// A text decoded from a code page is split into lines alike in any pieces
// on any number of threads.
TEST(ThreadCountTest, SplitsDecodedTextAlikeInAnyPiecesOnAnyNumberOfThreads) {
  const std::u16string texts[] = {
      u"", u"a\r\nb\r\n", u"a\r\n\r\n", u"a\n\rb\rc", u"\r\n\n\r\r\n\n", u"ab",
      u"a\r\nb\0c\nd\n"s, u"\0a"s, u"a\r\0"s,
      u"http://www.shop.example.test/\u043A\u0430\u0442\u0430\u043B\u043E\u0433\r\n"
      u"\u0A0Ax\u0D0A\n\u0A0D\rhttp://news.example.test/long/path/of/a/page\r\n",
  };
  for (const std::u16string& text : texts) {
    SCOPED_TRACE(U8(text));
    const std::u16string whole = LinkList::FromFileText(text).Text();
    for (const std::size_t piece_units : {1, 2, 3, 8, 9}) {
      for (const unsigned threads : {1, 2, 3, 7}) {
        ASSERT_EQ(internal::ListDecoding::Split(TextBuffer(text), threads, piece_units).Text(),
                  whole)
            << piece_units << " units a piece, " << threads << " threads";
      }
    }
  }
}

// The same for bytes drawn at random from the ones that matter.
TEST(ThreadCountTest, DecodesRandomBytesAlikeInAnyPieces) {
  const char alphabet[] = {'a', '/', '\r', '\n', '\0', '\xC3', '\xA9', '\xE2', '\x82',
                           '\xAC', '\xF0', '\x9F', '\xFF', '\x80', '\x0A'};
  std::mt19937 random(20261215);
  for (int round = 0; round < 400; ++round) {
    std::string bytes(random() % 48, 'a');
    for (char& byte : bytes) byte = alphabet[random() % sizeof alphabet];
    const auto encoding = static_cast<internal::PieceEncoding>(round % 3);
    SCOPED_TRACE(::testing::Message() << "round " << round << ": "
                                      << ::testing::PrintToString(bytes));
    const std::string whole_text =
        U8(LinkList::FromFileText(DecodeListBytes(MarkOf(encoding) + bytes, Utf8())).Text());
    for (const std::size_t piece_bytes : {1, 4, 9}) {
      const LinkList list = internal::ListDecoding::Decode(bytes, encoding, 3, piece_bytes);
      ASSERT_EQ(U8(list.Text()), whole_text);
    }
  }
}

// A list in a code page of one byte a character is decoded on every thread
// through a table of its characters: the same text, to the last byte, as the
// platform's own decoding of the whole file gives, in every such code page,
// unmapped bytes too. Code pages of more than one byte a character decode as
// before.
TEST(ThreadCountTest, DecodesCodePagesAlikeOnAnyNumberOfThreads) {
  // More than two of the smallest pieces, every byte but U+0000's, line
  // breaks of every kind among them.
  std::mt19937 random(20270104);
  std::string bytes(3 * internal::ListDecoding::kSmallestPiece + 12345, 'a');
  for (char& byte : bytes) {
    const unsigned draw = random() % 300;
    byte = static_cast<char>(draw < 255 ? draw + 1 : (draw % 2 == 0 ? '\n' : '\r'));
  }
  for (const char* name : {"windows-1251", "KOI8-R", "IBM866", "ISO-8859-5", "windows-1252",
                           "windows-1253", "windows-874", "IBM037", "Shift_JIS", "GB18030"}) {
    std::optional<CodePage> page;
    try {
      page.emplace(name);
    } catch (const EncodingError&) {
      continue;  // not known to this platform
    }
    SCOPED_TRACE(name);
    const std::string_view many_bytes[] = {"Shift_JIS", "GB18030"};
    EXPECT_EQ(internal::IsSingleBytePage(page->name()),
              std::find(std::begin(many_bytes), std::end(many_bytes), name) ==
                  std::end(many_bytes));
    const LinkList whole = LinkList::FromFileText(internal::Decode(page->name(), bytes));
    for (const unsigned threads : {1, 2, 3, 7}) {
      const LinkList list = DecodeList(bytes, *page, nullptr, threads);
      // Not ASSERT_EQ: the diff of two texts this long would take minutes.
      ASSERT_TRUE(list.Text() == whole.Text()) << threads << " threads";
      ASSERT_EQ(list.Count(), whole.Count());
    }
  }
}

TEST(EncodeListTextTest, UsesTheCodePageOnlyWhenItHoldsEveryCharacter) {
  const CodePage ansi = CodePage::Ansi("windows-1251");
  const struct {
    const char* name;
    std::u16string text;
    const CodePage* code_page;
    std::string bytes;
  } cases[] = {
      {"ASCII", u"a\r\nb\r\n", &Cp1251(), "a\r\nb\r\n"},
      {"empty", u"", &Cp1251(), ""},
      {"Cyrillic", u"Жд\r\n", &Cp1251(), "\xC6\xE4\r\n"},
      {"UTF-8 page", u"Жд✓\r\n", &Utf8(), "\xD0\x96\xD0\xB4\xE2\x9C\x93\r\n"},
      {"not in 1251", u"Ж✓", &Cp1251(), "\xEF\xBB\xBF\xD0\x96\xE2\x9C\x93"},
      {"no look-alikes", u"ä", &Cp1251(), "\xEF\xBB\xBF\xC3\xA4"},
      {"lone surrogate", std::u16string(u"a") + char16_t(0xD800), &Utf8(),
       Bytes({0xFF, 0xFE, 'a', 0, 0x00, 0xD8})},
      {"ANSI, Cyrillic", u"Жд\r\n", &ansi, "\xC6\xE4\r\n"},
      // "Рё" is D0 B8 in windows-1251, which UTF-8 reads as "и".
      {"ANSI, bytes that read as UTF-8", u"Рё\r\n", &ansi, "\xEF\xBB\xBF\xD0\xA0\xD1\x91\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LinkList list(c.text);
    const std::string bytes = EncodeListText(list, *c.code_page);
    EXPECT_EQ(bytes, c.bytes);
    // Whatever was written reads back as the same text.
    EXPECT_EQ(LinkList::FromFileText(DecodeListBytes(bytes, *c.code_page)).Text(), c.text);
  }
}

class ListFileTest : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
};

TEST_F(ListFileTest, SavesAndLoadsBackTheSameList) {
  LinkList list;
  list.Add(u"a");
  list.Add(u"b");
  const fs::path path = folder_.Path("out.txt");
  list.SaveToFile(path, Cp1251());
  EXPECT_EQ(folder_.Read(path), "a\r\nb\r\n");
  LinkList loaded(u"old");
  loaded.LoadFromFile(path, Cp1251());
  EXPECT_EQ(loaded.Text(), u"a\r\nb\r\n");
  LinkList().SaveToFile(path, Cp1251());
  EXPECT_EQ(folder_.Read(path), "");
}

}  // namespace
}  // namespace tessarin
