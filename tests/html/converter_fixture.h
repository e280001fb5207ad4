// Converting small documents and looking at what they write.
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <string>

#include "html/html_converter.h"
#include "platform/text_metrics.h"
#include "tests/flatfile/string_sink.h"
#include "tests/html/flat_file_syntax.h"
#include "tests/support/local_conversion_run.h"

namespace gtrx::test {

// The note and jump destination that open document 12 at ConverterTest's
// url, as HundredTwipsMetrics measures them.
inline const std::string kDocumentHeader =
    "<NT:1.18056,0.69444>http://h/d/a.html<CR>URL ID: 00012#</NT><JD:\"00012#\">";

// Measures every byte as 100 twips wide, a line as `height` twips high.
class HundredTwipsMetrics : public platform::TextMetrics {
  public:
    platform::TextExtent measureTimes12(std::string_view text) const override {
        return {static_cast<int>(text.size()) * 100, height};
    }
    int height = 200;
};

class ConverterTest : public ::testing::Test {
  protected:
    ConverterTest() { platform::SetTextMetrics(&metrics); }
    ~ConverterTest() override { platform::SetTextMetrics(nullptr); }

    // bytes in memory (kept by the fixture) as document urlId at url, of
    // contentType.
    DocumentToConvert Document(const std::string& bytes,
                               const std::string& contentType = "text/html", uint32_t urlId = 12) {
        DocumentToConvert document;
        document.url = url;
        document.contentType = contentType;
        document.fileName = "a.txt";
        document.urlId = urlId;
        document.level = level;
        document.bytes = kept_.emplace_back(bytes);
        return document;
    }

    // Converts document with run and returns what the flat file received,
    // which must be well-formed.
    std::string Convert(const DocumentToConvert& document, ConversionRun& through) {
        StringSink flat;
        HtmlConverter converter(document, options, through, &definitions, &flat);
        converter.convert();
        lastKind = converter.contentKind();
        EXPECT_EQ(FlatFileSyntaxError(flat.bytes()), "") << flat.bytes();
        return flat.bytes();
    }

    // Converts bytes as document urlId with the given content type.
    std::string Convert(const std::string& bytes, const std::string& contentType = "text/html",
                        uint32_t urlId = 12) {
        return Convert(Document(bytes, contentType, urlId), run);
    }

    // As Convert, with the document header (note and jump destination of
    // document 12) taken out wherever it stands.
    std::string ConvertBody(const std::string& bytes) {
        std::string out = Convert(bytes);
        size_t note = out.find("<NT:");
        std::string destination = "<JD:\"00012#\">";
        size_t end = out.find(destination);
        if (note == std::string::npos || end == std::string::npos) {
            ADD_FAILURE() << "no document header in " << out;
            return out;
        }
        return out.erase(note, end + destination.size() - note);
    }

    HundredTwipsMetrics metrics;
    ConversionOptions options;
    LocalConversionRun run;
    StringSink definitions;
    std::string url = "http://h/d/a.html";
    uint8_t level = 1;
    ContentKind lastKind = ContentKind::Unreadable;

  private:
    std::list<std::string> kept_;
};

}  // namespace gtrx::test
