/*
 * Sorts the error codes that WinHTTP, the sockets, the system and the TLS layer leave into the
 * kinds of FetchFailure, and puts them into words. ErrorText asks Windows for its own text first
 * and turns to the words kept here when that gives nothing. Those words lean in turn on
 * FailureOfError for WinHTTP codes without an entry of their own, so a change to its certificate
 * cases changes texts too. Nothing here keeps state between calls.
 */
#include "windows/winhttp_errors.h"

#include <winhttp.h>

#include <cstdio>
#include <string_view>

#include "windows/wide_text.h"

namespace tessarin::web::internal {
namespace {

// Returns whether `code` is an HRESULT of the TLS layer or of certificates.
bool IsSecurityResult(DWORD code) {
  // FAILED tests the sign, so the unsigned code has to become an HRESULT first. Plain codes such
  // as 12002 are positive and drop out here.
  const auto result = static_cast<HRESULT>(code);
  return FAILED(result) &&
         (HRESULT_FACILITY(result) == FACILITY_SECURITY || HRESULT_FACILITY(result) == FACILITY_CERT);
}

// Returns the words for `code`, one of those the fetcher meets, or "".
const char* FallbackWords(DWORD code) {
  // Fewer codes have words than FailureOfError sorts: WSATRY_AGAIN, say, ends at "" and is shown
  // by its number alone.
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:
    case ERROR_TIMEOUT: return "the operation timed out";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA: return "the server name could not be resolved";
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case WSAECONNREFUSED:
    case ERROR_CONNECTION_REFUSED: return "could not connect to the server";
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case WSAECONNRESET:
    case WSAECONNABORTED: return "the connection was reset or ended";
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH: return "the server cannot be reached";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "the server's answer is invalid";
    case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW: return "the answer's headers are too large";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: return "the TLS handshake failed";
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    // The HRESULT constants are negative, and a case label of a switch over an unsigned DWORD may
    // not narrow, hence the casts.
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
    case static_cast<DWORD>(SEC_E_UNTRUSTED_ROOT): return "the certificate's authority is not trusted";
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case static_cast<DWORD>(CERT_E_CN_NO_MATCH): return "the certificate is for another host name";
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case static_cast<DWORD>(CERT_E_EXPIRED): return "the certificate has expired or is not yet valid";
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case static_cast<DWORD>(CERT_E_WRONG_USAGE): return "the certificate is not for a TLS server";
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case static_cast<DWORD>(CRYPT_E_REVOKED): return "the certificate is revoked";
    case static_cast<DWORD>(CERT_E_CHAINING): return "the certificate's chain cannot be built";
    default:
      // The range check keeps HRESULTs out of this branch. FailureOfError calls those kCertificate
      // too, but they may come from the handshake and get the wider words below.
      return code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST &&
                     internal::FailureOfError(code) == FetchFailure::kCertificate
                 ? "the server's certificate is not valid"
             : IsSecurityResult(code) ? "the TLS layer refused the certificate or the handshake"
                                      : "";
  }
}

// Returns the words for `code` for a system without its text: its number,
// in hexadecimal for an HRESULT, and what the fetcher knows of it.
std::string FallbackErrorText(DWORD code) {
  const bool winhttp = code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST;
  char number[32];
  // HRESULTs of failures have the top bit set and are usually looked up in hexadecimal. So 12002
  // gives "WinHTTP error 12002: the operation timed out", and CERT_E_EXPIRED starts with "error
  // 0x800B0101".
  std::snprintf(number, sizeof number, code >= 0x80000000 ? "0x%08lX" : "%lu",
                static_cast<unsigned long>(code));
  std::string text = (winhttp ? "WinHTTP error " : "error ") + std::string(number);
  const std::string_view words = FallbackWords(code);
  return words.empty() ? text : text + ": " + std::string(words);
}

}  // namespace

// Only ERROR_SUCCESS gives kNone; Fail, which records calls that failed, turns that into kOther.
FetchFailure FailureOfError(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return FetchFailure::kNone;
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:
    case ERROR_TIMEOUT:
    case WAIT_TIMEOUT:
    case ERROR_SEM_TIMEOUT:
      return FetchFailure::kTimeout;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case WSAHOST_NOT_FOUND:
    case WSATRY_AGAIN:
    case WSANO_RECOVERY:
    case WSANO_DATA:
      return FetchFailure::kNoSuchHost;
    // kNoConnection covers connections lost midway, such as WSAECONNRESET, as well as those never
    // made.
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case WSAECONNREFUSED:
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETRESET:
    case WSAENETDOWN:
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAEHOSTDOWN:
    case WSAENOTCONN:
    case WSAESHUTDOWN:
    case ERROR_CONNECTION_REFUSED:
    case ERROR_CONNECTION_ABORTED:
    case ERROR_NETNAME_DELETED:
    case ERROR_HOST_UNREACHABLE:
    case ERROR_NETWORK_UNREACHABLE:
      return FetchFailure::kNoConnection;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
      return FetchFailure::kCertificate;
    case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW:
      return FetchFailure::kHeadersTooLarge;
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return FetchFailure::kBadAnswer;
    default:
      // HRESULTs have no cases above, so the facility decides for them.
      return IsSecurityResult(code) ? FetchFailure::kCertificate : FetchFailure::kOther;
  }
}

std::string ErrorText(DWORD code) {
  wchar_t* text = nullptr;
  // The module is searched before the system, since the texts of WinHTTP's codes are in
  // winhttp.dll. IGNORE_INSERTS leaves placeholders such as %1 as they stand, as no arguments are
  // passed for them. With ALLOCATE_BUFFER the call stores a pointer of its own in `text`, hence
  // the cast of its address.
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                    FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                GetModuleHandleW(L"winhttp.dll"), code, 0,
                                reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return FallbackErrorText(code);
  // System messages usually end in a full stop and a line break, which would break up a longer
  // line: "Timed out.\r\n" becomes "Timed out".
  while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r' ||
                        text[length - 1] == L' ' || text[length - 1] == L'.')) {
    --length;
  }
  // Only `length` was shortened, not the buffer, so the view has to carry it. The copy is made
  // before LocalFree releases the buffer.
  std::string utf8 = Utf8(std::wstring_view(text, length));
  LocalFree(text);
  // A message of nothing but stripped characters ends up empty, and the fallback, which has at
  // least the number, takes its place.
  return utf8.empty() ? FallbackErrorText(code) : utf8;
}

}  // namespace tessarin::web::internal
