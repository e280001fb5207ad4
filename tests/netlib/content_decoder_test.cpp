// Undoing gzip and deflate as bodies arrive, in any pieces, with the decoded
// size bounded.
#include "netlib/content_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace trovel {
namespace {

// text deflated with the window bits of zlib's deflateInit2: 15 + 16 gzip,
// 15 zlib, -15 raw.
std::string Compressed(const std::string& text, int windowBits) {
    z_stream z = {};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound is asked for after deflateInit2 because it depends on the stream's settings. It
    // covers the worst case, so the single deflate call below has room to finish and return
    // Z_STREAM_END.
    std::string out(deflateBound(&z, text.size()), '\0');
    // The cast is there because next_in may point to non-const bytes; deflate only reads through
    // it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Cuts off the unused part of the bound, which would otherwise follow the stream as stray zero
    // bytes.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

constexpr int kGzip = 15 + 16;
constexpr int kZlib = 15;
constexpr int kRaw = -15;

struct Decoded {
    ContentDecoder::Result taken = ContentDecoder::Result::kOk;
    ContentDecoder::Result finished = ContentDecoder::Result::kOk;
    std::string text;
};

Decoded Decode(const std::string& coding, const std::string& coded, size_t piece,
               uint64_t limit = UINT32_MAX) {
    ContentDecoder decoder(coding, limit);
    Decoded decoded;
    // Stops at the first result other than kOk, so taken keeps that failure instead of a later
    // piece's result. Finish is called in either case.
    for (size_t at = 0; at < coded.size() && decoded.taken == ContentDecoder::Result::kOk;
         at += piece) {
        decoded.taken =
            decoder.Take(std::string_view(coded).substr(at, piece), [&](std::string_view out) {
                decoded.text += out;
                return true;
            });
    }
    decoded.finished = decoder.Finish();
    return decoded;
}

// 5000 lines of 23 fixed characters plus 18890 digits make 133890 bytes.
const std::string kText = [] {
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text += "<p>line " + std::to_string(i) + " of a page</p>\n";
    }
    return text;
}();

TEST(ContentDecoder, UndoesEveryCodingServersSend) {
    struct Case {
        const char* coding;
        std::string coded;
    };
    const Case cases[] = {
        {"gzip", Compressed(kText, kGzip)},
        {"x-gzip", Compressed(kText, kGzip)},
        {"GZIP", Compressed(kText, kGzip)},
        {"deflate", Compressed(kText, kZlib)},
        {"deflate", Compressed(kText, kRaw)},  // as some servers send it
        // Two gzip members in a row are one body.
        {"gzip", Compressed(kText.substr(0, 1000), kGzip) + Compressed(kText.substr(1000), kGzip)},
    };
    for (const Case& c : cases) {
        for (size_t piece : {size_t{1}, size_t{7}, c.coded.size()}) {
            SCOPED_TRACE(std::string(c.coding) + " in pieces of " + std::to_string(piece));
            Decoded decoded = Decode(c.coding, c.coded, piece);
            EXPECT_EQ(decoded.taken, ContentDecoder::Result::kOk);
            EXPECT_EQ(decoded.finished, ContentDecoder::Result::kOk);
            // Comparing inside EXPECT_TRUE keeps a failure from printing both long texts; only the
            // decoded size is reported.
            EXPECT_TRUE(decoded.text == kText) << decoded.text.size() << " bytes decoded";
        }
    }
    EXPECT_TRUE(IsDecodableCoding("deflate"));
    for (const char* coding : {"br", "zstd", "compress", "gzip, gzip", ""}) {
        EXPECT_FALSE(IsDecodableCoding(coding)) << coding;
    }
}

TEST(ContentDecoder, DamagedOrCutDataIsMalformed) {
    std::string gzip = Compressed(kText, kGzip);
    std::string damaged = gzip;
    // A change in the middle leaves the gzip header intact, so the damage lies in the compressed
    // data.
    damaged[damaged.size() / 2] ^= 0x55;
    // A damaged block may decode to something until the check sum shows it.
    EXPECT_EQ(Decode("gzip", damaged, damaged.size()).finished, ContentDecoder::Result::kMalformed);
    EXPECT_EQ(Decode("gzip", "not compressed at all", 100).taken,
              ContentDecoder::Result::kMalformed);
    // A gzip member ends with 8 bytes of check sum and length, so cutting 10 also takes the last 2
    // bytes of the deflate data. What did arrive is valid, hence Take reports kOk and only Finish
    // can tell that the end is missing.
    Decoded cut = Decode("gzip", gzip.substr(0, gzip.size() - 10), 64);
    EXPECT_EQ(cut.taken, ContentDecoder::Result::kOk);
    EXPECT_EQ(cut.finished, ContentDecoder::Result::kMalformed);
}

TEST(ContentDecoder, ABombStopsAtTheLimit) {
    // 64 << 20 is 67108864 zero bytes, 64 times the limit of 1048576 passed below.
    std::string bomb = Compressed(std::string(64 << 20, '\0'), kGzip);
    ASSERT_LT(bomb.size(), 100000u);
    Decoded decoded = Decode("gzip", bomb, bomb.size(), 1 << 20);
    EXPECT_EQ(decoded.taken, ContentDecoder::Result::kTooLarge);
    EXPECT_LE(decoded.text.size(), size_t{1} << 20);
    // Exactly the limit still fits.
    EXPECT_EQ(Decode("gzip", Compressed(kText, kGzip), 4096, kText.size()).finished,
              ContentDecoder::Result::kOk);
    // With one byte less than the text needs, the failure must come from Take, before Finish is
    // asked.
    EXPECT_EQ(Decode("gzip", Compressed(kText, kGzip), 4096, kText.size() - 1).taken,
              ContentDecoder::Result::kTooLarge);
}

}  // namespace
}  // namespace trovel
