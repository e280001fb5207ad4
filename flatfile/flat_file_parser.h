// The walk over a flat file's bytes that builds its model, one record at a
// time: the whole file into one model for the viewer (ParseFlatFile), or a
// page at a time into models of their own for the search index.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "flatfile/flat_code_parser.h"
#include "flatfile/flat_file_model.h"

namespace gtrx {

// The longest code the reader takes in, ">" included: a longer one is not
// closed and its "<" is shown as text.
inline constexpr size_t kMaxCodeLength = 4096;

// The ">" that ends the code starting at start whose name ends at nameEnd;
// npos when the code is not closed before an unquoted "<", the length limit
// or the end.
size_t CodeEnd(std::string_view bytes, size_t start, size_t nameEnd);

// Called now and then with an offset before which the parser no longer
// looks at bytes.
using ReleaseBytes = std::function<void(size_t offset)>;

// The bytes must outlive the parser; models copy what they keep of them.
// Never fails: an unknown or malformed code and a stray "<" become Unknown
// elements holding their text; control bytes in the text are left out; a
// note or link left open, a note in a note, a link in a link or a record
// break in a note are closed where they stand; each kind of fault is
// reported once in the model's problems, with a count.
class FlatFileParser {
  public:
    // Where a record begins, and what the parser carries into it: parsing
    // again from here gives the same record.
    struct RecordStart {
        size_t position = 0;  // after the record break's code
        uint32_t line = 1;
        bool linkOpen = false;
        uint32_t level = 0;  // of the record break, with its level name
        std::string_view name;
        uint32_t offset = 0;  // where the record break's code begins
        bool pending = true;  // a record is left to parse
    };

    explicit FlatFileParser(std::string_view bytes, ReleaseBytes release = {})
        : bytes_(bytes), release_(std::move(release)) {}
    FlatFileParser(const FlatFileParser&) = delete;
    FlatFileParser& operator=(const FlatFileParser&) = delete;

    // The same bytes, longer (a file still being written): parsing goes on
    // into them. Parsing up to the old end may have ended a record there
    // that the new bytes continue; rewind to read it again.
    void extend(std::string_view bytes) { bytes_ = bytes; }

    // Whether a record is left: the first is what stands before the first
    // record break (the header), each further one begins at a record break.
    bool atEnd() const { return !next_.pending; }
    // Adds the next record to model, as its last, up to the next record
    // break or the end of the bytes. The record's offsets and lines are
    // those of the whole file.
    void parseRecord(FlatFileModel& model);
    // Closes what the file leaves open at its end (a note, a link), in
    // model, which holds the last record.
    void finish(FlatFileModel& model);

    // The start of the record parseRecord adds next; rewind goes back to
    // one, to parse that record again (into another model).
    const RecordStart& next() const { return next_; }
    void rewind(const RecordStart& start) { next_ = start; }

  private:
    void parseText(size_t end);
    void parseCodeAt(size_t start);
    void apply(const ParsedCode& code);
    void startComment();
    void addText(std::string_view bytes, bool ascii);
    void addUtf8(std::string_view text);
    void addElement(FlatElement element, std::string_view text = {});
    void addUnknown(std::string_view text);
    void close(bool& open, FlatElementKind end, std::string_view why);
    void closeNote(std::string_view why) { close(noteOpen_, FlatElementKind::NoteEnd, why); }
    void closeLink(std::string_view why) { close(linkOpen_, FlatElementKind::EndLink, why); }
    void advanceTo(size_t position);

    std::string_view bytes_;
    ReleaseBytes release_;
    FlatFileModel* model_ = nullptr;  // the one being parsed into
    RecordStart next_;
    bool recordEnded_ = false;
    size_t released_ = 0;
    size_t position_ = 0;
    uint32_t codeStart_ = 0;  // of the code being applied
    uint32_t line_ = 1;
    bool noteOpen_ = false;
    bool linkOpen_ = false;
    std::string utf8_;  // text being added, as the model holds it
};

}  // namespace gtrx
