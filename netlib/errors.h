// Error ids of the library's string table (netlib/error_texts.cpp).
#pragma once

#include <stdint.h>

namespace trovel {

enum ErrorId : uint32_t {
    kErrConnect = 1,
    kErrResolveHost = 2,
    kErrRetrieveUrl = 4,
    kErrHeader = 5,
    kErrFtpLogin = 7,
    kErrListing = 8,
    kErrFile = 9,
    kErrRetrieveSelector = 10,
    kErrGopherMenu = 11,
    kErrNoProtocol = 12,
    kErrParseUrl = 13,
    kErrNoHost = 14,
    kErrSendSelector = 15,
    kErrTransactionInProgress = 16,
    kErrNoNewsServer = 17,
    kErrNoLoginId = 18,
    kErrNoPassword = 19,
    kErrTempFile = 20,
    kErrNewsConnect = 21,
    kErrNewsGroup = 22,
    kErrNewsArticle = 23,
    kErrPost = 24,
    kErrSocket = 25,
    kErrSendOnSocket = 26,
    kErrRecvOnSocket = 27,
    kErrListenSocket = 28,
    kErrBindSocket = 29,
    kErrResolveService = 30,
    kErrMail = 31,
    kErrAccept = 33,
    kErrAllocation = 34,
    kErrNotStarted = 35,
    kErrStartupFailed = 36,
    kErrTlsHandshake = 37,
    kErrCertUnknownCa = 38,
    kErrCertWrongName = 39,
    kErrCertExpired = 40,
    kErrCertSelfSigned = 41,
    kErrCertNotVerified = 42,
    kErrNoCaStore = 43,
    kErrCaFile = 44,
    kErrProxyTunnel = 45,
    kErrTransferTimedOut = 50,
    kErrBodyCutShort = 53,
    kErrNoResponse = 54,
    kErrBodyMalformed = 55,
};

}  // namespace trovel
