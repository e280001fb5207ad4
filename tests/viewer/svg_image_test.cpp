// SVG images as a page shows them: drawn by the SVG module beside the
// program at their own size, fitted to the room and capped, and documents
// built to hang, exhaust memory or read other files drawn safely or not at
// all.
#include "viewer/svg_image.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

// Leaves the tag open and ends in a blank, so each document can add its own attributes and must
// close the tag itself.
const std::string kSvgStart = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";

struct Pixel {
    int red, green, blue, alpha;
};

// Expects four bytes to a pixel and rows without padding: pixel (5, 5) of an image 40 wide starts
// at byte (5 * 40 + 5) * 4 = 820. The coordinates are not checked, so they must lie inside the
// image.
Pixel PixelAt(const Fl_RGB_Image& image, int x, int y) {
    const auto* at = reinterpret_cast<const unsigned char*>(image.data()[0]) +
                     (static_cast<size_t>(y) * image.w() + x) * 4;
    return {at[0], at[1], at[2], at[3]};
}

// Looks for one clearly red pixel anywhere. The thresholds leave room for softened edges, and
// fully transparent pixels do not count, whatever colour they hold.
bool HasRed(const Fl_RGB_Image& image) {
    for (int y = 0; y < image.h(); ++y) {
        for (int x = 0; x < image.w(); ++x) {
            Pixel p = PixelAt(image, x, y);
            if (p.alpha > 0 && p.red > 200 && p.green < 60 && p.blue < 60) {
                return true;
            }
        }
    }
    return false;
}

std::string Repeated(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Writes each document to the same path and reads it back through ReadSvgImage, so a later read in
// a test replaces the file of the one before.
class SvgImageTest : public ::testing::Test {
  protected:
    // The image of document written to a file.
    std::unique_ptr<Fl_RGB_Image> read(const std::string& document, int maxWidth = 1000) {
        WriteFile(path_, document);
        // The caller of ReadSvgImage owns the image; a null result stays null in the pointer and
        // means that nothing was drawn.
        return std::unique_ptr<Fl_RGB_Image>(ReadSvgImage(path_, maxWidth));
    }

    TempDir dir_;
    // The name does not end in .svg, so the reader has to accept a document whatever its file is
    // called.
    std::string path_ = dir_.file("_P000001.IMG");
};

TEST_F(SvgImageTest, DrawsColoursAndTransparencyAsStraightRgba) {
    auto image =
        read("<?xml version=\"1.0\"?>\n<!-- a logo -->\n" + kSvgStart +
             "width=\"40\" height=\"20\">"
             "<rect width=\"20\" height=\"20\" fill=\"#0080ff\"/>"
             "<rect x=\"20\" width=\"20\" height=\"10\" fill=\"red\" fill-opacity=\"0.5\"/>"
             "</svg>");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->w(), 40);
    EXPECT_EQ(image->h(), 20);
    EXPECT_EQ(image->d(), 4);
    Pixel blue = PixelAt(*image, 5, 5);
    EXPECT_EQ((std::array{blue.red, blue.green, blue.blue, blue.alpha}),
              (std::array{0, 128, 255, 255}));
    // Straight alpha keeps the red at its full 255 beside an alpha of about half. Premultiplied
    // bytes would give a red near 128 here.
    Pixel half = PixelAt(*image, 30, 5);
    EXPECT_EQ(half.red, 255);
    // Half of 255 is 127.5, so either way of rounding is accepted.
    EXPECT_NEAR(half.alpha, 128, 1);
    // The second rectangle is only 10 high, so row 15 below it must stay fully transparent.
    EXPECT_EQ(PixelAt(*image, 30, 15).alpha, 0);
}

