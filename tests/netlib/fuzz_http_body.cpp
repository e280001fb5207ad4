// Any bytes as a response's head and body: the framing read from the head,
// the chunks and the compressed data of the body, fed in pieces whose sizes
// the first byte picks, must stay within their buffers and the decoded size
// within its limit.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "netlib/chunked_decoder.h"
#include "netlib/content_decoder.h"
#include "netlib/http_framing.h"

namespace {

constexpr uint64_t kLimit = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    size_t piece = data[0] % 64 + 1;
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t split = input.find("\r\n\r\n");
    std::string_view head = input.substr(0, split);
    trovel::ResponseFraming framing = trovel::ReadFraming(head, 200, false);

    trovel::ChunkedDecoder chunks;
    trovel::ContentDecoder gzip(data[0] & 0x80 ? "deflate" : "gzip", kLimit);
    uint64_t decoded = 0;
    auto decode = [&](std::string_view bytes) {
        return gzip.Take(bytes, [&](std::string_view out) {
            decoded += out.size();
            return true;
        }) == trovel::ContentDecoder::Result::kOk;
    };
    std::string_view body = split == std::string_view::npos ? input : input.substr(split + 4);
    for (size_t at = 0; at < body.size(); at += piece) {
        std::string_view arrived = body.substr(at, piece);
        size_t taken = framing.body == trovel::ResponseFraming::Body::kChunked
                           ? chunks.Take(arrived, decode)
                           : (decode(arrived), arrived.size());
        if (taken > arrived.size()) {
            std::abort();
        }
    }
    gzip.Finish();
    if (decoded > kLimit) {
        std::abort();
    }
    return 0;
}
