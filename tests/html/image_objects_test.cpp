// Images as objects: inline images the run retrieves, and documents that
// are images themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "flatfile/image_objects.h"
#include "html/html_converter.h"
#include "tests/html/converter_fixture.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

namespace fs = std::filesystem;
using test::kDocumentHeader;

// Border of an image outside a link and without BORDER: four zero widths, and a 0 as the third
// number after them, where an image in a link has 255.
const std::string kNoBorder = "BR:0.00000,0.00000,0.00000,0.00000,0,0,0,0,0,0,0,0,0,0,DC";

// A run that "retrieves" the images it has bytes for, each URL once, as the
// retrieval run does.
class ImageRun : public LocalConversionRun {
  public:
    // Logs the request before any lookup, so repeated and failed requests show in the list too. A
    // reference copied before yields its old path, one without bytes yields nullopt, and the rest
    // are written to a new file.
    std::optional<CopiedFile> retrieveInlineImage(uint8_t level, std::string_view reference,
                                                  std::string_view base) override {
        requests.push_back(std::string(reference) + " at " + std::to_string(level) + " from " +
                           std::string(base));
        std::string key(reference);
        if (auto earlier = copies.find(key); earlier != copies.end()) {
            // Size 0 keeps a reused copy out of the converter's byte total, which would otherwise
            // count the file again.
            return CopiedFile{earlier->second, 0};
        }
        auto image = images.find(key);
        if (image == images.end()) {
            return std::nullopt;
        }
        std::unique_ptr<NewImageFile> file = createImageFile(imageDirectory);
        file->file().write(image->second);
        file->keep();
        copies[key] = file->path();
        return CopiedFile{file->path(), image->second.size()};
    }
    void reportImageError(std::string_view url) override { errors.emplace_back(url); }

    std::string imageDirectory;                 // where copies go
    std::map<std::string, std::string> images;  // by reference: bytes
    std::map<std::string, std::string> copies;  // by reference: local path
    std::vector<std::string> requests;
    std::vector<std::string> errors;
};

// The converter reads its image directory from options and the run has its own copy of the path.
// The constructor sets both alike, but a test that later changes options.imageDirectory changes
// the converter's side alone.
class ImageObjectTest : public test::ConverterTest {
  protected:
    ImageObjectTest() {
        options.imageDirectory = dir.file("out") + "/";
        images.imageDirectory = options.imageDirectory;
    }

    // Converts bytes, retrieved into a file, with the image run; returns the
    // flat file's bytes.
    std::string ConvertWithImages(const std::string& bytes, const std::string& type = "text/html",
                                  bool fileIsRetrieved = true) {
        // Made on every call because a test may remove the directory between conversions; one that
        // exists is left as it is.
        fs::create_directories(dir.file("out"));
        document = Document("", type);
        document.path = dir.file("document");
        document.fileIsRetrieved = fileIsRetrieved;
        test::WriteFile(document.path, bytes);
        test::StringSink flat;
        HtmlConverter converter(document, options, images, &definitions, &flat);
        converter.convert();
        // The converter is new on each call, so this total covers one conversion. The definitions
        // and the run's requests, copies and errors carry over from call to call.
        imageBytes = converter.imageBytes();
        return flat.bytes();
    }

    // Lists the image files in whatever order the directory gives them, so callers must not tie an
    // index to an image. Each name must be _P, six digits and .IMG.
    std::vector<std::string> ImageFiles() const {
        std::vector<std::string> files;
        for (const auto& file : fs::directory_iterator(dir.file("out"))) {
            std::string name = file.path().filename().string();
            EXPECT_TRUE(std::regex_match(name, std::regex("_P[0-9]{6}\\.IMG"))) << name;
            files.push_back(file.path().string());
        }
        return files;
    }

    test::TempDir dir;
    ImageRun images;
    DocumentToConvert document;
    uint32_t imageBytes = 0;
};

TEST_F(ImageObjectTest, RetrievedImageIsDefinedAndPlacedWithItsBorder) {
    images.images["logo.gif"] = "GIF89a";
    images.images["photo.jpeg"] = "JFIF";
    std::string flat = ConvertWithImages(
        "<IMG SRC=\"logo.gif\">x<A HREF=\"#top\"><IMG SRC=\"logo.gif#p\" BORDER=3></A>"
        "<IMG SRC=photo.jpeg BORDER=2>");
    std::vector<std::string> files = ImageFiles();
    ASSERT_EQ(files.size(), 2u);
    // The content tells the two files apart, since their order in the listing is not fixed.
    std::string logo = test::ReadFile(files[0]) == "GIF89a" ? files[0] : files[1];
    std::string photo = logo == files[0] ? files[1] : files[0];

    // Placed where the tag stood; an image before the first text precedes the note.
    EXPECT_EQ(flat, "<OB:\"00012#logo.gif\",Bitmap," + kNoBorder + ">" + kDocumentHeader +
                        "x\r\n<JL:Jump,\"00012#top\">"
                        "<OB:\"00012#logo.gif#p\",Bitmap,BR:0.02917,0.02917,0.02917,0.02917,0,0,"
                        "255,0,0,0,0,0,0,0,DC><EL>"
                        "<OB:\"00012#photo.jpeg\",Bitmap,BR:0.02917,0.02917,0.02917,0.02917,0,0,0,"
                        "0,0,0,0,0,0,0,DC>");
    // One definition per tag; the same image keeps its one file.
    EXPECT_EQ(definitions.bytes(), "<OD:\"00012#logo.gif\",Bitmap,\"" + logo +
                                       "\",CP>\r\n"
                                       "<OD:\"00012#logo.gif#p\",Bitmap,\"" +
                                       logo +
                                       "\",CP>\r\n"
                                       "<OD:\"00012#photo.jpeg\",Bitmap,\"" +
                                       photo + "\",\"HSIIJPG.DLL\",CP>\r\n");
    // The second request comes without #p. It therefore finds the first copy under the same key
    // and adds 0 bytes, which leaves 6 + 0 + 4 below.
    EXPECT_EQ(images.requests,
              (std::vector<std::string>{"logo.gif at 1 from http://h/d/a.html",
                                        "logo.gif at 1 from http://h/d/a.html",
                                        "photo.jpeg at 1 from http://h/d/a.html"}));
    EXPECT_EQ(imageBytes, 6u + 4u);  // each file counted once
}

