#include "list_decoding.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "first_touch.h"
#include "parallel.h"
#include "utf16.h"

namespace tessarin::internal {
namespace {

constexpr char16_t kReplacementCharacter = u'\uFFFD';

// What one piece holds and what it decoded to.
struct DecodedPiece {
  std::size_t breaks = 0;    // its line breaks before the text's end
  bool ends_text = false;    // it holds the text's first U+0000
  std::size_t used = 0;      // the units of its lines
  std::size_t text_end = 0;  // where its text ends in the list's buffer
  Utf8Tally tally;           // UTF-8: before the U+0000, if any
};

// Splits a piece's text into lines as LinkList::FromFileText does, as the
// units are written: CR LF, a lone CR and a lone LF each end a line. The
// lines go to consecutive spans of the list (LinkList::Span, a place in its
// buffer). What follows the last break of the piece that ends the text is
// the list's last line; in every other piece nothing follows its last line
// feed, and the next piece writes the line after it.
template <class Span>
class LineIndex {
 public:
  LineIndex(DecodedPiece& piece, Span* lines, std::size_t start, bool ends_list)
      : piece_(piece), lines_(lines), line_start_(start), ends_list_(ends_list) {}

  // A line ends at unit `at`, where its break begins.
  void Break(std::size_t at) {
    *lines_++ = Span{line_start_, at - line_start_};
    piece_.used += at - line_start_;
  }
  // The next line begins at unit `at`.
  void Begin(std::size_t at) { line_start_ = at; }
  // The piece's text ends at unit `at`: at a U+0000, or at the piece's end.
  void End(std::size_t at) {
    if (ends_list_) {
      *lines_ = Span{line_start_, at - line_start_};
      piece_.used += at - line_start_;
    }
    piece_.text_end = at;
  }

 private:
  DecodedPiece& piece_;
  Span* lines_;
  std::size_t line_start_;
  bool ends_list_;
};

// Counts the line breaks of units [begin, end) that `unit_at` reads, before
// the first U+0000, into `piece`; `after_cr`: a CR stands before `begin`.
template <class UnitAt>
void CountBreaks(UnitAt unit_at, std::size_t begin, std::size_t end, bool after_cr,
                 DecodedPiece& piece) {
  for (std::size_t at = begin; at < end; ++at) {
    const char16_t unit = unit_at(at);
    if (unit == 0) {
      piece.ends_text = true;
      return;
    }
    piece.breaks += unit == u'\r' || (unit == u'\n' && !after_cr);
    after_cr = unit == u'\r';
  }
}

#if defined(__SSE2__)
// Returns the sum of the 16 bytes of `counts`.
std::size_t SumOfBytes(__m128i counts) {
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
}
#endif

// Counts the line breaks of bytes [begin, end) of the UTF-8 `in`, as
// CountBreaks does: in UTF-8 every CR, LF and U+0000 is that byte.
void CountUtf8Breaks(const unsigned char* in, std::size_t begin, std::size_t end,
                     DecodedPiece& piece) {
  const auto byte_at = [in](std::size_t at) { return static_cast<char16_t>(in[at]); };
  std::size_t at = begin;
#if defined(__SSE2__)
  // Sixteen bytes at a time, each with the byte before it: an LF breaks a
  // line unless a CR stands before it. The counts add up in bytes, emptied
  // before they overflow.
  if (at == end) return;
  CountBreaks(byte_at, at, at + 1, false, piece);  // the first, with no byte before it
  if (piece.ends_text) return;
  ++at;
  __m128i counts = _mm_setzero_si128();
  for (unsigned rounds = 0; at + 16 <= end; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at - 1));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_setzero_si128())) != 0) break;
    const __m128i breaks =
        _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')),
                     _mm_andnot_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8('\r')),
                                      _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))));
    counts = _mm_sub_epi8(counts, breaks);  // a break compares as -1
    if (++rounds == 255) {
      piece.breaks += SumOfBytes(counts);
      counts = _mm_setzero_si128();
      rounds = 0;
    }
  }
  piece.breaks += SumOfBytes(counts);
#endif
  CountBreaks(byte_at, at, end, at > begin && in[at - 1] == '\r', piece);
}

#if defined(__SSE2__)
// Returns the 8 units of UTF-16 at `in`, in the machine's order.
__m128i LoadUnits(const unsigned char* in, bool big_endian) {
  const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  return big_endian ? _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8)) : units;
}

// Returns the sum of the 8 16-bit lanes of `counts`.
std::size_t SumOfUnits(__m128i counts) {
  const __m128i sums = _mm_madd_epi16(counts, _mm_set1_epi16(1));
  alignas(16) std::int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
  return static_cast<std::size_t>(lanes[0]) + static_cast<std::size_t>(lanes[1]) +
         static_cast<std::size_t>(lanes[2]) + static_cast<std::size_t>(lanes[3]);
}
#endif