// A width of 200 in a room of 100 halves both sides to 100 by 50. Centimetres count at 96 pixels
// to the inch: 10 / 2.54 * 96 is 377.95, drawn as 378. Without a usable size the viewBox decides,
// and without that the size is 300 by 150. The last case shows that a very tall image keeps a
// width of at least one pixel when its height is capped.
TEST_F(SvgImageTest, TakesItsOwnSizeFittedToTheRoomAndCapped) {
    struct Case {
        const char* attributes;
        int maxWidth;
        int width, height;
    } cases[] = {
        {"width=\"200\" height=\"100\"", 100, 100, 50},
        {"width=\"50\" height=\"25\"", 500, 50, 25},  // never enlarged
        {"width=\"10cm\" height=\"5cm\"", 1000, 378, 189},
        {"viewBox=\"0 0 30 10\"", 1000, 30, 10},
        {"width=\"100%\" height=\"100%\"", 1000, 300, 150},
        {"", 1000, 300, 150},
        {"width=\"0\" height=\"0\"", 1000, 300, 150},
        {"width=\"1000000000\" height=\"1000000000\"", 100000, kMaxSvgSide, kMaxSvgSide},
        {"width=\"10\" height=\"1000000\"", 1000, 1, kMaxSvgSide},
    };
    for (const Case& c : cases) {
        auto image = read(kSvgStart + c.attributes + "><rect width=\"10\" height=\"10\"/></svg>",
                          c.maxWidth);
        // Must stop here on null, since the size is read from the image next.
        ASSERT_NE(image, nullptr) << c.attributes;
        EXPECT_EQ(image->w(), c.width) << c.attributes;
        EXPECT_EQ(image->h(), c.height) << c.attributes;
    }
}

TEST_F(SvgImageTest, LeavesOutWhatIsNoSvgItCanDraw) {
    // A small well-formed document that other cases build on. With kMaxSvgBytes blanks before it,
    // the whole is still well-formed, so only its length can be the reason to refuse it.
    std::string valid = kSvgStart + "width=\"4\" height=\"4\"/>";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"GIF", "GIF89a\x01\x00\x01\x00"},
        {"plain text", "a text that mentions no image"},
        {"not well-formed", kSvgStart + "><g></svg>"},
        {"gzip-compressed", "\x1F\x8B\x08\x00" + valid},
        {"over the size limit", std::string(kMaxSvgBytes, ' ') + valid},
        {"over the tag limit", kSvgStart + ">" + Repeated("<rect/>", kMaxSvgTags) + "</svg>"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.bytes), nullptr) << c.name;
    }
    // A file that does not exist gives null as well, like one that cannot be drawn.
    EXPECT_EQ(ReadSvgImage(dir_.file("missing.svg"), 100), nullptr);
}

// A file of its own may not reach into others: the red it would bring
// never shows. The data: URL, inside the document, shows that it would.
TEST_F(SvgImageTest, ReadsNothingOutsideTheDocument) {
    // These files stand in the same directory as the document, so the relative name "red.svg"
    // would resolve if it were followed. The id is what the "use" case refers to.
    WriteFile(dir_.file("red.svg"),
              kSvgStart +
                  "width=\"40\" height=\"20\"><rect id=\"r\" width=\"40\" height=\"20\" "
                  "fill=\"red\"/></svg>");
    WriteFile(dir_.file("red.css"), "rect { fill: red }");
    WriteFile(dir_.file("words.txt"), "words from another file");
    std::string dir = dir_.path();
    // Closes the opening svg tag, so any further attribute, such as the XInclude namespace, has to
    // come before it.
    std::string xlink = "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"20\">";
    // The style sheet cases draw this rectangle. It turns red only if the rule in red.css is
    // applied.
    std::string blue = "<rect width=\"40\" height=\"20\" fill=\"blue\"/>";
    // Text from words.txt would be drawn in large red letters, so reading it would show up as red
    // pixels.
    std::string redText = "<text x=\"0\" y=\"18\" font-size=\"40\" fill=\"red\">";
    struct Case {
        const char* name;
        std::string document;
    } cases[] = {
        {"relative image", kSvgStart + xlink +
                               "<image xlink:href=\"red.svg\" width=\"40\" "
                               "height=\"20\"/></svg>"},
        {"absolute image", kSvgStart + xlink + "<image href=\"file://" + dir +
                               "/red.svg\" width=\"40\" height=\"20\"/></svg>"},
        {"use of another file", kSvgStart + xlink + "<use xlink:href=\"red.svg#r\"/></svg>"},
        {"style sheet", "<?xml-stylesheet type=\"text/css\" href=\"file://" + dir +
                            "/red.css\"?>\n" + kSvgStart + xlink + blue + "</svg>"},
        {"CSS import", kSvgStart + xlink + "<style>@import url(\"file://" + dir +
                           "/red.css\");</style>" + blue + "</svg>"},
        {"XInclude", kSvgStart + "xmlns:xi=\"http://www.w3.org/2001/XInclude\" " + xlink + redText +
                         "<xi:include href=\"file://" + dir +
                         "/words.txt\" parse=\"text\"/></text></svg>"},
        {"external entity", "<!DOCTYPE svg [<!ENTITY words SYSTEM \"file://" + dir +
                                "/words.txt\">]>" + kSvgStart + xlink + redText +
                                "&words;</text></svg>"},
    };
    for (const Case& c : cases) {
        auto image = read(c.document);
        // Refusing the whole document is as good as drawing it without the outside part, so null
        // passes too.
        if (image) {
            EXPECT_FALSE(HasRed(*image)) << c.name;
        }
    }
    auto inside =
        read(kSvgStart + xlink +
             "<image href=\"data:image/svg+xml;base64,"
             "PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIHdpZHRoPSI0MCIgaGVpZ2h0"
             "PSIyMCI+PHJlY3Qgd2lkdGg9IjQwIiBoZWlnaHQ9IjIwIiBmaWxsPSJyZWQiLz48L3N2Zz4=\" "
             "width=\"40\" height=\"20\"/></svg>");
    // Here null is a failure. The image must be drawn and red, which shows that image elements
    // work at all and that HasRed would have noticed red in the cases above.
    ASSERT_NE(inside, nullptr);
    EXPECT_TRUE(HasRed(*inside));
}

