/*
 * Inflates a gzip or deflate body piece by piece and hands the output to a callback in blocks of
 * up to 64 KB. Take drives the phases of Stream: coded data goes to Inflate, while the start of a
 * deflate body and the gap after a gzip member hold bytes back until two of them decide how to go
 * on. An error while inflating leaves the stream in kBroken with its reason in stop, which later
 * calls of Take return again. Finish, called after the last input, tells whether the data came to
 * a proper end.
 */
#include "netlib/content_decoder.h"

#include <string.h>
#include <strings.h>
#include <zlib.h>

#include <algorithm>
#include <string>

namespace trovel {
namespace {

constexpr size_t kOutputBlock = 64 * 1024;
constexpr int kGzipOrZlibWindow = 15 + 32;  // the header says which
constexpr int kZlibWindow = 15;
// A negative window size tells zlib to expect neither header nor checksum.
constexpr int kRawDeflateWindow = -15;

bool Is(std::string_view coding, const char* name) {
    return coding.size() == strlen(name) && strncasecmp(coding.data(), name, coding.size()) == 0;
}

// Whether two bytes begin a zlib stream: "deflate" comes with that wrapper
// or, from some servers, without it.
bool StartsZlibStream(std::string_view two) {
    // The low four bits name the method (8 is deflate), the high four the window size, and the
    // pair must divide by 31: 78 9C is 30876, or 31 * 996.
    unsigned first = static_cast<unsigned char>(two[0]);
    unsigned second = static_cast<unsigned char>(two[1]);
    return (first & 0x0f) == 8 && (first >> 4) <= 7 && (first * 256 + second) % 31 == 0;
}

bool StartsGzipMember(std::string_view two) {
    return static_cast<unsigned char>(two[0]) == 0x1f && static_cast<unsigned char>(two[1]) == 0x8b;
}

}  // namespace

bool IsDecodableCoding(std::string_view coding) {
    return Is(coding, "gzip") || Is(coding, "x-gzip") || Is(coding, "deflate");
}

struct ContentDecoder::Stream {
    enum class Phase {
        kStart,           // deflate: its first two bytes tell its wrapper
        kData,            // inside the coded data
        kBetweenMembers,  // gzip: a member ended; two bytes tell whether another begins
        kEnded,
        kBroken,
    };

    z_stream z = {};
    bool open = false;
    bool gzip = false;  // a gzip member may follow the one that ends
    Phase phase = Phase::kData;
    std::string held;  // bytes kept back until two of them decide
    uint64_t limit = 0;
    uint64_t produced = 0;
    Result stop = Result::kOk;  // why the data stopped being taken
    unsigned char output[kOutputBlock];

    ~Stream() {
        if (open) {
            inflateEnd(&z);
        }
    }

    // Starts a fresh inflate state, first freeing the one a previous gzip member used.
    bool Open(int windowBits) {
        if (open) {
            inflateEnd(&z);
        }
        z = {};
        open = inflateInit2(&z, windowBits) == Z_OK;
        gzip = windowBits == kGzipOrZlibWindow;
        phase = open ? Phase::kData : Phase::kBroken;
        return open;
    }

    // Inflates coded bytes; the count of them taken.
    size_t Inflate(std::string_view coded, const std::function<bool(std::string_view)>& out) {
        const unsigned char* next = reinterpret_cast<const unsigned char*>(coded.data());
        size_t left = coded.size();
        // A full output block may leave more output waiting inside the stream.
        for (bool more = left > 0; more && phase == Phase::kData;) {
            z.next_in = const_cast<unsigned char*>(next);
            z.avail_in = static_cast<uInt>(std::min<size_t>(left, UINT32_MAX));
            z.next_out = output;
            z.avail_out = kOutputBlock;
            int status = inflate(&z, Z_NO_FLUSH);
            size_t used = static_cast<size_t>(z.next_in - next);
            size_t made = kOutputBlock - z.avail_out;
            next += used;
            left -= used;
            // Z_BUF_ERROR only says that no progress was possible, as when the extra round after a
            // full output block finds nothing waiting.
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                return Fail(Result::kMalformed, coded.size());
            }
            if (made > 0 && !Emit(made, out)) {
                return coded.size();
            }
            if (status == Z_STREAM_END) {
                // Input after the stream's end stays uncounted, so that Take can look there for
                // another member.
                phase = gzip ? Phase::kBetweenMembers : Phase::kEnded;
            } else if (used == 0 && made == 0 && left > 0) {
                return Fail(Result::kMalformed, coded.size());
            }
            more = left > 0 || made == kOutputBlock;
        }
        return coded.size() - left;
    }

    bool Emit(size_t made, const std::function<bool(std::string_view)>& out) {
        produced += made;
        // The block that crosses the limit is withheld whole: with a limit of 100000, a first
        // block of 65536 bytes is passed on and a second full one is not.
        if (produced > limit) {
            Fail(Result::kTooLarge, 0);
            return false;
        }
        if (!out(std::string_view(reinterpret_cast<const char*>(output), made))) {
            Fail(Result::kStopped, 0);
            return false;
        }
        return true;
    }

    size_t Fail(Result why, size_t taken) {
        stop = why;
        phase = Phase::kBroken;
        return taken;
    }
};

ContentDecoder::ContentDecoder(std::string_view coding, uint64_t limit)
    : stream_(std::make_unique<Stream>()) {
    stream_->limit = limit;
    if (Is(coding, "deflate")) {
        stream_->phase = Stream::Phase::kStart;
    } else {
        stream_->Open(kGzipOrZlibWindow);
    }
}

ContentDecoder::~ContentDecoder() = default;

ContentDecoder::Result ContentDecoder::Take(std::string_view input,
                                            const std::function<bool(std::string_view)>& out) {
    Stream& s = *stream_;
    using Phase = Stream::Phase;
    while (!input.empty() && (s.phase == Phase::kStart || s.phase == Phase::kData ||
                              s.phase == Phase::kBetweenMembers)) {
        if (s.phase == Phase::kData) {
            input.remove_prefix(s.Inflate(input, out));
            continue;
        }
        // Input may arrive a byte at a time, so a lone byte waits in held for the next call.
        size_t wanted = std::min(input.size(), 2 - s.held.size());
        s.held.append(input.substr(0, wanted));
        input.remove_prefix(wanted);
        if (s.held.size() < 2) {
            break;
        }
        std::string first = std::move(s.held);
        s.held.clear();
        if (s.phase == Phase::kBetweenMembers && !StartsGzipMember(first)) {
            s.phase = Phase::kEnded;  // what follows the data is no concern of ours
            break;
        }
        s.Open(s.phase == Phase::kStart && !StartsZlibStream(first) ? kRawDeflateWindow
               : s.phase == Phase::kStart                           ? kZlibWindow
                                                                    : kGzipOrZlibWindow);
        // The two bytes that decided are coded data themselves and must reach inflate before the
        // rest of input.
        s.Inflate(first, out);
    }
    return s.phase == Phase::kBroken ? s.stop : Result::kOk;
}

ContentDecoder::Result ContentDecoder::Finish() const {
    using Phase = Stream::Phase;
    switch (stream_->phase) {
        case Phase::kEnded:
        // A gzip body may end after any member, even with one undecided byte still held.
        case Phase::kBetweenMembers:
            return Result::kOk;
        case Phase::kBroken:
            return stream_->stop;
        // Data that stops in these phases was cut short; a deflate body without a single byte
        // counts as such too.
        case Phase::kStart:
        case Phase::kData:
            break;
    }
    return Result::kMalformed;
}

}  // namespace trovel
