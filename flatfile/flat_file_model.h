// What a flat file holds, as its reader gives it to the viewer.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gtrx {

// One element of the text stream: a text run or one code. Elements are small
// (an infobase holds about one per 15 bytes of file), so strings live in the
// model's text storage and an element only names its place there.
enum class FlatElementKind : uint8_t {
    Text,             // characters, UTF-8: text, "<<" and CH codes merged
    LineBreak,        // CR
    ParagraphBreak,   // HR
    Tab,              // TB
    Bold,             // BD; mode is a Toggle
    Italic,           // IT
    Underline,        // UN
    FieldStart,       // FD; text: the named style
    FieldEnd,         // /FD
    Font,             // FT; text: name; mode: family 1 to 5; extra: character set 2 or 3
    FontReset,        // FT without argument: the record's font again
    PointSize,        // PT; values[0]: points, 0 for the record's size
    Indent,           // IN; values: left, right, first line (twips)
    Justify,          // JU; mode: 0 none, 1 centre, 2 right, 3 full
    LineWidth,        // LW; values[0]: twips, 0 for the window's width
    ParagraphStyle,   // PS; text: the style's name
    NoteStart,        // NT; values: width, height (twips)
    NoteEnd,          // /NT
    JumpDestination,  // JD; text: the destination's name
    JumpLink,         // JL; text: the destination it jumps to
    ProgramLink,      // PL; text: the command it runs
    EndLink,          // EL
    Object,           // OB; text: object name; mode: type (2 metafile); see objectBorder
    Comment,          // CM ... /CM; text: what stands between, as written
    Unknown,          // a code the reader does not know, or a stray "<"; text: as written
};
// The text of Text and Unknown elements is UTF-8 (the file's Windows-1252
// bytes and its CH characters decoded); every other element's is its code's
// argument as written, in Windows-1252.

// How BD, IT and UN are written: "<BD+>", "<BD->", "<BD>".
enum class Toggle : uint8_t { Plain = 0, On = 1, Off = 2 };

// 16 bytes: mode and extra share a byte (every value of them is below 16).
struct FlatElement {
    FlatElementKind kind = FlatElementKind::Text;
    uint8_t mode : 4 = 0;
    uint8_t extra : 4 = 0;
    int16_t values[3] = {0, 0, 0};
    uint32_t textStart = 0;
    uint32_t textLength = 0;
};
static_assert(sizeof(FlatElement) == 16);

// The border of an image object: width in twips and its colour.
struct ObjectBorder {
    bool present = false;
    int16_t width = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// A record: what a record break starts. The first record holds what comes
// before the file's first record break (its header).
struct FlatRecord {
    uint32_t level = 0;      // the number of "<RD,3>", 0 for none
    uint32_t nameStart = 0;  // level name, quotes removed ("Heading 1")
    uint32_t nameLength = 0;
    uint32_t firstElement = 0;  // its elements run to the next record's first
    uint32_t line = 0;          // line of the file it starts on, from 1
    uint32_t offset = 0;        // byte of the file its record break starts at
};

// An OD code of the object definition file: an image object's file.
struct ObjectDefinition {
    std::string name;
    std::string file;
    std::string filter;  // empty: none
    bool metafile = false;
    bool copy = false;
};

// Something the reader found wrong and worked around, reported once for all
// its occurrences.
struct FlatFileProblem {
    std::string message;  // what, and how it is shown
    uint32_t firstLine = 0;
    uint32_t count = 0;
};

// Where an element stands.
struct ElementPosition {
    uint32_t record = 0;
    uint32_t element = 0;  // index into elements()
};

// The whole of an infobase: the flat file's records and elements, the
// definition files its header names, the object definitions and what was
// wrong with the file. Built by the reader; read-only afterwards.
class FlatFileModel {
  public:
    // Deques: they grow without the spare capacity of a doubling vector.
    const std::deque<FlatRecord>& records() const { return records_; }
    const std::deque<FlatElement>& elements() const { return elements_; }
    // Elements [first, end) of record r.
    uint32_t recordEnd(uint32_t r) const;
    std::string_view levelName(const FlatRecord& record) const;
    std::string_view text(const FlatElement& element) const;
    // The border of the Object element at index elementIndex.
    ObjectBorder objectBorder(uint32_t elementIndex) const;

    // The files named by the header's DI codes, in order.
    const std::vector<std::string>& definitionFiles() const { return definitionFiles_; }
    // The object definition of name, or null.
    const ObjectDefinition* objectDefinition(std::string_view name) const;
    const std::vector<ObjectDefinition>& objectDefinitions() const { return objects_; }
    // The first JD of name, or null.
    const ElementPosition* destination(std::string_view name) const;
    const std::vector<FlatFileProblem>& problems() const { return problems_; }

    // A record's heading: its text up to the first line or paragraph break,
    // outside notes, with runs of spaces made one and the ends trimmed.
    std::string heading(uint32_t record) const { return plainText(record, true); }
    // All of a record's text outside notes, spaces and breaks made single
    // spaces, the ends trimmed.
    std::string recordText(uint32_t record) const { return plainText(record, false); }

    // Building (the reader's side).
    // Room for bytes of text, so that it grows without copies.
    void reserveText(size_t bytes) { text_.reserve(bytes); }
    uint32_t storeText(std::string_view text);
    void appendToLastText(std::string_view text);  // the last element is Text
    void startRecord(uint32_t level, std::string_view name, uint32_t line, uint32_t offset);
    void addElement(const FlatElement& element);
    void addBorder(const ObjectBorder& border);  // the last element's, an Object
    void addDefinitionFile(std::string path) { definitionFiles_.push_back(std::move(path)); }
    void addObjectDefinition(ObjectDefinition definition);
    void addDestination(std::string_view name, ElementPosition position);
    // Counts one occurrence of problem key; message is kept from the first.
    void report(std::string_view key, std::string message, uint32_t line);

  private:
    std::string plainText(uint32_t record, bool firstLine) const;

    std::string text_;
    std::deque<FlatRecord> records_;
    std::deque<FlatElement> elements_;
    std::unordered_map<uint32_t, ObjectBorder> borders_;  // by element index
    std::vector<std::string> definitionFiles_;
    std::vector<ObjectDefinition> objects_;
    std::unordered_map<std::string, size_t> objectIndex_;
    std::unordered_map<std::string, ElementPosition> destinations_;
    std::vector<FlatFileProblem> problems_;
    std::unordered_map<std::string, size_t> problemIndex_;
};

}  // namespace gtrx