// Counts the line breaks of units [begin, end) of the UTF-16 `in`, as
// CountBreaks does.
template <class UnitAt>
void CountUtf16Breaks(const unsigned char* in, bool big_endian, UnitAt unit_at,
                      std::size_t begin, std::size_t end, DecodedPiece& piece) {
  std::size_t at = begin;
#if defined(__SSE2__)
  // Eight units at a time, each with the unit before it, as in UTF-8.
  if (at == end) return;
  CountBreaks(unit_at, at, at + 1, false, piece);  // the first, with no unit before it
  if (piece.ends_text) return;
  ++at;
  __m128i counts = _mm_setzero_si128();
  for (unsigned rounds = 0; at + 8 <= end; at += 8) {
    const __m128i units = LoadUnits(in + 2 * at, big_endian);
    const __m128i before = LoadUnits(in + 2 * at - 2, big_endian);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(units, _mm_setzero_si128())) != 0) break;
    const __m128i breaks =
        _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('\r')),
                     _mm_andnot_si128(_mm_cmpeq_epi16(before, _mm_set1_epi16('\r')),
                                      _mm_cmpeq_epi16(units, _mm_set1_epi16('\n'))));
    counts = _mm_sub_epi16(counts, breaks);  // a break compares as -1
    if (++rounds == 32767) {
      piece.breaks += SumOfUnits(counts);
      counts = _mm_setzero_si128();
      rounds = 0;
    }
  }
  piece.breaks += SumOfUnits(counts);
#endif
  CountBreaks(unit_at, at, end, at > begin && unit_at(at - 1) == u'\r', piece);
}

// Returns the code point of the well-formed UTF-8 sequence of `length` bytes
// at `in`.
char32_t CodePointOf(const unsigned char* in, std::size_t length) {
  switch (length) {
    case 2:
      return (in[0] & 0x1Fu) << 6 | (in[1] & 0x3Fu);
    case 3:
      return (in[0] & 0x0Fu) << 12 | (in[1] & 0x3Fu) << 6 | (in[2] & 0x3Fu);
    default:
      return (in[0] & 0x07u) << 18 | (in[1] & 0x3Fu) << 12 | (in[2] & 0x3Fu) << 6 |
             (in[3] & 0x3Fu);
  }
}

// Decodes the UTF-8 sequence from 0x80 up that begins at byte `at` of
// `bytes` into text[out] on, as U+FFFD where it is malformed, and moves
// `out` past it; tallies it in `tally`. Returns its length in bytes, never
// less than the units it takes.
std::size_t DecodeSequence(std::string_view bytes, std::size_t at, char16_t* text,
                           std::size_t& out, Utf8Tally& tally) {
  const Utf8Step step = NextUtf8Step(bytes, at);
  if (!step.well_formed) {
    text[out++] = kReplacementCharacter;
    ++tally.malformed;
    tally.malformed_bytes += step.length;
    return step.length;
  }
  const char32_t c =
      CodePointOf(reinterpret_cast<const unsigned char*>(bytes.data()) + at, step.length);
  out += WriteUtf16(c, text + out);
  ++tally.multibyte;
  return step.length;
}

#if defined(__SSE2__)
// Widens the 16 ASCII bytes of `chunk` to units at `out`.
void StoreAscii(__m128i chunk, char16_t* out) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(chunk, _mm_setzero_si128()));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8),
                   _mm_unpackhi_epi8(chunk, _mm_setzero_si128()));
}

// Returns the mask of the units among the 8 in `units` that are CR, LF or
// U+0000, two bits a unit, as _mm_movemask_epi8 gives it.
int BreaksOrEndInUnits(__m128i units) {
  const __m128i hits = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('\r')),
                   _mm_cmpeq_epi16(units, _mm_set1_epi16('\n'))),
      _mm_cmpeq_epi16(units, _mm_setzero_si128()));
  return _mm_movemask_epi8(hits);
}
#endif

#if defined(__SSE2__)
// Returns the mask of the bytes among the 16 in `chunk` that are CR, LF or
// 0, a bit a byte.
int BreaksOrEndInBytes(__m128i chunk) {
  const __m128i hits = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')),
                   _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))),
      _mm_cmpeq_epi8(chunk, _mm_setzero_si128()));
  return _mm_movemask_epi8(hits);
}
#endif

