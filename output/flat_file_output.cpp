#include "output/flat_file_output.h"

#include <algorithm>

#include "engine/retrieval_run.h"
#include "engine/run_messages.h"
#include "foundation/error.h"
#include "html/html_converter.h"

namespace gtrx {
namespace {

constexpr char kStarLine[] = "***********************************************";

EmptyDocument EmptinessOf(const HtmlConverter& converter) {
    if (converter.wroteDocument()) {
        return EmptyDocument::None;
    }
    switch (converter.contentKind()) {
        case ContentKind::NonText:
            return EmptyDocument::Binary;
        case ContentKind::Html:
        case ContentKind::PlainText:
        case ContentKind::Gif:
        case ContentKind::Tiff:
        case ContentKind::Jpeg:
            return EmptyDocument::NoText;
        default:
            return EmptyDocument::KindNotConverted;
    }
}

}  // namespace

FlatFileOutput::~FlatFileOutput() = default;

std::string FlatFileOutput::ObjectDefinitionPath(const std::string& destination) {
    size_t componentStart = destination.rfind('/');
    componentStart = componentStart == std::string::npos ? 0 : componentStart + 1;
    size_t dot = destination.rfind('.');
    if (dot == std::string::npos || dot < componentStart) {
        return destination + ".DEF";
    }
    std::string path = destination.substr(0, dot + 1) + "DEF";
    return path == destination ? destination + ".DEF" : path;
}

// The header is written even when the object definition file could not be
// made: it names the file either way, and the documents still need it.
bool FlatFileOutput::begin(const JobSettings& settings, RetrievalRun& run) {
    settings_ = &settings;
    run_ = &run;
    conversion_ = std::make_unique<RunConversion>(run);
    try {
        flatFile_ = std::make_unique<FileSink>(settings.destination);
    } catch (const Error& error) {
        ReportErrorKind(run, settings.destination, error.kind());
        return false;
    }
    try {
        objectDefinitionFile_ =
            std::make_unique<FileSink>(ObjectDefinitionPath(settings.destination));
    } catch (const Error& error) {
        ReportErrorKind(run, settings.destination, error.kind());
    }
    try {
        writeHeader();
        headerWritten_ = true;
    } catch (const Error& error) {
        ReportErrorKind(run, settings.destination, error.kind());
    }
    return true;
}

void FlatFileOutput::writeHeader() {
    std::string definitionFile = settings_->deffile.empty() ? "default.def" : settings_->deffile;
    const std::string lines[] = {
        "<CM>",
        kStarLine,
        "**            Definition File                **",
        kStarLine,
        "</CM>",
        "",
        "<DI:\"" + definitionFile + "\">",
        "<DI:\"" + ObjectDefinitionPath(settings_->destination) + "\">",
        "<CM>",
        kStarLine,
        "**             Infobase Text                 **",
        kStarLine,
        "</CM>",
        "",
        "<RD>",
    };
    for (const std::string& line : lines) {
        if (!flatFile_->append(line) || !flatFile_->append("\r\n")) {
            throw Error(ErrorKind::FileWrite, 0, settings_->destination);
        }
    }
    if (!flatFile_->flush()) {
        throw Error(ErrorKind::FileWrite, 0, settings_->destination);
    }
}

bool FlatFileOutput::convertDocument(uint8_t level, bool* deleteInputOut, uint32_t* outputSizeOut,
                                     uint32_t urlId, const FetchRecord* fetch) {
    if (deleteInputOut) {
        *deleteInputOut = true;
    }
    emptyDocument_ = EmptyDocument::None;
    if (!fetch || !flatFile_) {
        return false;
    }
    // The retrieved file is not needed after any conversion: an image
    // document's file has been copied beside the flat file by then, and the
    // kinds that are not converted leave nothing that refers to theirs.
    try {
        HtmlConverter converter(*settings_, *conversion_, level, urlId, objectDefinitionFile_.get(),
                                flatFile_.get(), *fetch, headerWritten_);
        converter.convert();
        emptyDocument_ = EmptinessOf(converter);
        flatFile_->flush();
        imageBytes_ = static_cast<uint32_t>(
            std::min<uint64_t>(uint64_t{imageBytes_} + converter.imageBytes(), UINT32_MAX));
    } catch (const Error& error) {
        if (settings_->attend == 1) {
            ReportErrorKind(*run_, "", error.kind());
        }
        return false;
    }
    if (outputSizeOut) {
        *outputSizeOut = outputSize();
    }
    return true;
}

uint32_t FlatFileOutput::outputSize() {
    if (flatFile_) {
        try {
            outputSize_ = static_cast<uint32_t>(
                std::min<uint64_t>(flatFile_->size() + imageBytes_, UINT32_MAX));
        } catch (const Error&) {
            // The size last known stands.
        }
    }
    return outputSize_;
}

// Closing flushes what is still buffered; a failure there is reported, as
// the run would otherwise end believing its output complete.
void FlatFileOutput::end() {
    outputSize();
    for (std::unique_ptr<FileSink>* file : {&flatFile_, &objectDefinitionFile_}) {
        if (!*file) {
            continue;
        }
        try {
            (*file)->close();
        } catch (const Error& error) {
            try {
                ReportErrorKind(*run_, settings_->destination, error.kind());
            } catch (...) {
            }
        }
        file->reset();
    }
}

}  // namespace gtrx
