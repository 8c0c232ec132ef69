// The certificate authorities of FetchOptions::ca_file on Windows, and the
// check of a server's certificate against them alone. WinHTTP knows only the
// system's authorities: the fetcher lets its own checks pass the handshake
// and, in the callback WinHTTP calls before it sends the request, asks
// Check, which does them all (chain, time, host name, usage).
#ifndef TESSARIN_WEB_SRC_WINDOWS_SERVER_CERTIFICATE_H_
#define TESSARIN_WEB_SRC_WINDOWS_SERVER_CERTIFICATE_H_

#include <windows.h>
#include <wincrypt.h>

#include <string>

namespace tessarin::web::internal {

class CaStore {
 public:
  // Reads the file at `path` (UTF-8). Throws FileError (kOpen) as ReadCaFile
  // does, and also when none of its certificates is one that Windows reads.
  explicit CaStore(const std::string& path);
  ~CaStore();
  CaStore(const CaStore&) = delete;
  CaStore& operator=(const CaStore&) = delete;

  // Returns "" when `certificate` (a server's, with what it sent of its
  // chain in its store) chains up to one of the file's certificates and is
  // valid for a TLS server named `host`; else why not.
  [[nodiscard]] std::string Check(PCCERT_CONTEXT certificate, const std::wstring& host) const;

 private:
  HCERTSTORE store_ = nullptr;
};

}  // namespace tessarin::web::internal

#endif  // TESSARIN_WEB_SRC_WINDOWS_SERVER_CERTIFICATE_H_