// Decodes bytes [begin, end) of the UTF-8 `bytes` into `text`, from
// text[begin] on, and its lines into `lines_out` on (see LineIndex for
// `ends_list`): no byte gives more than one unit, so the piece's text never
// outgrows its bytes' place.
template <class Span>
void DecodeUtf8Piece(std::string_view bytes, std::size_t begin, std::size_t end, char16_t* text,
                     Span* lines_out, bool ends_list, DecodedPiece& piece) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  LineIndex<Span> lines(piece, lines_out, begin, ends_list);
  std::size_t at = begin;
  std::size_t out = begin;
  while (at < end) {
#if defined(__SSE2__)
    // Sixteen bytes at a time while they are ASCII: most of a list of links.
    if (at + 16 <= end) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
      if (_mm_movemask_epi8(chunk) == 0) {
        StoreAscii(chunk, text + out);
        const unsigned breaks = static_cast<unsigned>(BreaksOrEndInBytes(chunk));
        if (breaks == 0) {
          at += 16;
          out += 16;
          continue;
        }
        // The units before the first break are in place already.
        const auto before = static_cast<std::size_t>(__builtin_ctz(breaks));
        at += before;
        out += before;
      }
    }
#endif
    const unsigned byte = in[at];
    if (byte == '\r' || byte == '\n') {
      lines.Break(out);
      text[out++] = static_cast<char16_t>(byte);
      ++at;
      if (byte == '\r' && at < end && in[at] == '\n') {
        text[out++] = u'\n';
        ++at;
      }
      lines.Begin(out);
    } else if (byte == 0) {
      lines.End(out);
      return;
    } else if (byte < 0x80) {
      text[out++] = static_cast<char16_t>(byte);
      ++at;
    } else {
      // No byte of a longer sequence is ASCII: it never runs past the piece.
      at += DecodeSequence(bytes.substr(0, end), at, text, out, piece.tally);
    }
  }
  lines.End(out);
}

// Returns a reader of unit `at` of the UTF-16 `bytes`.
auto Utf16Units(std::string_view bytes, bool big_endian) {
  return [in = reinterpret_cast<const unsigned char*>(bytes.data()), big_endian](std::size_t at) {
    const unsigned first = in[2 * at];
    const unsigned second = in[2 * at + 1];
    return static_cast<char16_t>(big_endian ? (first << 8 | second) : (second << 8 | first));
  };
}

// Decodes units [begin, end) of the UTF-16 `bytes` into text[begin, end),
// and its lines into `lines_out` on (see LineIndex for `ends_list`).
template <class Span>
void DecodeUtf16Piece(std::string_view bytes, bool big_endian, std::size_t begin,
                      std::size_t end, char16_t* text, Span* lines_out, bool ends_list,
                      DecodedPiece& piece) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto unit_at = Utf16Units(bytes, big_endian);
  LineIndex<Span> lines(piece, lines_out, begin, ends_list);
  std::size_t at = begin;
  while (at < end) {
#if defined(__SSE2__)
    if (at + 8 <= end) {
      const __m128i units = LoadUnits(in + 2 * at, big_endian);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(text + at), units);
      const int breaks = BreaksOrEndInUnits(units);
      if (breaks == 0) {
        at += 8;
        continue;
      }
      at += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(breaks))) / 2;
    }
#endif
    const char16_t unit = unit_at(at);
    if (unit == u'\r' || unit == u'\n') {
      lines.Break(at);
      text[at++] = unit;
      if (unit == u'\r' && at < end && unit_at(at) == u'\n') text[at++] = u'\n';
      lines.Begin(at);
    } else if (unit == 0) {
      lines.End(at);
      return;
    } else {
      text[at++] = unit;
    }
  }
  lines.End(at);
}

// Returns the ends of the pieces that `bytes` are cut into, in bytes: each
// after the first line feed from `piece_bytes` past the piece's start, the
// last at the end.
std::vector<std::size_t> PieceEnds(std::string_view bytes, PieceEncoding encoding,
                                   std::size_t piece_bytes) {
  const std::size_t size = bytes.size();
  const auto line_feed_end = [&](std::size_t from) -> std::size_t {
    for (;;) {
      const void* found = from < size ? std::memchr(bytes.data() + from, '\n', size - from)
                                      : nullptr;
      if (found == nullptr) return size;
      const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
      switch (encoding) {
        case PieceEncoding::kUtf8:
          return at + 1;
        case PieceEncoding::kUtf16LittleEndian:  // 0A 00 at an even place
          if (at % 2 == 0 && bytes[at + 1] == '\0') return at + 2;
          break;
        case PieceEncoding::kUtf16BigEndian:  // 00 0A at an even place
          if (at % 2 == 1 && bytes[at - 1] == '\0') return at + 1;
          break;
      }
      from = at + 1;
    }
  };
  std::vector<std::size_t> ends;
  for (std::size_t start = 0;;) {
    const std::size_t end = size - start <= piece_bytes ? size : line_feed_end(start + piece_bytes);
    ends.push_back(end);
    if (end == size) return ends;
    start = end;
  }
}

}  // namespace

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

