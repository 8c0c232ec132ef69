#include "ca_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessarin::web::internal {
namespace {

// An empty SEQUENCE (30 00) stands for a certificate: what the platform's
// TLS library reads of it is its own to check.
constexpr char kBlock[] = "-----BEGIN CERTIFICATE-----\nMAA=\n-----END CERTIFICATE-----\n";

TEST(CaFileTest, FindsTheCertificatesOfPemText) {
  const std::string kEmpty("\x30\x00", 2);
  const std::string kLong("\x30\x81\x01\x00", 4);  // a length in the long form
  const struct {
    std::string pem;
    std::vector<std::string> certificates;
  } kCases[] = {
      {"", {}},
      {"no PEM here\n", {}},
      {kBlock, {kEmpty}},
      {std::string("A bundle\r\n") + kBlock +
           "-----BEGIN PRIVATE KEY-----\nMAA=\n-----END PRIVATE KEY-----\n"
           "-----BEGIN CERTIFICATE-----\r\nMIEB\r\nAA==\r\n-----END CERTIFICATE-----\r\n",
       {kEmpty, kLong}},
      {"-----BEGIN PRIVATE KEY-----\nMAA=\n-----END PRIVATE KEY-----\n", {}},
      {"-----BEGIN CERTIFICATE-----\nMAA=\n", {}},      // no END line
      {"-----BEGIN CERTIFICATE-----\nMA*A\n-----END CERTIFICATE-----\n", {}},  // not base64
      {"-----BEGIN CERTIFICATE-----\nMA==A\n-----END CERTIFICATE-----\n", {}},  // after "="
      {"-----BEGIN CERTIFICATE-----\n====\n-----END CERTIFICATE-----\n", {}},
      {"-----BEGIN CERTIFICATE-----\nAAA=\n-----END CERTIFICATE-----\n", {}},  // no SEQUENCE
      {"-----BEGIN CERTIFICATE-----\nMAE=\n-----END CERTIFICATE-----\n", {}},  // length past the end
      {"-----BEGIN CERTIFICATE-----\nMAAA\n-----END CERTIFICATE-----\n", {}},  // bytes after it
      {std::string(kBlock) + "-----BEGIN CERTIFICATE-----\nMA*A\n-----END CERTIFICATE-----\n",
       {kEmpty}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pem);
    EXPECT_EQ(PemCertificates(c.pem), c.certificates);
  }
}

}  // namespace
}  // namespace tessarin::web::internal
