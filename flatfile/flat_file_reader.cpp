/*
 * Turns a flat file on disk into a model, then adds the object definitions from the files its DI
 * codes name. ReadInfobase leads: MapFlatFile opens the file and checks how it begins,
 * ParseFlatFile reads its records while handing back bytes it is done with, and
 * ParseObjectDefinitions scans each definition file that FileBeside finds. A failure with the flat
 * file itself ends the read, while a definition file that can't be found or opened is skipped.
 */
#include "flatfile/flat_file_reader.h"

#include <sys/stat.h>

#include <algorithm>

#include "flatfile/image_objects.h"
#include "flatfile/mapped_file.h"

namespace gtrx {
namespace {

// How far NotAFlatFileReason looks for binary data.
constexpr size_t kSniffLength = 4096;

}  // namespace

// Only the start decides: binary data further on is a fault of a flat file,
// which the parser works around.
std::string NotAFlatFileReason(std::string_view bytes) {
    // An empty result means the bytes pass as a flat file; otherwise it is the end of a sentence
    // that MapFlatFile completes.
    if (bytes.empty()) {
        return "it is empty";
    }
    size_t start = bytes.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) {
        return "it holds nothing but blank lines";
    }
    std::string_view head = bytes.substr(start);
    // Offset of the name: 1 after "<", 2 after "</". For "\r\n<RD,3>" start is 2 and the name
    // checked is "RD".
    size_t name = head.starts_with("</") ? 2 : 1;
    if (head.starts_with('<') && head.size() >= name + 2 && IsKnownCodeName(head.substr(name, 2))) {
        return "";
    }
    if (bytes.substr(0, kSniffLength).find('\0') != std::string_view::npos) {
        return "it holds binary data";
    }
    return "it does not begin with a flat-file code";
}

std::unique_ptr<FlatFileModel> ParseFlatFile(std::string_view bytes, const ReleaseBytes& release) {
    auto model = std::make_unique<FlatFileModel>();
    // The text is shorter than the file (codes go), apart from characters
    // that UTF-8 writes longer; untouched room costs no memory.
    model->reserveText(bytes.size() + bytes.size() / 2);
    FlatFileParser parser(bytes, release);
    // The header is pending from the start, so even empty bytes give a model with one record.
    while (!parser.atEnd()) {
        parser.parseRecord(*model);
    }
    parser.finish(*model);
    return model;
}

void ParseObjectDefinitions(std::string_view bytes, FlatFileModel& model) {
    uint32_t line = 1;
    size_t counted = 0;
    size_t position = 0;
    while ((position = bytes.find("<OD", position)) != std::string_view::npos) {
        // Counts just the stretch since the last "<OD", so each byte is counted once at most.
        line += static_cast<uint32_t>(
            std::count(bytes.begin() + counted, bytes.begin() + position, '\n'));
        counted = position;
        size_t end = CodeEnd(bytes, position, position + 3);
        std::optional<ParsedCode> code;
        if (end != std::string_view::npos) {
            code = ParseCode({false, "OD", bytes.substr(position + 3, end - position - 3)});
        }
        if (code) {
            model.addObjectDefinition(code->definition);
        } else {
            model.report("bad OD", "Malformed object definitions are left out.", line);
        }
        // After an unclosed code only "<OD" is skipped, so a definition that begins soon after it
        // is still found.
        position = end == std::string_view::npos ? position + 3 : end + 1;
    }
}

// Keeps only what follows the last "/", so "data/objects.def" is looked for as "objects.def". A
// path ending in "/" leaves no name and gives "".
std::string FileBeside(const std::string& flatFilePath, std::string_view file) {
    size_t slash = file.rfind('/');
    std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        return "";
    }
    std::string path = DestinationDirectory(flatFilePath) + std::string(name);
    struct stat status {};
    // Directories and other special files count as not found.
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? path : "";
}

Status MapFlatFile(const std::string& path, MappedFile& file) {
    if (Status opened = file.open(path); !opened.ok()) {
        return opened;
    }
    std::string reason = NotAFlatFileReason(file.bytes());
    if (!reason.empty()) {
        return Status::Worded(ErrorKind::NotAFlatFile,
                              path + " is not a Varox flat file: " + reason + ".", 0, path);
    }
    file.readInOrder();
    return {};
}

Result<std::unique_ptr<FlatFileModel>> ReadInfobase(const std::string& path) {
    std::unique_ptr<FlatFileModel> model;
    {
        // The block unmaps the flat file before the definition files are opened; the model holds
        // copies of its text, so it outlives the mapping.
        MappedFile file;
        if (Status mapped = MapFlatFile(path, file); !mapped.ok()) {
            return mapped;
        }
        model = ParseFlatFile(file.bytes(), [&file](size_t done) { file.release(done); });
    }
    for (const std::string& definitionFile : model->definitionFiles()) {
        std::string beside = FileBeside(path, definitionFile);
        MappedFile definitions;
        // A flat file that names itself isn't scanned again, as the parser has already taken its
        // OD codes.
        if (!beside.empty() && beside != path && definitions.open(beside).ok()) {
            ParseObjectDefinitions(definitions.bytes(), *model);
        }
    }
    return model;
}

}  // namespace gtrx
