// Reading a flat file and its object definitions into a FlatFileModel.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "flatfile/flat_file_model.h"

namespace gtrx {

// The longest code the reader takes in, ">" included: a longer one is not
// closed and its "<" is shown as text.
inline constexpr size_t kMaxCodeLength = 4096;

// Why bytes cannot be a flat file ("it is empty", "it holds binary data",
// "it does not begin with a flat-file code"), or empty when they begin with
// a code of the format. Only the start of bytes is looked at.
std::string NotAFlatFileReason(std::string_view bytes);

// Reads the text of a flat file. Never fails: an unknown or malformed code
// and a stray "<" become Unknown elements holding their text; control bytes
// in the text are left out; a note or link left open, a note in a note, a
// link in a link or a record break in a note are closed where they stand;
// each kind of fault is reported once in the model's problems, with a count.
// release, when given, is called now and then with an offset before which
// the parser no longer looks at bytes.
using ReleaseBytes = std::function<void(size_t offset)>;
std::unique_ptr<FlatFileModel> ParseFlatFile(std::string_view bytes,
                                             const ReleaseBytes& release = {});

// Adds the OD codes of a definition file to model. Other codes are skipped;
// a malformed OD is reported.
void ParseObjectDefinitions(std::string_view bytes, FlatFileModel& model);

// Reads the infobase at path: the flat file, then the object definitions of
// every file its header names (DI) that lies beside it, looked up by its file
// name in the flat file's directory, so that a moved infobase keeps its
// images. Nothing but regular files is read. On failure: null, with error
// saying why ("/x/a.vff is not a Varox flat file: it is empty").
std::unique_ptr<FlatFileModel> ReadInfobase(const std::string& path, std::string& error);

// The file beside the flat file at flatFilePath that named file stands for:
// the flat file's directory followed by file's last component. Empty when
// that names no regular file.
std::string FileBeside(const std::string& flatFilePath, std::string_view file);

}  // namespace gtrx
