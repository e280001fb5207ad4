// Undoing the content coding of an HTTP body (gzip, deflate) as its bytes
// arrive, with the decoded size bounded.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <string_view>

namespace trovel {

// Whether coding (a Content-Encoding as ReadFraming lists it) is one the
// library decodes: "gzip", "x-gzip" or "deflate", alone.
bool IsDecodableCoding(std::string_view coding);

class ContentDecoder {
  public:
    enum class Result {
        kOk,
        kMalformed,  // the coded data is damaged, or (at finish) ended early
        kTooLarge,   // more than limit bytes would come out of it
        kStopped,    // out refused more
    };

    // A decoder for coding (IsDecodableCoding) whose output may reach limit
    // bytes, and not one more.
    ContentDecoder(std::string_view coding, uint64_t limit);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // Decodes the coded bytes in input, handing the decoded ones to out
    // (which returns false to stop). Bytes after the end of the coded data
    // are ignored, except that a gzip member may follow another.
    Result Take(std::string_view input, const std::function<bool(std::string_view)>& out);

    // At the end of the body: kMalformed when the coded data had not ended.
    Result Finish() const;

  private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
};

}  // namespace trovel
