// For the Windows tests' own small HTTP servers: a TCP socket listening on
// 127.0.0.1 at a port the system picks, with Winsock started while it
// lives, and the reading of a request's head.
#ifndef TESSARIN_TESTS_SUPPORT_LOOPBACK_LISTENER_H_
#define TESSARIN_TESTS_SUPPORT_LOOPBACK_LISTENER_H_

#include <winsock2.h>

#include <string>

namespace tessarin::testing {

class LoopbackListener {
 public:
  LoopbackListener() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int size = sizeof(address);
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    listen(socket_, SOMAXCONN);
  }
  ~LoopbackListener() {
    Close();
    WSACleanup();
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  [[nodiscard]] int Port() const { return port_; }

  // Waits for the next connection; INVALID_SOCKET once closed.
  [[nodiscard]] SOCKET Accept() const { return accept(socket_, nullptr, nullptr); }

  // Stops listening, which ends an Accept under way.
  void Close() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  int port_ = 0;
};

// Reads from `connection` up to the blank line that ends a request's head
// (at most about 64 KiB), or until the peer stops sending.
inline std::string ReadRequestHead(SOCKET connection) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    const int got = recv(connection, buffer, sizeof(buffer), 0);
    if (got <= 0) break;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  return head;
}

}  // namespace tessarin::testing

#endif  // TESSARIN_TESTS_SUPPORT_LOOPBACK_LISTENER_H_