LinkList ListDecoding::Decode(std::string_view bytes, PieceEncoding encoding, unsigned threads,
                              std::size_t piece_bytes, Utf8Tally* tally) {
  return Lines(bytes, encoding, threads, piece_bytes, tally, nullptr);
}

LinkList ListDecoding::Split(TextBuffer text, unsigned threads, std::size_t piece_units) {
  // The text's units as UTF-16 bytes in the machine's own order, decoded
  // onto themselves.
  constexpr PieceEncoding kNative = std::endian::native == std::endian::big
                                        ? PieceEncoding::kUtf16BigEndian
                                        : PieceEncoding::kUtf16LittleEndian;
  return Lines({}, kNative, threads, piece_units * sizeof(char16_t), nullptr, &text);
}

LinkList ListDecoding::Lines(std::string_view bytes, PieceEncoding encoding, unsigned threads,
                             std::size_t piece_bytes, Utf8Tally* tally, TextBuffer* decoded) {
  TextBuffer text;
  if (decoded != nullptr) {
    text = std::move(*decoded);
    bytes = std::string_view(reinterpret_cast<const char*>(text.data()),
                             text.size() * sizeof(char16_t));
  }
  const bool utf8 = encoding == PieceEncoding::kUtf8;
  const bool big_endian = encoding == PieceEncoding::kUtf16BigEndian;
  const std::size_t unit_bytes = utf8 ? 1 : 2;
  bytes = bytes.substr(0, bytes.size() / unit_bytes * unit_bytes);  // an odd last byte
  const std::vector<std::size_t> ends = PieceEnds(bytes, encoding, piece_bytes);
  const auto begin_of = [&](std::size_t k) { return (k == 0 ? 0 : ends[k - 1]) / unit_bytes; };
  const auto end_of = [&](std::size_t k) { return ends[k] / unit_bytes; };
  std::vector<DecodedPiece> pieces(ends.size());
  // A piece is a thread's least share (the caller makes them large enough
  // to be worth one): a list of one piece starts no thread.
  const unsigned piece_threads = ThreadsWorth(pieces.size(), 1, threads);
  const auto each_piece = [piece_threads](std::size_t count, const auto& work) {
    ParallelFor(
        count, 1, 1, piece_threads,
        [&work](std::size_t first, std::size_t last) {
          for (std::size_t k = first; k < last; ++k) work(k);
        },
        nullptr);
  };

  // Room for the text, first touched on the threads its size is worth,
  // which are more than the pieces' (its grain is smaller).
  if (decoded == nullptr) {
    const FirstTouchOnThreads touch(threads);
    text.assign(bytes.size() / unit_bytes, u'\0');
  }
  // Then the line breaks of each piece, for its lines' place in the list.
  each_piece(pieces.size(), [&](std::size_t k) {
    if (utf8) {
      CountUtf8Breaks(reinterpret_cast<const unsigned char*>(bytes.data()), begin_of(k),
                      end_of(k), pieces[k]);
    } else {
      CountUtf16Breaks(reinterpret_cast<const unsigned char*>(bytes.data()), big_endian,
                       Utf16Units(bytes, big_endian), begin_of(k), end_of(k), pieces[k]);
    }
  });
  // The text ends in the first piece that holds a U+0000, or in the last.
  std::size_t last = 0;
  while (last + 1 < pieces.size() && !pieces[last].ends_text) ++last;
  std::vector<std::size_t> first_line(last + 2, 0);  // of each piece in the list
  for (std::size_t k = 0; k <= last; ++k) first_line[k + 1] = first_line[k] + pieces[k].breaks;

  LinkList list;
  // Left unfilled, each piece's lines written by the thread that decodes
  // it, but first touched on the threads its size is worth, as the text is.
  {
    const FirstTouchOnThreads touch(threads);
    list.pieces_.resize(first_line[last + 1] + 1);
  }
  each_piece(last + 1, [&](std::size_t k) {
    if (utf8) {
      DecodeUtf8Piece(bytes, begin_of(k), end_of(k), text.data(),
                      list.pieces_.data() + first_line[k], k == last, pieces[k]);
    } else {
      DecodeUtf16Piece(bytes, big_endian, begin_of(k), end_of(k), text.data(),
                       list.pieces_.data() + first_line[k], k == last, pieces[k]);
    }
  });

  std::size_t used = 0;
  if (tally != nullptr) *tally = Utf8Tally();
  for (std::size_t k = 0; k <= last; ++k) {
    used += pieces[k].used;
    if (tally != nullptr) *tally += pieces[k].tally;
  }
  // Where a line's decoded text is shorter than its bytes, the rest of their
  // place is left unused, as the line breaks are.
  text.resize(pieces[last].text_end);
  list.unused_ = text.size() - used;
  list.buffer_ = std::move(text);
  return list;
}

}  // namespace tessarin::internal
