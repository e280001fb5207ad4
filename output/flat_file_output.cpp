#include "output/flat_file_output.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "engine/retrieval_run.h"
#include "engine/run_messages.h"
#include "flatfile/image_objects.h"
#include "foundation/error.h"
#include "foundation/field_text.h"
#include "html/code_strings.h"
#include "html/html_converter.h"
#include "output/inline_image_scan.h"
#include "platform/program_files.h"
#include "search/background_index.h"

namespace gtrx {
namespace {

constexpr char kStarLine[] = "***********************************************";

// lstat does not follow links, so a symbolic link to nothing still counts as existing. Any lstat
// failure counts as absent.
bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Meaningful after convert() has run. Whether a document was written is asked first; the content
// kind serves only to explain why nothing was.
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

DocumentToConvert DocumentOf(const FetchRecord& fetch, uint32_t urlId, uint8_t level) {
    DocumentToConvert document;
    document.url = FieldText(fetch.url);
    document.contentType = FieldText(fetch.contentType);
    document.fileName = FieldText(fetch.nativeFileName);
    document.urlId = urlId;
    document.level = level;
    document.path = FieldText(fetch.resultFile);
    document.fileIsRetrieved = fetch.callerFlag == 0;
    return document;
}

ConversionOptions OptionsOf(const JobSettings& settings) {
    ConversionOptions options;
    options.browser = settings.browser;
    options.followLinks = settings.expansion == 1;
    options.inlineImages = settings.get_inline_images == 1;
    options.imageDirectory = DestinationDirectory(settings.destination);
    // Looked up once a run: finding the program's folder reads a link and
    // looks at two files.
    options.placeholderImage = ProgramFile("DEFAULT.BMP");
    options.asciiFallback = settings.ascii_fallback == 1;
    return options;
}

}  // namespace

FlatFileOutput::~FlatFileOutput() = default;

// The dot must lie in the last component: "/out.d/site" has its dot at 4 but the component starts
// at 7, so the result is "/out.d/site.DEF". "/out/site.DEF" would map to itself and becomes
// "/out/site.DEF.DEF".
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
    options_ = OptionsOf(settings);
    conversion_ = std::make_unique<RunConversion>(
        run, [this] { return noteFailures(); },
        [this] { return staging_ ? staging_->createImage() : nullptr; });
    objectDefinitionPath_ = ObjectDefinitionPath(settings.destination);
    StagingArea::RecoverStale(settings.destination, objectDefinitionPath_);
    try {
        staging_ = std::make_unique<StagingArea>(settings.destination, objectDefinitionPath_);
    } catch (const Error& error) {
        ReportErrorKind(run, settings.destination, error.kind(), error.systemError());
        return false;
    }
    flatFile_ = createSink(&StagingArea::createFlatFile);
    if (!flatFile_) {
        staging_.reset();
        return false;
    }
    index_ = std::make_unique<BackgroundIndex>(flatFile_->descriptor());
    objectDefinitionFile_ = createSink(&StagingArea::createObjectDefinitionFile);
    writeHeader();
    return true;
}

std::unique_ptr<FileSink> FlatFileOutput::createSink(File (StagingArea::*create)()) {
    try {
        return std::make_unique<FileSink>((staging_.get()->*create)());
    } catch (const Error& error) {
        ReportErrorKind(*run_, settings_->destination, error.kind(), error.systemError());
        return nullptr;
    }
}

// The paths come from the settings and the command line: written as code
// strings, they cannot end their code or begin others.
void FlatFileOutput::writeHeader() {
    std::string definitionFile =
        CodeString(settings_->deffile.empty() ? "default.def" : settings_->deffile);
    const std::string lines[] = {
        "<CM>",
        kStarLine,
        "**            Definition File                **",
        kStarLine,
        "</CM>",
        "",
        "<DI:\"" + definitionFile + "\">",
        "<DI:\"" + CodeString(ObjectDefinitionPath(settings_->destination)) + "\">",
        "<CM>",
        kStarLine,
        "**             Infobase Text                 **",
        kStarLine,
        "</CM>",
        "",
        "<RD>",
    };
    for (const std::string& line : lines) {
        flatFile_->append(line);
        flatFile_->append("\r\n");
    }
    flatFile_->flush();
    headerWritten_ = !noteFailures();
}

