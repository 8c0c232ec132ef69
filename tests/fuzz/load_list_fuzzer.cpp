// Loading a list file from arbitrary bytes. The first byte picks the code page
// for files without a byte-order mark; the rest is the file.
//
// Checked: decoding never fails; the list holds the decoded text cut at its
// first U+0000 with every line break turned into CR LF (a model written from
// the line rules alone); UTF-16 files decode unit for unit, an odd last byte
// ignored; UTF-8 decodes as the converter decodes it in one piece; and
// saving the list, then loading the saved bytes, gives the same text back,
// whatever the code page.
#include <unicode/ucnv.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "loaded_text.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"
#include "tessarin/list_file.h"

namespace tessarin::fuzz {
namespace {

// The two everyday code pages, multibyte ones (one of them stateful), and two
// that any command line may name: UTF-16 without a mark and UTF-7.
const CodePage& PickCodePage(std::uint8_t selector) {
  static const CodePage pages[] = {
      CodePage("UTF-8"),       CodePage("windows-1251"), CodePage("Shift_JIS"),
      CodePage("GB18030"),     CodePage("ISO-2022-JP"),  CodePage("UTF-16LE"),
      CodePage("UTF-7"),
  };
  return pages[selector % std::size(pages)];
}

std::u16string Utf16(std::string_view bytes, bool big_endian) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    text += static_cast<char16_t>(big_endian ? first << 8 | second : second << 8 | first);
  }
  return text;
}

// UTF-8 decoded by the converter in one piece, U+FFFD for what is malformed:
// what the faster decoding of the list code must match.
std::u16string PlainUtf8(std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open("UTF-8", &status);
  std::u16string text(bytes.size() + 1, u'\0');
  const char* source = bytes.data();
  UChar* target = text.data();
  ucnv_toUnicode(converter, &target, text.data() + text.size(), &source,
                 bytes.data() + bytes.size(), nullptr, true, &status);
  ucnv_close(converter);
  FUZZ_CHECK(U_SUCCESS(status));
  text.resize(static_cast<std::size_t>(target - text.data()));
  return text;
}

}  // namespace
}  // namespace tessarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  fuzz::FuzzInput input(data, size);
  const CodePage& code_page = fuzz::PickCodePage(input.Byte());
  const std::string_view bytes = input.Rest();

  const TextBuffer decoded = DecodeListBytes(bytes, code_page);
  const std::u16string_view decoded_view(decoded.data(), decoded.size());
  if (bytes.starts_with("\xFF\xFE")) {
    FUZZ_CHECK(decoded_view == fuzz::Utf16(bytes.substr(2), false));
  } else if (bytes.starts_with("\xFE\xFF")) {
    FUZZ_CHECK(decoded_view == fuzz::Utf16(bytes.substr(2), true));
  } else if (bytes.starts_with("\xEF\xBB\xBF")) {
    FUZZ_CHECK(decoded_view == fuzz::PlainUtf8(bytes.substr(3)));
  } else if (code_page.IsUtf8()) {
    FUZZ_CHECK(decoded_view == fuzz::PlainUtf8(bytes));
  }

  const LinkList list = LinkList::FromFileText(decoded);
  const std::u16string text = list.Text();
  FUZZ_CHECK(text == testing::LoadedText(decoded_view));
  // The same lines as the text alone gives.
  const LinkList from_text(text);
  FUZZ_CHECK(list.Count() == from_text.Count());
  for (LinkList::Index i = 0; i <= list.Count(); ++i) FUZZ_CHECK(list.View(i) == from_text.View(i));

  const std::string saved = EncodeListText(list, code_page);
  const LinkList reloaded = LinkList::FromFileText(DecodeListBytes(saved, code_page));
  FUZZ_CHECK(reloaded.Text() == text);
  return 0;
}
