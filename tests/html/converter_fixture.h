// Converting small documents and looking at what they write.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/job_settings.h"
#include "html/html_converter.h"
#include "platform/text_metrics.h"
#include "tests/flatfile/string_sink.h"
#include "tests/html/flat_file_syntax.h"
#include "tests/support/local_conversion_run.h"
#include "tests/support/temp_dir.h"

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

    // Converts bytes as document urlId with the given content type and
    // returns what the flat file received, which must be well-formed.
    std::string Convert(const std::string& bytes, const std::string& contentType = "text/html",
                        uint32_t urlId = 12) {
        FetchRecord fetch = Fetch(bytes, contentType);
        StringSink flat;
        HtmlConverter converter(settings, run, level, urlId, &definitions, &flat, fetch);
        converter.convert();
        lastKind = converter.contentKind();
        EXPECT_EQ(FlatFileSyntaxError(flat.bytes()), "") << flat.bytes();
        return flat.bytes();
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

    FetchRecord Fetch(const std::string& bytes, const std::string& contentType) {
        FetchRecord fetch{};
        std::string path = dir.file("document");
        WriteFile(path, bytes);
        std::strncpy(fetch.resultFile, path.c_str(), sizeof fetch.resultFile - 1);
        std::strncpy(fetch.contentType, contentType.c_str(), sizeof fetch.contentType - 1);
        std::strncpy(fetch.url, url.c_str(), sizeof fetch.url - 1);
        std::strncpy(fetch.nativeFileName, "a.txt", sizeof fetch.nativeFileName - 1);
        return fetch;
    }

    HundredTwipsMetrics metrics;
    TempDir dir;
    JobSettings settings;
    LocalConversionRun run;
    StringSink definitions;
    std::string url = "http://h/d/a.html";
    uint8_t level = 1;
    ContentKind lastKind = ContentKind::Unreadable;
};

}  // namespace gtrx::test