bool FlatFileOutput::convertDocument(uint8_t level, bool* deleteInputOut, uint32_t* outputSizeOut,
                                     uint32_t urlId, const FetchRecord* fetch) {
    if (deleteInputOut) {
        *deleteInputOut = true;
    }
    emptyDocument_ = EmptyDocument::None;
    if (!fetch || !flatFile_ || writeFailure_) {
        return false;
    }
    // The retrieved file is not needed after any conversion: an image
    // document's file has been copied beside the flat file by then, and the
    // kinds that are not converted leave nothing that refers to theirs.
    try {
        DocumentToConvert document = DocumentOf(*fetch, urlId, level);
        // Objects are copied into the infobase only once the flat file's
        // header is complete.
        options_.copyObjects = headerWritten_;
        HtmlConverter converter(document, options_, *conversion_, objectDefinitionFile_.get(),
                                flatFile_.get());
        converter.convert();
        emptyDocument_ = EmptinessOf(converter);
        if (flatFile_->flush()) {
            index_->written(flatFile_->size());
        }
        imageBytes_ = static_cast<uint32_t>(
            std::min<uint64_t>(uint64_t{imageBytes_} + converter.imageBytes(), UINT32_MAX));
    } catch (const Error& error) {
        if (error.kind() == ErrorKind::FileWrite) {
            keepFailure(error, error.name());  // an image file, or the log
        } else if (settings_->attend == 1) {
            ReportErrorKind(*run_, "", error.kind());
        }
        return false;
    }
    if (noteFailures()) {
        return false;
    }
    ++documentsConverted_;
    if (outputSizeOut) {
        *outputSizeOut = outputSize();
    }
    return true;
}

// Remembers its last result, so it still answers after closeFiles has dropped the sink.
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

// A log that cannot be written fails the output too: a run whose log lost
// lines must not replace the previous output as if it went well.
bool FlatFileOutput::noteFailures() {
    if (flatFile_ && flatFile_->failure()) {
        keepFailure(*flatFile_->failure(), settings_->destination);
    } else if (objectDefinitionFile_ && objectDefinitionFile_->failure()) {
        keepFailure(*objectDefinitionFile_->failure(), objectDefinitionPath_);
    } else if (const Error* log = run_->log.failure()) {
        keepFailure(*log, log->name());
    }
    return writeFailure_.has_value();
}

// Later failures are ignored, so the first cause stays. Whatever kind comes in is stored as
// FileWrite, with its system error retained.
void FlatFileOutput::keepFailure(const Error& error, const std::string& path) {
    if (!writeFailure_) {
        writeFailure_.emplace(ErrorKind::FileWrite, error.systemError(), path);
    }
}

// The size and the sinks' failures have to be read before closeFiles, which destroys the sinks
// holding them. Afterwards flatFile_ is null and convertDocument refuses further documents.
void FlatFileOutput::end() {
    conversion_.reset();
    outputSize();
    noteFailures();
    closeFiles();
}

void FlatFileOutput::discard() {
    conversion_.reset();
    index_.reset();
    flatFile_.reset();
    objectDefinitionFile_.reset();
    staging_.reset();
}

// A failure to close or commit counts as a failed write too: the output
// would otherwise seem complete.
void FlatFileOutput::closeFiles() {
    std::pair<std::unique_ptr<FileSink>*, const std::string*> files[] = {
        {&flatFile_, &settings_->destination},
        {&objectDefinitionFile_, &objectDefinitionPath_},
    };
    for (auto [sink, path] : files) {
        if (!*sink) {
            continue;
        }
        try {
            (*sink)->close();
        } catch (const Error& error) {
            keepFailure(error, *path);
        }
        sink->reset();
    }
    bool replace =
        staging_ && !writeFailure_ && (documentsConverted_ > 0 || !Exists(settings_->destination));
    if (replace) {
        try {
            staging_->commit();
            replaced_ = true;
            // The index can always be built again from the flat file: a
            // failure to write it is no failure of the output.
            (void)index_->finish(settings_->destination);
        } catch (const Error& error) {
            keepFailure(error, error.name());
        }
    }
    index_.reset();
    staging_.reset();
}

uint32_t FlatFileOutput::sizeOnDisk() const {
    struct stat info;
    if (!settings_ || lstat(settings_->destination.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    uint64_t bytes = static_cast<uint64_t>(info.st_size) + (replaced_ ? imageBytes_ : 0);
    return static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
}

RunOutput::InlineImageScan FlatFileOutput::inlineImageScan() const {
    if (!settings_ || !settings_->get_inline_images) {
        return {};
    }
    return InlineImageUrls;
}

}  // namespace gtrx
