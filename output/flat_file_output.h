// The output of a retrieval run: the flat file and its object definitions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/run_output.h"
#include "flatfile/file_sink.h"
#include "output/run_conversion.h"

namespace gtrx {

// Creates the destination flat file with its fixed header and, beside it,
// the object definition file; converts each retrieved document into the flat
// file; reports how large the output has grown. One per run: begin before the
// first document, convertDocument per document, end after the last.
class FlatFileOutput : public RunOutput {
  public:
    FlatFileOutput() = default;
    FlatFileOutput(const FlatFileOutput&) = delete;
    FlatFileOutput& operator=(const FlatFileOutput&) = delete;
    ~FlatFileOutput() override;

    // Reports its failures (the destination path named in each) with
    // ReportErrorKind. False only when the flat file itself cannot be
    // created; a missing object definition file or an incomplete header
    // leave the output usable.
    bool begin(const JobSettings& settings, RetrievalRun& run) override;

    // Errors while converting are reported (in an attended run) and give
    // false; failed writes are no error here. The fetched file may always be
    // deleted afterwards (*deleteInputOut true).
    bool convertDocument(uint8_t level, bool* deleteInputOut, uint32_t* outputSizeOut,
                         uint32_t urlId, const FetchRecord* fetch) override;

    EmptyDocument emptyDocument() const override { return emptyDocument_; }

    // Hands every byte written so far to the system and returns the flat
    // file's length plus the bytes of the image files placed beside it (not
    // counting the object definition file).
    uint32_t outputSize();

    void end() override;

    // The object definition file beside destination: the extension of the
    // last path component replaced by "DEF" ("/out/site.vff" gives
    // "/out/site.DEF"). A component without extension, or one whose
    // extension already is "DEF", gets ".DEF" appended, so that the two
    // files never share a path.
    static std::string ObjectDefinitionPath(const std::string& destination);

  private:
    void writeHeader();

    const JobSettings* settings_ = nullptr;
    RetrievalRun* run_ = nullptr;
    std::unique_ptr<RunConversion> conversion_;
    std::unique_ptr<FileSink> flatFile_;
    std::unique_ptr<FileSink> objectDefinitionFile_;
    uint32_t outputSize_ = 0;
    uint32_t imageBytes_ = 0;
    bool headerWritten_ = false;  // image definitions are then marked for copying
    EmptyDocument emptyDocument_ = EmptyDocument::None;
};

}  // namespace gtrx
