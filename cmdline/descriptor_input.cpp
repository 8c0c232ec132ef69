/*
 * Refills a stream buffer from a file descriptor, up to 65536 bytes at a time. No bytes read means
 * the end of the input, while a negative result throws with errno.
 */
#include "descriptor_input.h"

#include <cerrno>
#include <system_error>

#include "read_waiting.h"

namespace tessarin::cmdline {

DescriptorInput::int_type DescriptorInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const ssize_t got = internal::ReadWaiting(fd_, buffer_.data(), buffer_.size());
  if (got < 0) throw std::system_error(errno, std::generic_category());
  if (got == 0) return traits_type::eof();
  setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
  return traits_type::to_int_type(*gptr());
}

}  // namespace tessarin::cmdline
