/*
 * Loads the certificates of a CA file into an in-memory Windows store and judges server
 * certificates against it. The constructor either leaves an open store with at least one
 * certificate or throws, so Check relies on the store without testing it. Check lets Windows build
 * a chain, requires the chain's last certificate to be in the store, and only then applies the TLS
 * policy and reads the remaining trust errors. Its first failing step decides the text returned.
 */
#include "windows/server_certificate.h"

#include <winhttp.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "ca_file.h"
#include "tessarin/errors.h"
#include "tessarin/list_file.h"
#include "tessarin/messages.h"
#include "windows/winhttp_errors.h"

namespace tessarin::web::internal {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

struct StoreCloser {
  void operator()(HCERTSTORE store) const { CertCloseStore(store, 0); }
};
using Store = std::unique_ptr<std::remove_pointer_t<HCERTSTORE>, StoreCloser>;

struct ChainFreer {
  void operator()(PCCERT_CHAIN_CONTEXT chain) const { CertFreeCertificateChain(chain); }
};
using Chain = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFreer>;

// What a chain may show that the check lets pass: the file's authority is
// no root of the system's, and revocation is not asked about (as WinHTTP
// does not by default).
constexpr DWORD kAllowedTrustErrors = CERT_TRUST_IS_UNTRUSTED_ROOT |
                                      CERT_TRUST_REVOCATION_STATUS_UNKNOWN |
                                      CERT_TRUST_IS_OFFLINE_REVOCATION;

// Always ten characters and the terminator, so 16 bytes are enough: 8 gives 0x00000008.
std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

}  // namespace

CaStore::CaStore(const std::string& path) {
  const CaFile file = ReadCaFile(path);
  store_ = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr);
  if (store_ == nullptr) {
    throw std::runtime_error("cannot open a certificate store: " + ErrorText(GetLastError()));
  }
  int added = 0;
  for (const std::string& der : file.certificates) {
    // A certificate Windows cannot decode adds 0 and is passed over; a duplicate counts as added,
    // because the existing one is used.
    added += CertAddEncodedCertificateToStore(store_, kEncoding,
                                              reinterpret_cast<const BYTE*>(der.data()),
                                              static_cast<DWORD>(der.size()),
                                              CERT_STORE_ADD_USE_EXISTING, nullptr) != FALSE;
  }
  if (added == 0) {
    // The destructor does not run for a constructor that throws, so the store is closed by hand
    // here.
    CertCloseStore(store_, 0);
    throw MakeFileError(FileError::Kind::kOpen, PathFromArgument(path),
                        Text(Message::kNoCertificate));
  }
}

CaStore::~CaStore() { CertCloseStore(store_, 0); }

std::string CaStore::Check(PCCERT_CONTEXT certificate, const std::wstring& host) const {
  // The chain is looked for among the file's certificates and those the
  // server sent, beside the system's.
  const Store candidates(CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr));
  if (!candidates) return "the certificate cannot be checked: " + ErrorText(GetLastError());
  CertAddStoreToCollection(candidates.get(), store_, 0, 0);
  // The server's store holds the intermediates it sent; without them a chain could stop short of
  // its authority. They only help to build the chain: the search for the authority below looks in
  // store_ alone.
  if (certificate->hCertStore != nullptr) {
    CertAddStoreToCollection(candidates.get(), certificate->hCertStore, 0, 0);
  }
  LPSTR server_use[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA parameters{};
  parameters.cbSize = sizeof(parameters);
  parameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  parameters.RequestedUsage.Usage.cUsageIdentifier = 1;
  parameters.RequestedUsage.Usage.rgpszUsageIdentifier = server_use;
  PCCERT_CHAIN_CONTEXT built = nullptr;
  if (!CertGetCertificateChain(nullptr, certificate, nullptr, candidates.get(), &parameters, 0,
                               nullptr, &built)) {
    return "the certificate's chain cannot be built: " + ErrorText(GetLastError());
  }
  const Chain chain(built);
  const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
  // Elements run from the server's certificate up, so with a leaf, an intermediate and a root this
  // is element 2. The context belongs to the chain and is not freed here.
  const PCCERT_CONTEXT top = simple->rgpElement[simple->cElement - 1]->pCertContext;
  // Looks for this very certificate, not just one of the same name. Only its presence matters, so
  // the reference returned is released at once.
  const PCCERT_CONTEXT authority =
      CertFindCertificateInStore(store_, kEncoding, 0, CERT_FIND_EXISTING, top, nullptr);
  if (authority == nullptr) return "the certificate is not issued by an authority of the CA file";
  CertFreeCertificateContext(authority);

  SSL_EXTRA_CERT_CHAIN_POLICY_PARA server{};
  server.cbSize = sizeof(server);
  server.dwAuthType = AUTHTYPE_SERVER;
  server.fdwChecks = SECURITY_FLAG_IGNORE_UNKNOWN_CA;  // the file's authority is checked above
  server.pwszServerName = const_cast<wchar_t*>(host.c_str());
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof(policy);
  policy.pvExtraPolicyPara = &server;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof(status);
  // The call succeeds even for a certificate that breaks the policy, such as one for another host
  // name; that verdict is in status.dwError, so both must be looked at.
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status)) {
    return "the certificate cannot be checked: " + ErrorText(GetLastError());
  }
  if (status.dwError != 0) return "the certificate is not valid: " + ErrorText(status.dwError);
  // The policy was told to overlook an unknown authority, so what the chain itself reports is read
  // too. A status of 0x28, an untrusted root and a bad signature, leaves 0x08 and is refused; 0x20
  // alone leaves 0 and passes.
  const DWORD trust = chain->TrustStatus.dwErrorStatus & ~kAllowedTrustErrors;
  if (trust != 0) return "the certificate's chain is not valid (trust status " + Hex(trust) + ")";
  return {};
}

}  // namespace tessarin::web::internal
