// Test data in gzip's format, made by zlib.
#ifndef TESSARIN_TESTS_WEB_GZIPPED_H_
#define TESSARIN_TESTS_WEB_GZIPPED_H_

#include <zlib.h>

#include <string>
#include <string_view>

namespace tessarin::web {

// Returns `data` as one gzip member (window_bits 15 + 16), or as a zlib
// stream (15) or bare deflate data (-15).
inline std::string Gzipped(std::string_view data, int window_bits = 15 + 16) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
  std::string packed(deflateBound(&z, static_cast<uLong>(data.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  return packed;
}

}  // namespace tessarin::web

#endif  // TESSARIN_TESTS_WEB_GZIPPED_H_
