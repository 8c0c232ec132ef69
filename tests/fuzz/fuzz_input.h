// What the fuzz targets share: a reader that takes an input apart byte by
// byte, and a check that stops the run with a message, which both libFuzzer
// and the corpus replay report as a failure.
#ifndef TESSARIN_TESTS_FUZZ_FUZZ_INPUT_H_
#define TESSARIN_TESTS_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(condition) \
  ((condition) ? void() : ::tessarin::fuzz::Fail(#condition, __FILE__, __LINE__))

namespace tessarin::fuzz {

[[noreturn]] inline void Fail(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

// Hands out the bytes of one input from the front; an exhausted input gives
// zeros, so every target reads as much as it likes.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  [[nodiscard]] bool empty() const { return size_ == 0; }

  std::uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }

  char16_t Unit() { return static_cast<char16_t>(Byte() | Byte() << 8); }

  // Everything not yet taken.
  std::string_view Rest() {
    const std::string_view rest(reinterpret_cast<const char*>(data_), size_);
    data_ += size_;
    size_ = 0;
    return rest;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace tessarin::fuzz

#endif  // TESSARIN_TESTS_FUZZ_FUZZ_INPUT_H_
