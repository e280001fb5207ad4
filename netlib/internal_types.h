// The internal type codes of FetchRecord::internalType.
#pragma once

#include <stdint.h>

namespace trovel {

enum InternalType : int32_t {
    kTypeUnknown = 1,
    kTypeHttp = 2,
    kTypeHttps = 3,
    kTypeGopherText = 10,
    kTypeGopherMenu = 11,
    kTypeGopherSearch = 12,
    kTypeGopherFile = 13,
    kTypeGopherImage = 14,
    kTypeGopherSound = 15,
    kTypeGopherOther = 16,
    kTypeFtp = 20,
    kTypeNewsGroup = 30,
    kTypeNewsArticle = 31,
    kTypeNewsPreviousRange = 32,
    kTypeNewsNextRange = 33,
    kTypeCso = 40,
    kTypeMail = 49,
    kTypeLocalFile = 50,
};

inline bool IsHttpType(int32_t type) {
    return type == kTypeHttp || type == kTypeHttps;
}

inline bool IsNewsType(int32_t type) {
    return type >= kTypeNewsGroup && type <= kTypeNewsNextRange;
}

}  // namespace trovel
