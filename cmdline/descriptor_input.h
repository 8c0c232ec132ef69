// Standard input as a stream that tells a read error from the end of the
// input, for the list read from "-":
//
//   tessarin::cmdline::DescriptorInput buffer(STDIN_FILENO);
//   std::istream in(&buffer);
//
// A read that fails (standard input closed, a folder, an I/O error) throws
// std::system_error from the stream's reads, which the stream passes on when
// badbit is among its exceptions() and otherwise turns into badbit. Where the
// descriptor is non-blocking, reading waits for data instead of taking its
// absence for the end.
#ifndef TESSARIN_CMDLINE_DESCRIPTOR_INPUT_H_
#define TESSARIN_CMDLINE_DESCRIPTOR_INPUT_H_

#include <array>
#include <streambuf>

namespace tessarin::cmdline {

class DescriptorInput : public std::streambuf {
 public:
  explicit DescriptorInput(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override;

 private:
  int fd_;
  std::array<char, 1 << 16> buffer_{};
};

}  // namespace tessarin::cmdline

#endif  // TESSARIN_CMDLINE_DESCRIPTOR_INPUT_H_
