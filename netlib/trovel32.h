// The exported C interface of libtrovel32.so, the network library.
//
// Callers load the library by name and bind these functions with dlsym; the
// typedefs below name their types. Every function returns 1 for success and
// 0 for failure unless its comment says otherwise; after a failure
// UtlGetLastError() gives the id of the library's error text. Exactly one
// transaction runs at a time. Nothing is thrown across this interface.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One request, allocated and zero-filled by the caller, filled by the library.
// The layout is fixed because it crosses between separately built
// deliverables; every text field is NUL-terminated within its field.
typedef struct FetchRecord {
    uint32_t callerFlag;       // the caller's own; never touched by the library
    int32_t internalType;      // set by the URL parser
    char contentType[256];     // MIME type of the result
    char nativeFileName[256];  // last component of the selector
    char resultFile[256];      // local file holding the result
    uint32_t contentLength;
    int32_t date;  // calendar times of the HTTP headers, -1 when unreadable
    int32_t expires;
    int32_t lastModified;
    char reserved[516];
    char url[512];
    char scheme[12];
    char host[64];
    char port[8];
    char selector[512];
    char loginId[64];
    char password[64];
} FetchRecord;

#ifdef __cplusplus
static_assert(sizeof(FetchRecord) == 2544);
static_assert(offsetof(FetchRecord, callerFlag) == 0);
static_assert(offsetof(FetchRecord, internalType) == 4);
static_assert(offsetof(FetchRecord, contentType) == 8);
static_assert(offsetof(FetchRecord, nativeFileName) == 264);
static_assert(offsetof(FetchRecord, resultFile) == 520);
static_assert(offsetof(FetchRecord, contentLength) == 776);
static_assert(offsetof(FetchRecord, date) == 780);
static_assert(offsetof(FetchRecord, expires) == 784);
static_assert(offsetof(FetchRecord, lastModified) == 788);
static_assert(offsetof(FetchRecord, reserved) == 792);
static_assert(offsetof(FetchRecord, url) == 1308);
static_assert(offsetof(FetchRecord, scheme) == 1820);
static_assert(offsetof(FetchRecord, host) == 1832);
static_assert(offsetof(FetchRecord, port) == 1896);
static_assert(offsetof(FetchRecord, selector) == 1904);
static_assert(offsetof(FetchRecord, loginId) == 2416);
static_assert(offsetof(FetchRecord, password) == 2480);
#endif

// Window messages sent (or, for trace lines, posted) to the caller's windows.
enum {
    TROVEL_STATUS_TEXT_MESSAGE = 0x0400 + 20,  // lParam: status text
    TROVEL_BYTE_COUNT_MESSAGE = 0x0400 + 21,   // lParam: running byte count
    TROVEL_ERROR_TEXT_MESSAGE = 0x0400 + 24,   // wParam: error id, lParam: text
    TROVEL_TRACE_LINE_MESSAGE = 0x0400 + 25,   // lParam: trace line
};

#ifdef __cplusplus
}
#endif
