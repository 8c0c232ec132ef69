// A file of certificate authorities to trust (FetchOptions::ca_file), as
// both fetchers read it: PEM text, each certificate between
// "-----BEGIN CERTIFICATE-----" and "-----END CERTIFICATE-----" lines, with
// any other text or PEM blocks (keys, comments) around them ignored.
//
//   const CaFile authorities = ReadCaFile(options.ca_file);  // throws
//   ... authorities.pem for libcurl, authorities.certificates for Windows
#ifndef TESSARIN_WEB_INTERNAL_CA_FILE_H_
#define TESSARIN_WEB_INTERNAL_CA_FILE_H_

#include <string>
#include <string_view>
#include <vector>

namespace tessarin::web::internal {

struct CaFile {
  std::string pem;                        // the file's bytes, as read
  std::vector<std::string> certificates;  // each certificate's DER bytes
};

// Returns the DER bytes of each certificate that `pem` holds, in order. A
// block whose base64 does not decode, or decodes to anything but one whole
// DER SEQUENCE, is no certificate; nor is a block without its END line.
[[nodiscard]] std::vector<std::string> PemCertificates(std::string_view pem);

// Reads the file at `path` (UTF-8 on Windows). Throws FileError (kOpen)
// naming the file and the reason when it cannot be read, is no regular file,
// or holds no certificate.
[[nodiscard]] CaFile ReadCaFile(const std::string& path);

}  // namespace tessarin::web::internal

#endif  // TESSARIN_WEB_INTERNAL_CA_FILE_H_