TEST_F(ImageObjectTest, ImageNotRetrievedFallsBackToItsAlternativeText) {
    EXPECT_EQ(ConvertWithImages("x<IMG SRC=\"gone.gif\" ALT=\"Gone\"><IMG ALT=\"No source\">"),
              kDocumentHeader + "x\r\n[Gone]\r\n[No source]\r\n");
    EXPECT_EQ(definitions.bytes(), "");
    EXPECT_EQ(images.requests.size(), 1u);  // nothing to ask for without a source

    // The bytes are there this time, so the fallback comes from the option alone. The request
    // count stays at the 1 of the first conversion because no new request is made.
    options.inlineImages = false;
    images.images["a.gif"] = "GIF89a";
    EXPECT_EQ(ConvertWithImages("x<IMG SRC=a.gif ALT=A>"), kDocumentHeader + "x\r\n[A]\r\n");
    EXPECT_EQ(images.requests.size(), 1u);
}

TEST_F(ImageObjectTest, ImageDocumentMovesBesideTheFlatFile) {
    const std::pair<const char*, std::string> cases[] = {
        {"image/gif", "<OB:\"00012#GIF\",Bitmap><RD>"},
        {"image/tiff", "<OB:\"00012#TIF\",Bitmap><RD>"},
        {"image/jpeg", "<OB:\"00012#JPG\",Bitmap><RD>"},
    };
    for (const auto& [type, object] : cases) {
        // Each case needs an empty directory and empty definitions; leftovers of the case before
        // would break the file count and the comparison of the definitions.
        fs::remove_all(dir.file("out"));
        definitions = {};
        std::string flat = ConvertWithImages("picture bytes", type);
        EXPECT_EQ(flat, kDocumentHeader + object) << type;
        std::vector<std::string> files = ImageFiles();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(test::ReadFile(files[0]), "picture bytes");
        EXPECT_FALSE(fs::exists(document.path)) << type;
        std::string filter = std::string(type) == "image/jpeg" ? ",\"HSIIJPG.DLL\"" : "";
        // Cuts the object name out of the expected record: five characters precede it, and
        // 00012#GIF is nine long, as are the names of the other two types.
        std::string name = object.substr(5, 9);
        EXPECT_EQ(definitions.bytes(),
                  "<OD:\"" + name + "\",Bitmap,\"" + files[0] + "\"" + filter + ",CP>\r\n");
        EXPECT_EQ(imageBytes, 13u);
    }
}

// A file URL's document is the user's own file: it is copied, never removed.
TEST_F(ImageObjectTest, ImageDocumentOfAFileUrlStaysWhereItIs) {
    ConvertWithImages("picture bytes", "image/gif", false);
    EXPECT_EQ(ImageFiles().size(), 1u);
    EXPECT_EQ(test::ReadFile(document.path), "picture bytes");
}

TEST_F(ImageObjectTest, ImageDocumentThatCannotBeMovedWritesOnlyItsHeader) {
    // Nothing creates this directory, as ConvertWithImages makes only "out", so the image file
    // cannot be written. The failure is reported under the document's own URL, no object is placed
    // or defined, and the retrieved file stays.
    options.imageDirectory = dir.file("missing") + "/";
    EXPECT_EQ(ConvertWithImages("picture bytes", "image/gif"), kDocumentHeader);
    EXPECT_EQ(images.errors, std::vector<std::string>{"http://h/d/a.html"});
    EXPECT_TRUE(fs::exists(document.path));
    EXPECT_EQ(definitions.bytes(), "");
}

TEST(ImageBorderTest, LinksAreBlueOthersBlackByBorderUnits) {
    // In a link the width is 42 whatever the units, even for 0. Elsewhere it follows them: 2 gives
    // 42, or 21 a unit, a negative number gives 0, and 100000 stops at 32760, which is 1560 * 21,
    // the last multiple of 21 that an int16_t holds.
    const std::tuple<bool, int32_t, int16_t, uint8_t> cases[] = {
        {true, 0, 42, 255}, {true, 5, 42, 255}, {false, 0, 0, 0},
        {false, 2, 42, 0},  {false, -4, 0, 0},  {false, 100000, 32760, 0},
    };
    for (const auto& [inLink, units, width, blue] : cases) {
        BorderRecord border = ImageBorder(inLink, units);
        EXPECT_EQ(border.width, width) << units;
        EXPECT_EQ(border.blue, blue) << units;
    }
}

// Case does not matter and "jp" after the dot is enough, but without a dot there is no extension,
// so plain "jpg" gets no filter.
TEST(ImageFilterForTest, JpegNamesGetTheFilter) {
    EXPECT_EQ(ImageFilterFor("a.jpg"), kJpegFilter);
    EXPECT_EQ(ImageFilterFor("A.JPEG"), kJpegFilter);
    EXPECT_EQ(ImageFilterFor("x.jp"), kJpegFilter);
    EXPECT_EQ(ImageFilterFor("a.gif"), "");
    EXPECT_EQ(ImageFilterFor("jpg"), "");
}

}  // namespace
}  // namespace gtrx
