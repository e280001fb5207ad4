#include "netlib/http_framing.h"

#include <strings.h>

#include <optional>

#include "netlib/http_response.h"
#include "netlib/text_helpers.h"

namespace trovel {
namespace {

bool NameIs(std::string_view name, std::string_view wanted) {
    return name.size() == wanted.size() &&
           strncasecmp(name.data(), wanted.data(), name.size()) == 0;
}

std::string_view Trimmed(std::string_view text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Calls take for each element of a comma-separated list, trimmed; empty ones
// are skipped.
template <typename Take>
void ForEachListElement(std::string_view list, Take take) {
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view element = Trimmed(list.substr(0, comma));
        if (!element.empty()) {
            take(element);
        }
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
}

// The value of a Content-Length field, or none when it is no number (or too
// large to be one).
std::optional<uint64_t> LengthValue(std::string_view text) {
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

// "HTTP/1.1" keeps connections by default, "HTTP/1.0" does not.
bool IsHttp11(std::string_view head) {
    return head.starts_with("HTTP/1.") && head.size() > 7 && head[7] >= '1' && head[7] <= '9';
}

bool HasNoBody(int32_t status, bool headRequest) {
    return headRequest || (status >= 100 && status < 200) || status == 204 || status == 304;
}

}  // namespace

ResponseFraming ReadFraming(std::string_view head, int32_t status, bool headRequest) {
    bool close = false;
    bool keepAliveAsked = false;
    bool transferCoded = false;
    bool chunked = false;
    std::string transferCodings;  // those before the chunked framing
    bool lengthValid = true;
    std::optional<uint64_t> length;
    ResponseFraming framing;
    ForEachHeaderField(head, [&](std::string_view name, std::string_view value) {
        if (NameIs(name, "connection")) {
            ForEachListElement(value, [&](std::string_view token) {
                close = close || NameIs(token, "close");
                keepAliveAsked = keepAliveAsked || NameIs(token, "keep-alive");
            });
        } else if (NameIs(name, "transfer-encoding")) {
            ForEachListElement(value, [&](std::string_view coding) {
                transferCoded = true;
                if (chunked) {
                    transferCodings +=
                        (transferCodings.empty() ? "" : ", ") + std::string("chunked");
                }
                chunked = NameIs(coding, "chunked");  // the framing comes last
                if (!chunked && !NameIs(coding, "identity")) {
                    transferCodings += (transferCodings.empty() ? "" : ", ") + Lowered(coding);
                }
            });
        } else if (NameIs(name, "content-length")) {
            // "5, 5" and repeated fields that agree are one length.
            ForEachListElement(value, [&](std::string_view element) {
                std::optional<uint64_t> one = LengthValue(element);
                lengthValid = lengthValid && one && (!length || *length == *one);
                length = one;
            });
        } else if (NameIs(name, "content-encoding")) {
            ForEachListElement(value, [&](std::string_view coding) {
                if (!NameIs(coding, "identity")) {
                    framing.contentEncoding +=
                        (framing.contentEncoding.empty() ? "" : ", ") + Lowered(coding);
                }
            });
        }
    });
    // Codings applied on the way are undone like those of the content, after
    // them.
    if (!transferCodings.empty()) {
        framing.contentEncoding += (framing.contentEncoding.empty() ? "" : ", ") + transferCodings;
    }
    if (HasNoBody(status, headRequest)) {
        framing.body = ResponseFraming::Body::kNone;
    } else if (transferCoded) {
        framing.body =
            chunked ? ResponseFraming::Body::kChunked : ResponseFraming::Body::kUntilClose;
    } else if (length && lengthValid) {
        framing.body = ResponseFraming::Body::kLength;
        framing.length = *length;
    }
    framing.keepAlive = framing.body != ResponseFraming::Body::kUntilClose && !close &&
                        (IsHttp11(head) || keepAliveAsked);
    return framing;
}

}  // namespace trovel
