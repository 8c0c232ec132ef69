#include "utf8_decoding.h"

#include <algorithm>

#include "list_pieces.h"

namespace tessarin::internal {

TextBuffer DecodeListUtf8(std::string_view bytes, Utf8Tally* tally) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  TextBuffer text(bytes.size(), u'\0');  // no byte gives more than one unit
  Utf8Tally counted;
  Utf8Tally after_text;  // what follows the first U+0000 is not counted
  std::size_t out = 0;
  std::size_t at = 0;
  const std::size_t text_end = std::min(bytes.find('\0'), bytes.size());
  while (at < bytes.size()) {
#if defined(__SSE2__)
    for (; at + 16 <= bytes.size(); at += 16, out += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
      if (_mm_movemask_epi8(chunk) != 0) break;  // a byte from 0x80 up
      StoreAscii(chunk, text.data() + out);
    }
#endif
    for (; at < bytes.size() && in[at] < 0x80; ++at) text[out++] = in[at];
    if (at < bytes.size()) {
      at += DecodeSequence(bytes, at, text.data(), out, at < text_end ? counted : after_text);
    }
  }
  text.resize(out);
  if (tally != nullptr) *tally = counted;
  return text;
}

}  // namespace tessarin::internal
