// The errors that a WinHTTP call leaves in GetLastError, as the fetcher
// tells them: WinHTTP's own (12000 and up), the socket layer's that Wine's
// WinHTTP hands up as they are (WSAETIMEDOUT, ...), the system's, and the
// TLS layer's (SEC_E_..., CERT_E_...).
#ifndef TESSARIN_WEB_INTERNAL_WINDOWS_WINHTTP_ERRORS_H_
#define TESSARIN_WEB_INTERNAL_WINDOWS_WINHTTP_ERRORS_H_

#include <windows.h>

#include <string>

#include "tessarin/web/fetch.h"

namespace tessarin::web::internal {

// Returns the kind of failure that `code` is: kNone for 0, kOther for any
// code it does not know.
[[nodiscard]] FetchFailure FailureOfError(DWORD code);

// Returns the system's text for `code` (WinHTTP's messages first) without
// its line end and final period, or the fetcher's own words where the
// system has none (Wine's winhttp.dll has no messages).
[[nodiscard]] std::string ErrorText(DWORD code);

}  // namespace tessarin::web::internal

#endif  // TESSARIN_WEB_INTERNAL_WINDOWS_WINHTTP_ERRORS_H_
