// The chunk framing of HTTP bodies, whole and cut into pieces anywhere.
#include "netlib/chunked_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace trovel {
namespace {

// kOpen stands for input that ran out while the decoder was neither done nor malformed, which is
// how a body cut off by a closed connection looks.
enum class End { kDone, kOpen, kMalformed };

struct Decoded {
    std::string body;
    size_t taken = 0;
    End end = End::kOpen;
};

// Feeds input in pieces of piece bytes (0: whole).
Decoded Decode(const std::string& input, size_t piece) {
    ChunkedDecoder decoder;
    Decoded decoded;
    // Empty input makes step 0, but the loop then has nothing to visit and does not spin.
    size_t step = piece == 0 ? input.size() : piece;
    for (size_t at = 0; at < input.size() && !decoder.done() && !decoder.malformed(); at += step) {
        std::string_view arrived = std::string_view(input).substr(at, step);
        // The loop moves on by a whole step whatever Take returns, so taken reaches the input size
        // only if the decoder consumed each piece in full.
        decoded.taken += decoder.Take(arrived, [&](std::string_view data) {
            decoded.body += data;
            return true;
        });
    }
    decoded.end = decoder.done() ? End::kDone : decoder.malformed() ? End::kMalformed : End::kOpen;
    return decoded;
}

TEST(ChunkedDecoder, DecodesWellFormedBodiesHoweverTheyArrive) {
    struct Case {
        std::string input;
        std::string body;
    };
    const Case cases[] = {
        {"5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", "hello world"},
        {"5\nhello\n0\n\n", "hello"},                                    // bare line feeds
        {"A;name=value\r\n0123456789\r\n0\r\n\r\n", "0123456789"},       // an extension
        {"5 \r\nhello\r\n0\r\nX-Sum: 1\r\nX-More: 2\r\n\r\n", "hello"},  // a trailer
        {"0000000000000000003\r\nabc\r\n0\r\n\r\n", "abc"},              // leading zeros
        {"0\r\n\r\n", ""},
    };
    for (const Case& c : cases) {
        // Pieces of one byte put a cut between CR and LF and inside the longer size lines.
        for (size_t piece : {0, 1, 2, 7}) {
            SCOPED_TRACE(c.input + " in pieces of " + std::to_string(piece));
            Decoded decoded = Decode(c.input, piece);
            EXPECT_EQ(decoded.end, End::kDone);
            EXPECT_EQ(decoded.body, c.body);
            EXPECT_EQ(decoded.taken, c.input.size());
        }
    }
}

TEST(ChunkedDecoder, TellsACutBodyFromAMalformedOne) {
    struct Case {
        std::string input;
        End end;
    };
    // Size 3 with hello behind it fails at the second l, where the line end of the chunk is due.
    // Nineteen digits with leading zeros pass in the test above, but sixteen significant ones do
    // not. The last two rows hold a size line with 5000 bytes of extension and a trailer of 70000
    // bytes.
    const Case cases[] = {
        {"5\r\nhel", End::kOpen},                      // cut inside a chunk
        {"5\r\nhello\r\n", End::kOpen},                // no last chunk
        {"5\r\nhello\r\n0\r\n", End::kOpen},           // no end of the trailer
        {"3\r\nhello\r\n0\r\n\r\n", End::kMalformed},  // more data than the size said
        {"5\r\nhelloX\r\n", End::kMalformed},
        {"zz\r\n", End::kMalformed},
        {"\r\n", End::kMalformed},
        {"5\r\r\nhello\r\n", End::kMalformed},      // a lone CR
        {"1000000000000000\r\n", End::kMalformed},  // sixteen digits
        {"1;" + std::string(5000, 'x') + "\r\n", End::kMalformed},
        {"0\r\n" + std::string(70000, 'x'), End::kMalformed},
    };
    for (const Case& c : cases) {
        for (size_t piece : {0, 1}) {
            SCOPED_TRACE(c.input.substr(0, 40) + " in pieces of " + std::to_string(piece));
            EXPECT_EQ(Decode(c.input, piece).end, c.end);
        }
    }
}

TEST(ChunkedDecoder, LeavesWhatFollowsTheBody) {
    Decoded decoded = Decode("2\r\nok\r\n0\r\n\r\nHTTP/1.1 200 OK", 0);
    EXPECT_EQ(decoded.end, End::kDone);
    EXPECT_EQ(decoded.taken, 12u);
}

}  // namespace
}  // namespace trovel
