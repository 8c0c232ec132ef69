// The bounded inflater over zlib: output goes through a buffer of its own,
// at most one byte more than may still come out, so that the bound is seen
// the moment it is passed and nothing beyond it is ever made.
#include "gunzip.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>

namespace tessarin::web::internal {

struct Inflater::Stream {
  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() {
    if (initialised) inflateEnd(&z);
  }

  z_stream z{};
  bool initialised = false;
  std::array<char, std::size_t{64} << 10> buffer{};
};

namespace {

// The window bits that tell zlib what wraps the deflate data.
constexpr int kGzipOnly = 15 + 16;
constexpr int kZlibWrapped = 15;
constexpr int kBare = -15;

// Whether a deflate stream starts with RFC 1950's header: a method of 8 and
// a window of at most 32 KiB. Servers send bare deflate data as "deflate"
// too.
bool StartsZlibWrapped(std::string_view input) {
  const auto first = static_cast<unsigned char>(input.front());
  return (first & 0x0F) == 8 && (first >> 4) <= 7;
}

}  // namespace

Inflater::Inflater(Format format, std::size_t max_output)
    : format_(format), left_(max_output), stream_(std::make_unique<Stream>()) {}

Inflater::~Inflater() = default;

bool Inflater::Start(std::string_view input) {
  const int window_bits = format_ == Format::kGzip   ? kGzipOnly
                          : StartsZlibWrapped(input) ? kZlibWrapped
                                                     : kBare;
  if (inflateInit2(&stream_->z, window_bits) != Z_OK) {
    error_ = "out of memory while inflating";
    return false;
  }
  stream_->initialised = true;
  started_ = true;
  return true;
}

bool Inflater::Add(std::string_view input, std::string& output) {
  while (!input.empty() && !cut_ && error_.empty()) {
    if (ended_) {
      if (format_ != Format::kGzip) return false;
      // Another member follows: its header is checked as the first's was.
      inflateReset(&stream_->z);
      ended_ = false;
    }
    if (!started_ && !Start(input)) return false;
    const std::size_t used = Inflate(input, output);
    input.remove_prefix(used);
    if (used == 0 && !ended_) break;
  }
  return !cut_ && error_.empty() && !(ended_ && format_ != Format::kGzip);
}

std::size_t Inflater::Inflate(std::string_view input, std::string& output) {
  z_stream& z = stream_->z;
  const std::size_t given = std::min<std::size_t>(input.size(), UINT_MAX);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = static_cast<uInt>(given);
  while (true) {
    const std::size_t room = std::min(stream_->buffer.size(), left_ + 1);
    z.next_out = reinterpret_cast<Bytef*>(stream_->buffer.data());
    z.avail_out = static_cast<uInt>(room);
    const int result = inflate(&z, Z_NO_FLUSH);
    const std::size_t made = room - z.avail_out;
    output.append(stream_->buffer.data(), std::min(made, left_));
    if (made > left_) {
      left_ = 0;
      cut_ = true;
      break;
    }
    left_ -= made;
    if (result == Z_STREAM_END) {
      ended_ = true;
      break;
    }
    if (result == Z_BUF_ERROR) break;  // all input used, all output given
    if (result != Z_OK) {
      error_ = result == Z_MEM_ERROR ? "out of memory while inflating"
                                     : "the compressed data are corrupt";
      break;
    }
    if (z.avail_in == 0 && z.avail_out > 0) break;
  }
  return given - z.avail_in;
}

void Inflater::Finish() {
  if (started_ && !ended_ && !cut_ && error_.empty()) {
    error_ = "the compressed data end too early";
  }
}

Inflated Gunzip(std::string_view gzip, std::size_t max_output) {
  Inflater inflater(Inflater::Format::kGzip, max_output);
  Inflated inflated;
  inflater.Add(gzip, inflated.bytes);
  inflater.Finish();
  inflated.cut = inflater.cut();
  inflated.error = inflater.error();
  return inflated;
}

}  // namespace tessarin::web::internal
