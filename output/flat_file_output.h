// The output of a retrieval run: the flat file and its object definitions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/run_output.h"
#include "flatfile/file_sink.h"
#include "html/conversion_input.h"
#include "output/run_conversion.h"
#include "output/staging_area.h"
#include "search/background_index.h"

namespace gtrx {

// Creates the destination flat file with its fixed header and, beside it,
// the object definition file; converts each retrieved document into the flat
// file; reports how large the output has grown. One per run: begin before the
// first document, convertDocument per document, end after the last.
//
// Both files and the images are staged beside the destination (StagingArea)
// and take the places of the old output at the end, when no write failed and
// the run converted a document or there was no flat file yet: a run that
// fails keeps the previous output, and its images go. The first write that
// fails, to either file, to an image file, to the run's log or while
// closing, is kept as writeFailure(); the output then takes no more
// documents.
class FlatFileOutput : public RunOutput {
  public:
    FlatFileOutput() = default;
    FlatFileOutput(const FlatFileOutput&) = delete;
    FlatFileOutput& operator=(const FlatFileOutput&) = delete;
    ~FlatFileOutput() override;

    // Completes or removes what runs of the same destination that died left
    // behind, then creates the files. Reports the files that cannot be created
    // (ReportErrorKind, naming the destination); false only when the flat
    // file itself cannot be: a missing object definition file leaves the
    // output usable. A header that cannot be written is a write failure.
    bool begin(const JobSettings& settings, RetrievalRun& run) override;

    // Errors while converting are reported (in an attended run) and give
    // false; so does a write that failed, which is kept instead. The fetched
    // file may always be deleted afterwards (*deleteInputOut true).
    bool convertDocument(uint8_t level, bool* deleteInputOut, uint32_t* outputSizeOut,
                         uint32_t urlId, const FetchRecord* fetch) override;

    EmptyDocument emptyDocument() const override { return emptyDocument_; }
    InlineImageScan inlineImageScan() const override;

    // Hands every byte written so far to the system and returns the flat
    // file's length plus the bytes of the image files placed beside it (not
    // counting the object definition file).
    uint32_t outputSize();

    const Error* writeFailure() const override { return writeFailure_ ? &*writeFailure_ : nullptr; }

    void end() override;
    void discard() override;

    // What the destination holds on disk: after a replacing end, the flat
    // file's length plus the bytes of the images placed beside it; else the
    // length of the file at the destination (0 when there is none).
    uint32_t sizeOnDisk() const override;

    // The object definition file beside destination: the extension of the
    // last path component replaced by "DEF" ("/out/site.vff" gives
    // "/out/site.DEF"). A component without extension, or one whose
    // extension already is "DEF", gets ".DEF" appended, so that the two
    // files never share a path.
    static std::string ObjectDefinitionPath(const std::string& destination);

  private:
    // The staged file that create makes, as a sink; null, after reporting
    // the failure, when it cannot be made.
    std::unique_ptr<FileSink> createSink(File (StagingArea::*create)());
    void writeHeader();
    // Keeps the first write failure of either file, naming its destination;
    // true when one is kept.
    bool noteFailures();
    void keepFailure(const Error& error, const std::string& path);
    // Closes both files and puts the output in place, or drops it.
    void closeFiles();

    const JobSettings* settings_ = nullptr;
    RetrievalRun* run_ = nullptr;
    ConversionOptions options_;  // of every document of the run
    std::unique_ptr<RunConversion> conversion_;
    std::string objectDefinitionPath_;
    std::unique_ptr<StagingArea> staging_;
    std::unique_ptr<FileSink> flatFile_;
    std::unique_ptr<BackgroundIndex> index_;  // of flatFile_, as it is written
    std::unique_ptr<FileSink> objectDefinitionFile_;
    std::optional<Error> writeFailure_;
    uint32_t documentsConverted_ = 0;
    uint32_t outputSize_ = 0;
    uint32_t imageBytes_ = 0;
    bool headerWritten_ = false;  // image definitions are then marked for copying
    bool replaced_ = false;       // end put this run's output in place
    EmptyDocument emptyDocument_ = EmptyDocument::None;
};

}  // namespace gtrx
