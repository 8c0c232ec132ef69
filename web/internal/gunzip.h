// Inflating gzip and deflate streams with a bound on what comes out, so that
// a small stream that inflates to gigabytes (a decompression bomb) stops at
// the bound instead of filling the memory. The output comes piece by piece
// as the input does, and is never held beyond the bound:
//
//   Inflater inflater(Inflater::Format::kGzip, 10 << 20);
//   std::string body;
//   for (each chunk read) if (!inflater.Add(chunk, body)) break;
//   inflater.Finish();
//   if (inflater.cut()) ...  // body holds the first 10 MiB
//   if (!inflater.error().empty()) ...  // body holds what came before it
#ifndef TESSARIN_WEB_INTERNAL_GUNZIP_H_
#define TESSARIN_WEB_INTERNAL_GUNZIP_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tessarin::web::internal {

class Inflater {
 public:
  enum class Format {
    kGzip,     // RFC 1952, one member or several one after the other
    kDeflate,  // HTTP's "deflate": RFC 1950's zlib wrapping, or bare RFC 1951
  };

  Inflater(Format format, std::size_t max_output);
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Inflates the next bytes of the stream and appends what they give to
  // `output`, as long as no more than max_output bytes came out in all.
  // Returns whether more input is wanted: false once the bound is reached
  // (cut() is then true), the data are wrong (error() tells; bytes after a
  // gzip member that start no further member are wrong too), or a deflate
  // stream ended (what follows it is ignored).
  bool Add(std::string_view input, std::string& output);

  // Tells that the input ended: a stream that stops before its end is an
  // error ("the compressed data end too early").
  void Finish();

  // Whether the output reached max_output and the rest was not inflated.
  [[nodiscard]] bool cut() const { return cut_; }
  // Why the stream could not be inflated to its end; empty when it could.
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  struct Stream;  // zlib's state

  // Prepares zlib for a stream whose first bytes are `input`.
  bool Start(std::string_view input);
  // Inflates from the start of `input`; returns how many of its bytes were
  // used, or nothing once no more input is wanted.
  std::size_t Inflate(std::string_view input, std::string& output);

  Format format_;
  std::size_t left_;  // what may still come out
  std::unique_ptr<Stream> stream_;
  bool started_ = false;  // a member (or the deflate stream) is under way
  bool ended_ = false;    // the stream ended; only further gzip members may follow
  bool cut_ = false;
  std::string error_;
};

// What Gunzip gives: the bytes inflated, at most the bound, and whether
// they are all of them.
struct Inflated {
  std::string bytes;
  bool cut = false;   // the bound was reached
  std::string error;  // the data are wrong or end too early; bytes are those before
};

// Inflates a whole gzip file (its members one after the other), at most
// `max_output` bytes of it.
[[nodiscard]] Inflated Gunzip(std::string_view gzip, std::size_t max_output);

}  // namespace tessarin::web::internal

#endif  // TESSARIN_WEB_INTERNAL_GUNZIP_H_