// Documents built to hang the viewer or exhaust its memory end, drawn
// within the caps or not drawn.
TEST_F(SvgImageTest, EndsOnDocumentsBuiltToExhaustIt) {
    // Each entity holds the one before it ten times, so l1 stands for 10 copies of "lol", l2 for
    // 100 and l12 for 10^12, from a document of only a few hundred bytes.
    std::string laughs = "<!DOCTYPE svg [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 12; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" +
                  Repeated("&l" + std::to_string(i - 1) + ";", 10) + "\">";
    }
    laughs += "]>" + kSvgStart + "width=\"40\" height=\"20\"><text y=\"10\">&l12;</text></svg>";
    // The same growth with elements: each group uses the one before it ten times. The groups stand
    // in defs, where nothing is drawn until the last line refers to u12.
    std::string uses = kSvgStart +
                       "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"20\">"
                       "<defs><rect id=\"u0\" width=\"1\" height=\"1\"/>";
    for (int i = 1; i <= 12; ++i) {
        uses += "<g id=\"u" + std::to_string(i) + "\">" +
                Repeated("<use xlink:href=\"#u" + std::to_string(i - 1) + "\"/>", 10) + "</g>";
    }
    uses += "</defs><use xlink:href=\"#u12\"/></svg>";
    struct Case {
        const char* name;
        std::string document;
    } cases[] = {
        {"nested 20,000 deep", kSvgStart + "width=\"40\" height=\"20\">" + Repeated("<g>", 20000) +
                                   "<rect/>" + Repeated("</g>", 20000) + "</svg>"},
        {"entities of 10^12 characters", laughs},
        {"uses of 10^12 rectangles", uses},
        {"a blur the size of the cap",
         kSvgStart + "width=\"100000\" height=\"100000\"><filter id=\"b\"><feGaussianBlur "
                     "stdDeviation=\"50000\"/></filter><rect width=\"100000\" height=\"100000\" "
                     "filter=\"url(#b)\"/></svg>"},
    };
    // Reaching the end of this loop is the main check, since a document that is expanded in full
    // would not finish. The size matters only if an image comes back.
    for (const Case& c : cases) {
        // The room is as wide as the largest document, so that kMaxSvgSide and not the room has to
        // limit the image.
        auto image = read(c.document, 100000);
        if (image) {
            EXPECT_LE(image->w(), kMaxSvgSide) << c.name;
            EXPECT_LE(image->h(), kMaxSvgSide) << c.name;
        }
    }
}

}  // namespace
}  // namespace gtrx::test
