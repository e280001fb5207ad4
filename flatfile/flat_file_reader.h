// Reading a flat file and its object definitions into a FlatFileModel.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "flatfile/flat_file_model.h"
#include "flatfile/flat_file_parser.h"
#include "flatfile/mapped_file.h"
#include "foundation/status.h"

namespace gtrx {

// Why bytes cannot be a flat file ("it is empty", "it holds binary data",
// "it does not begin with a flat-file code"), or empty when they begin with
// a code of the format. Only the start of bytes is looked at.
std::string NotAFlatFileReason(std::string_view bytes);

// Reads the text of a flat file into one model; never fails (see
// FlatFileParser). release, when given, is called now and then with an
// offset before which the parser no longer looks at bytes.
std::unique_ptr<FlatFileModel> ParseFlatFile(std::string_view bytes,
                                             const ReleaseBytes& release = {});

// Adds the OD codes of a definition file to model. Other codes are skipped;
// a malformed OD is reported.
void ParseObjectDefinitions(std::string_view bytes, FlatFileModel& model);

// Maps the flat file at path, to be read from start to end. A worded
// failure when it cannot be read or is no flat file, as ReadInfobase says.
Status MapFlatFile(const std::string& path, MappedFile& file);

// Reads the infobase at path: the flat file, then the object definitions of
// every file its header names (DI) that lies beside it, looked up by its file
// name in the flat file's directory, so that a moved infobase keeps its
// images. Nothing but regular files is read. A worded failure saying why
// it cannot be read ("/x/a.vff is not a Varox flat file: it is empty", kind
// NotAFlatFile; FileOpen or FileRead with the system's reason).
Result<std::unique_ptr<FlatFileModel>> ReadInfobase(const std::string& path);

// The file beside the flat file at flatFilePath that named file stands for:
// the flat file's directory followed by file's last component. Empty when
// that names no regular file.
std::string FileBeside(const std::string& flatFilePath, std::string_view file);

}  // namespace gtrx
