/*
 * Checks that flat-file bytes become the right model of records and elements, and that faulty
 * bytes still give a usable one. Some tests write codes with FlatFileWriter into memory and read
 * them back, so writer and reader are held to the same format; others feed hand-written bytes. The
 * model is then flattened into short strings by the helpers below and compared as a list, next to
 * the list of problems the reader noted. The last tests go through ReadInfobase with real files in
 * a temporary directory, where definitions are found beside the infobase and unusable files are
 * refused with a reason.
 */
#include "flatfile/flat_file_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "flatfile/flat_file_writer.h"
#include "tests/flatfile/string_sink.h"
#include "tests/support/result_value.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

// One element as a short line, numbers and names as the model holds them.
std::string Describe(const FlatFileModel& model, uint32_t index) {
    // The caller passes an index and not the element, because the border of an object is looked up
    // in the model by that index.
    const FlatElement& e = model.elements()[index];
    std::string text(model.text(e));
    // Joins the first count values with commas. The count must suit the kind: one for a point
    // size, two for a note, three for an indent.
    auto numbers = [&e](int count) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            out += (i ? "," : "") + std::to_string(e.values[i]);
        }
        return out;
    };
    // Indexed by the element's mode without a check, so bold, italic and underline must hold 0, 1
    // or 2 there.
    static const char* const kToggles[] = {"plain", "on", "off"};
    using K = FlatElementKind;
    // There is no default label, so a compiler that warns about unhandled enumerators will point
    // here when a kind is added. The "?" after the switch covers a value outside the enumeration.
    switch (e.kind) {
        case K::Text:
            return "text " + text;
        case K::LineBreak:
            return "CR";
        case K::ParagraphBreak:
            return "HR";
        case K::Tab:
            return "TB";
        case K::Bold:
            return std::string("bold ") + kToggles[e.mode];
        case K::Italic:
            return std::string("italic ") + kToggles[e.mode];
        case K::Underline:
            return std::string("underline ") + kToggles[e.mode];
        case K::FieldStart:
            return "field " + text;
        case K::FieldEnd:
            return "end field " + text;
        case K::Font:
            return "font " + text + " " + std::to_string(e.mode) + "," + std::to_string(e.extra);
        case K::FontReset:
            return "font reset";
        case K::PointSize:
            return "points " + numbers(1);
        case K::Indent:
            return "indent " + numbers(3);
        case K::Justify:
            return "justify " + std::to_string(e.mode);
        case K::LineWidth:
            return "line width " + numbers(1);
        case K::ParagraphStyle:
            return "paragraph style " + text;
        case K::NoteStart:
            return "note " + numbers(2);
        case K::NoteEnd:
            return "end note";
        case K::JumpDestination:
            return "destination " + text;
        case K::JumpLink:
            return "jump " + text;
        case K::ProgramLink:
            return "program " + text;
        case K::EndLink:
            return "end link";
        case K::Object: {
            ObjectBorder border = model.objectBorder(index);
            // Mode 2 is a metafile; other values are described as a bitmap.
            std::string out = "object " + text + (e.mode == 2 ? " metafile" : " bitmap");
            // Nothing is added when the object has no border, so a border that turns up unasked
            // changes the string and fails the comparison.
            if (border.present) {
                out += " border " + std::to_string(border.width) + " " +
                       std::to_string(border.red) + "," + std::to_string(border.green) + "," +
                       std::to_string(border.blue);
            }
            return out;
        }
        case K::Comment:
            return "comment " + text;
        case K::Unknown:
            return "unknown " + text;
    }
    return "?";
}

// Every element of the model, with "record <level>,<name>" where a record
// after the first begins.
std::vector<std::string> DescribeAll(const FlatFileModel& model) {
    std::vector<std::string> out;
    for (uint32_t r = 0; r < model.records().size(); ++r) {
        const FlatRecord& record = model.records()[r];
        // The first record starts with the file and not with a record break, so it gets no line of
        // its own. A file that opens with <RD> therefore yields "record 0," from its second
        // record.
        if (r > 0) {
            out.push_back("record " + std::to_string(record.level) + "," +
                          std::string(model.levelName(record)));
        }
        // recordEnd is one past the record's last element; an empty record adds nothing after its
        // line.
        for (uint32_t i = record.firstElement; i < model.recordEnd(r); ++i) {
            out.push_back(Describe(model, i));
        }
    }
    return out;
}

std::vector<std::string> Problems(const FlatFileModel& model) {
    std::vector<std::string> out;
    for (const FlatFileProblem& problem : model.problems()) {
        out.push_back(problem.message + " x" + std::to_string(problem.count) + " line " +
                      std::to_string(problem.firstLine));
    }
    return out;
}

// A code and its argument as the writer takes them, with {} for a code that has none, and the line
// Describe must give for the element read back.
struct WriteCase {
    FlatFileCode kind;
    CodeArgument argument;
    std::string element;
};

// Whatever the writer can write comes back as what was meant by it.
TEST(FlatFileReaderTest, ReadsBackEveryCodeTheWriterWrites) {
    // The rows form one file, so their order matters: a link or note must be closed by a later row
    // before the next one opens, or the reader would report a fault. The indent's last two numbers
    // change places on the way: IndentRecord{720, -360, 0} is held as 720,0,-360. Names written in
    // quotes come back without them.
    const WriteCase cases[] = {
        {FlatFileCode::BD, ToggleOn, "bold on"},
        {FlatFileCode::BD, ToggleOff, "bold off"},
        {FlatFileCode::BD, 5L, "bold plain"},
        {FlatFileCode::IT, ToggleOn, "italic on"},
        {FlatFileCode::UN, ToggleOff, "underline off"},
        {FlatFileCode::CM, 1L, "comment  a comment <<kept> "},
        {FlatFileCode::CR, {}, "CR"},
        {FlatFileCode::FD, FieldRecord{1, "Citation"}, "field Citation"},
        {FlatFileCode::FD, FieldRecord{2, "\"Code Example\""}, "end field Code Example"},
        {FlatFileCode::FT, {}, "font reset"},
        {FlatFileCode::FT, FontRecord{"Courier New", 1, 0}, "font Courier New 1,0"},
        {FlatFileCode::FT, FontRecord{"Symbol", 1, 3}, "font Symbol 1,3"},
        {FlatFileCode::FT, FontRecord{"", 5, 2}, "font  5,2"},
        {FlatFileCode::FT, FontRecord{"", 0, 0}, "font  0,0"},
        {FlatFileCode::HR, {}, "HR"},
        {FlatFileCode::IN, IndentRecord{720, -360, 0}, "indent 720,0,-360"},
        {FlatFileCode::IN, IndentRecord{-32768, 32767, 1}, "indent -32768,1,32767"},
        {FlatFileCode::JD, std::string_view("00012#a>b"), "destination 00012#a>b"},
        {FlatFileCode::JL, std::string_view("00034#part2"), "jump 00034#part2"},
        {FlatFileCode::EL, {}, "end link"},
        {FlatFileCode::PL, std::string_view("/usr/bin/b http://h/<x>"),
         "program /usr/bin/b http://h/<x>"},
        {FlatFileCode::EL, {}, "end link"},
        {FlatFileCode::JU, 0L, "justify 0"},
        {FlatFileCode::JU, 1L, "justify 1"},
        {FlatFileCode::JU, 3L, "justify 3"},
        {FlatFileCode::LW, 0L, "line width 0"},
        {FlatFileCode::LW, 31680L, "line width 31680"},
        {FlatFileCode::LW, 80L, "line width 80"},
        {FlatFileCode::NT, NoteRecord{1, 4650, 1066}, "note 4650,1066"},
        {FlatFileCode::NT, NoteRecord{2}, "end note"},
        {FlatFileCode::OB,
         ObjectRecord{1, 1, "00012#a.gif", "/x/_P1.IMG", "", BorderRecord{42, 0, 0, 255}},
         "object 00012#a.gif bitmap border 42 0,0,255"},
        {FlatFileCode::OB, ObjectRecord{2, 0, "00012#JPG", "", "", std::nullopt},
         "object 00012#JPG metafile"},
        {FlatFileCode::PS, std::string_view("\"Separator - Top\""),
         "paragraph style Separator - Top"},
        {FlatFileCode::PT, 10L, "points 10"},
        {FlatFileCode::PT, 0L, "points 0"},
        {FlatFileCode::TB, {}, "TB"},
    };
    test::StringSink definitions;
    test::StringSink flat;
    // Object definitions go to the first sink and the infobase itself to the second; only the
    // second is read back here.
    FlatFileWriter writer(&definitions, &flat);
    std::vector<std::string> expected;
    for (const WriteCase& c : cases) {
        writer.emit(c.kind, c.argument);
        // A comment takes three calls: 1 opens it, the text follows, and 2 closes it. They come
        // back as a single element, and inside a comment "<<" stays doubled, unlike in ordinary
        // text.
        if (c.kind == FlatFileCode::CM) {
            writer.writeText(" a comment <<kept> ");
            writer.emit(FlatFileCode::CM, 2L);
        }
        expected.push_back(c.element);
    }
    std::unique_ptr<FlatFileModel> model = ParseFlatFile(flat.bytes());
    EXPECT_EQ(DescribeAll(*model), expected) << flat.bytes();
    // Matching elements are not enough: the reader may repair a fault and still give the expected
    // list, so the problems must be empty too.
    EXPECT_TRUE(model->problems().empty()) << flat.bytes();
}

TEST(FlatFileReaderTest, ReadsTextRecordsAndHeaderAsWritten) {
    test::StringSink definitions;
    test::StringSink flat;
    FlatFileWriter writer(&definitions, &flat);
    // writeText passes codes through as they stand, which is how this header gets into the file.
    // It also means that a caller who wants a plain "<" has to double it.
    writer.writeText("<CM>\r\n***\r\n</CM>\r\n<DI:\"default.def\">\r\n<DI:\"/o/site.DEF\">\r\n");
    writer.emit(FlatFileCode::RD);
    writer.emit(FlatFileCode::RD, RecordBreak{0, "Title"});
    writer.writeText("caf");
    writer.emit(FlatFileCode::CH, 233L);
    // The doubled "<" is read as one, and the line end vanishes without leaving a space: the blank
    // before "z" is the one written here.
    writer.writeText(" x<<y\r\n z");
    // A raw byte in Windows-1252, which must reach the model as the two UTF-8 bytes C2 B7.
    writer.writeChar(0xB7);
    writer.emit(FlatFileCode::RD, RecordBreak{3, "\"Heading 1\""});
    writer.emit(FlatFileCode::RD, RecordBreak{2, ""});
    writer.writeText("after");

    std::unique_ptr<FlatFileModel> model = ParseFlatFile(flat.bytes());
    // The plain text, the CH code and the single byte between two record breaks make one text
    // element, not three. The DI codes leave no element at all; their names are kept apart in
    // definitionFiles.
    const std::vector<std::string> expected = {
        "comment \r\n***\r\n", "record 0,", "record 0,Title", "text caf\xC3\xA9 x<y z\xC2\xB7",
        "record 3,Heading 1",  "record 2,", "text after",
    };
    EXPECT_EQ(DescribeAll(*model), expected);
    EXPECT_EQ(model->definitionFiles(), (std::vector<std::string>{"default.def", "/o/site.DEF"}));
    // Lines count from 1. The header fills five of them, three for the comment and two for the DI
    // codes, so the record breaks stand on the sixth.
    EXPECT_EQ(model->records()[2].line, 6u);
    EXPECT_TRUE(model->problems().empty());
}

TEST(FlatFileReaderTest, ReadsObjectDefinitionsAsWritten) {
    test::StringSink definitions;
    test::StringSink flat;
    FlatFileWriter writer(&definitions, &flat);
    writer.emit(FlatFileCode::OD,
                ObjectRecord{1, 1, "00012#a.jpg", "/o/_P1.IMG", "HSIIJPG.DLL", {}});
    writer.emit(FlatFileCode::OD, ObjectRecord{2, 0, "00013#b", "/o/_P2.IMG", "", {}});
    // The name is already taken by the first definition. The reader keeps that one and drops this,
    // so two definitions remain and the file is still _P1.IMG.
    writer.emit(FlatFileCode::OD, ObjectRecord{1, 0, "00012#a.jpg", "/o/other.IMG", "", {}});

    FlatFileModel model;
    // Adds to a model the caller already has, so definitions can be read separately from the
    // infobase they belong to.
    ParseObjectDefinitions(definitions.bytes(), model);
    const ObjectDefinition* jpeg = model.objectDefinition("00012#a.jpg");
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->file, "/o/_P1.IMG");
    EXPECT_EQ(jpeg->filter, "HSIIJPG.DLL");
    // The copy flag is the second number of the ObjectRecord, 1 here and 0 for the other object;
    // the first number tells bitmap (1) from metafile (2).
    EXPECT_TRUE(jpeg->copy);
    EXPECT_FALSE(jpeg->metafile);
    const ObjectDefinition* metafile = model.objectDefinition("00013#b");
    ASSERT_NE(metafile, nullptr);
    EXPECT_TRUE(metafile->metafile);
    EXPECT_FALSE(metafile->copy);
    EXPECT_EQ(metafile->filter, "");
    EXPECT_EQ(model.objectDefinitions().size(), 2u);
    EXPECT_TRUE(model.problems().empty());
}

TEST(FlatFileReaderTest, FindsJumpDestinationsAndHeadings) {
    // "00001#s" is set twice, in two records, to show which one counts. The heading has to be
    // picked out from among a note, two destinations, a line end and bold codes.
    std::unique_ptr<FlatFileModel> model = ParseFlatFile(
        "<RD:\"Heading 2\"><NT:1.0,0.5>http://h/a<CR>URL ID: 00001#</NT><JD:\"00001#\">"
        "<JD:\"00001#s\">  Setting \r\n<BD+>up:<BD-> <CR>more<RD><JD:\"00001#s\">");
    const ElementPosition* section = model->destination("00001#s");
    ASSERT_NE(section, nullptr);
    // The first of the two destinations wins. Its record is number 1 because an empty record 0
    // precedes the opening <RD>.
    EXPECT_EQ(section->record, 1u);
    EXPECT_EQ(Describe(*model, section->element), "destination 00001#s");
    EXPECT_EQ(model->destination("00002#"), nullptr);
    // The note's text is passed over, the pieces around the bold codes are joined, blanks at both
    // ends are trimmed, and the <CR> ends the heading, so "more" is not part of it.
    EXPECT_EQ(model->heading(1), "Setting up:");
}

// Text reaches the viewer as UTF-8: bytes and CH codes up to 255 are
// Windows-1252, CH codes above it Unicode characters.
TEST(FlatFileReaderTest, DecodesCharactersToUtf8) {
    // A raw byte and a CH code with the same number agree: \x85 and <CH:133> both give U+2026.
    // Numbers that name no character, such as 141 or the surrogate 55296 (0xD800), become U+FFFD.
    // In the last row "<<" gives one "<" and <CH:60> the other.
    const std::pair<std::string, std::string> cases[] = {
        {"<CH:128>", "\u20AC"},  // the first of the range where Windows-1252 is not Latin-1
        {"<CH:132>", "\u201E"},        {"<CH:133>", "\u2026"},
        {"<CH:134>", "\u2020"},        {"<CH:140>", "\u0152"},
        {"<CH:141>", "\uFFFD"},  // names nothing there
        {"<CH:142>", "\u017D"},        {"<CH:143>", "\uFFFD"},
        {"<CH:145>", "\u2018"},        {"<CH:159>", "\u0178"},
        {"<CH:233>", "\u00E9"},        {"\x85\x8E\xE9", "\u2026\u017D\u00E9"},
        {"<CH:256>", "\u0100"},        {"<CH:12354>", "\u3042"},
        {"<CH:128512>", "\U0001F600"}, {"<CH:1114111>", "\U0010FFFF"},
        {"<CH:55296>", "\uFFFD"},  // a surrogate is no character
        {"<CH:1>", "\uFFFD"},          {"<CH:9>", "\t"},
        {"<<<CH:60>", "<<"},
    };
    for (const auto& [flat, utf8] : cases) {
        // Letters on both sides show that the character joins the text around it and does not
        // split it into several elements.
        std::unique_ptr<FlatFileModel> model = ParseFlatFile("<RD>a" + flat + "b");
        EXPECT_EQ(DescribeAll(*model),
                  (std::vector<std::string>{"record 0,", "text a" + utf8 + "b"}))
            << flat;
        // A replaced character is not a fault: U+FFFD stands in the text and nothing is reported.
        EXPECT_TRUE(model->problems().empty()) << flat;
    }
}

// Faulty bytes with the elements they must still yield and the problems they must raise, in the
// order in which the reader lists them.
struct FaultCase {
    const char* label;
    // A std::string, since the row with binary bytes holds a zero byte and gives its length, 9,
    // explicitly.
    std::string flat;
    // Includes what the reader adds to keep the structure whole, such as the "end link" put before
    // a second link that starts inside the first.
    std::vector<std::string> elements;
    std::vector<std::string> problems;
};

// Faults are shown or repaired where they stand, and each kind is reported
// once with its count and first line.
TEST(FlatFileReaderTest, ShowsAndReportsFaultsWithoutLosingText) {
    // An unclosed code is cut after its letters and the rest goes on as text: <JL:Jump,"000 gives
    // "<JL" and then :Jump,"000, so no character is lost. The same happens to a code of more than
    // 5000 characters, whose end is not searched for without limit. Links and notes left open are
    // closed by the reader, the note before the link. Note sizes are held at 1440 to the unit, so
    // 1,1 reads as 1440,1440. Of the binary bytes three are dropped and counted: 0, 1 and 0x7F,
    // but not CR and LF.
    const FaultCase cases[] = {
        {"unknown codes",
         "<ZZ:1>a\r\n<ZZ>",
         {"unknown <ZZ:1>", "text a", "unknown <ZZ>"},
         {"Unknown <ZZ> codes are shown as text. x2 line 1"}},
        {"malformed codes",
         "<CH:1114112><IN:x><CH:0><JL:Jump,00001#>",
         {"unknown <CH:1114112>", "unknown <IN:x>", "unknown <CH:0>", "unknown <JL:Jump,00001#>"},
         {"Malformed <CH> codes are shown as text. x2 line 1",
          "Malformed <IN> codes are shown as text. x1 line 1",
          "Malformed <JL> codes are shown as text. x1 line 1"}},
        {"stray less-than",
         "a < b\r\n<x",
         {"text a ", "unknown <", "text  b", "unknown <", "text x"},
         {"A \"<\" that starts no code is shown as text. x2 line 1"}},
        {"truncated in a code",
         "<RD>ab<JL:Jump,\"000",
         {"record 0,", "text ab", "unknown <JL", "text :Jump,\"000"},
         {"A code that is not closed is shown as text. x1 line 1"}},
        {"code cut by the next code",
         "<RD <RD>",
         {"unknown <RD", "text  ", "record 0,"},
         {"A code that is not closed is shown as text. x1 line 1"}},
        {"link end without link",
         "a<EL>",
         {"text a"},
         {"A link end without its link is left out. x1 line 1"}},
        {"link in a link",
         "<JL:Jump,\"1\">a<PL:Program,\"b\">c<EL>",
         {"jump 1", "text a", "end link", "program b", "text c", "end link"},
         {"A link inside a link ends the first. x1 line 1"}},
        {"note in a note, then a record break",
         "<NT:1,1>a\r\n<NT:1,1>b<RD>",
         {"note 1440,1440", "text a", "end note", "note 1440,1440", "text b", "end note",
          "record 0,"},
         {"A note inside a note ends the first. x1 line 2",
          "A record break inside a note ends the note. x1 line 2"}},
        {"note end without note",
         "</NT>",
         {},
         {"A note end without its note is left out. x1 line 1"}},
        {"truncated in a note and a link",
         "<NT:1,1><JL:Jump,\"1\">x",
         {"note 1440,1440", "jump 1", "text x", "end note", "end link"},
         {"The file ends inside a note. x1 line 1", "The file ends inside a link. x1 line 1"}},
        {"comment never closed",
         "a<CM>rest",
         {"text a", "comment rest"},
         {"The file ends inside a comment. x1 line 1"}},
        {"comment end alone",
         "</CM>",
         {"unknown </CM>"},
         {"A comment end without its start is shown as text. x1 line 1"}},
        {"binary bytes",
         std::string("a\0b\x01\x7F\r\nc\xFF", 9),
         {"text abc\xC3\xBF"},
         {"Control bytes in the text (binary data) are left out. x3 line 1"}},
        {"code longer than the limit",
         "<PL:Program,\"" + std::string(5000, 'u') + "\">",
         {"unknown <PL", "text :Program,\"" + std::string(5000, 'u') + "\">"},
         {"A code that is not closed is shown as text. x1 line 1"}},
    };
    // The reader returns a model for each of these inputs; faults are found in its problems, not
    // signalled by an exception or a null pointer.
    for (const FaultCase& c : cases) {
        std::unique_ptr<FlatFileModel> model = ParseFlatFile(c.flat);
        EXPECT_EQ(DescribeAll(*model), c.elements) << c.label;
        EXPECT_EQ(Problems(*model), c.problems) << c.label;
    }
}

TEST(FlatFileReaderTest, TellsWhatIsNoFlatFile) {
    // An empty reason means that the bytes may be opened as a flat file. The start decides: blank
    // lines are skipped, and then a code in capitals must follow, so "<cm>" is refused. Zero bytes
    // after a proper code don't matter, while the same bytes in a PNG do. The two binary rows give
    // their lengths, 10 and 6, because a C string would end at the first zero.
    const std::pair<std::string, std::string> cases[] = {
        {"", "it is empty"},
        {"\r\n \t\r\n", "it holds nothing but blank lines"},
        {std::string("\x89PNG\r\n\x1a\n\0\0", 10), "it holds binary data"},
        {std::string("<CM>\0\0", 6), ""},  // a flat file with binary faults opens
        {"<HTML><BODY>x", "it does not begin with a flat-file code"},
        {"plain text", "it does not begin with a flat-file code"},
        {"<cm>", "it does not begin with a flat-file code"},
        {"<CM>\r\n****", ""},
        {"\r\n<RD:Title>x", ""},
        {"</NT>", ""},
    };
    for (const auto& [bytes, reason] : cases) {
        EXPECT_EQ(NotAFlatFileReason(bytes), reason) << bytes;
    }
}

TEST(FlatFileReaderTest, OpensAnInfobaseWithTheDefinitionsBesideIt) {
    test::TempDir dir;
    // The header names the definition file where it was written; the
    // infobase has moved since, with the file beside it.
    test::WriteFile(dir.file("site.vff"),
                    "<DI:\"default.def\">\r\n<DI:\"/elsewhere/site.DEF\">\r\n<RD>"
                    "<OB:\"00001#GIF\",Bitmap>");
    // The second definition is malformed on purpose. It must be left out and reported, with the
    // line counted within this file and not within the infobase. No default.def is written, and
    // its absence raises no problem.
    test::WriteFile(dir.file("site.DEF"),
                    "<OD:\"00001#GIF\",Bitmap,\"/elsewhere/_P1.IMG\",CP>\r\n"
                    "<OD:broken>\r\n");
    std::string error;
    std::unique_ptr<FlatFileModel> model = test::ValueOr(ReadInfobase(dir.file("site.vff")), error);
    ASSERT_NE(model, nullptr) << error;
    const ObjectDefinition* image = model->objectDefinition("00001#GIF");
    ASSERT_NE(image, nullptr);
    // The model keeps the path as it was written, even though that directory is not the one in
    // use. Finding the file where it now lies is left to FileBeside.
    EXPECT_EQ(image->file, "/elsewhere/_P1.IMG");
    EXPECT_EQ(Problems(*model),
              std::vector<std::string>{"Malformed object definitions are left out. x1 line 2"});
    // The image has to exist before the next check, because FileBeside gives a path only for a
    // file that is there; _P2.IMG was not written and yields an empty string.
    test::WriteFile(dir.file("_P1.IMG"), "GIF89a");
    EXPECT_EQ(FileBeside(dir.file("site.vff"), image->file), dir.file("_P1.IMG"));
    EXPECT_EQ(FileBeside(dir.file("site.vff"), "/elsewhere/_P2.IMG"), "");
    // The last part of this path is "..", which would lead to the parent directory. It exists but
    // is no file beside the infobase, so the answer is empty.
    EXPECT_EQ(FileBeside(dir.file("site.vff"), "/elsewhere/.."), "");
}

TEST(FlatFileReaderTest, RefusesWhatCannotBeAnInfobase) {
    test::TempDir dir;
    test::WriteFile(dir.file("page.html"), "<HTML><BODY>Hello</BODY></HTML>");
    test::WriteFile(dir.file("empty.vff"), "");
    // An existing file with the wrong content gives NotAFlatFile, and a path that can't be read as
    // a file gives FileOpen. A directory has its own message and is not taken for an empty file.
    const struct {
        std::string path;
        ErrorKind kind;
        std::string message;
    } cases[] = {
        {dir.file("page.html"), ErrorKind::NotAFlatFile,
         dir.file("page.html") +
             " is not a Varox flat file: it does not begin with a flat-file code."},
        {dir.file("empty.vff"), ErrorKind::NotAFlatFile,
         dir.file("empty.vff") + " is not a Varox flat file: it is empty."},
        {dir.file("missing.vff"), ErrorKind::FileOpen,
         dir.file("missing.vff") + ": No such file or directory."},
        {dir.path(), ErrorKind::FileOpen, dir.path() + " is not a file."},
    };
    for (const auto& c : cases) {
        Result<std::unique_ptr<FlatFileModel>> read = ReadInfobase(c.path);
        // Stops here if the read succeeded, as there would then be no failure for the checks below
        // to examine.
        ASSERT_FALSE(read.ok()) << c.path;
        EXPECT_EQ(read.status().kind(), c.kind) << c.path;
        // The full sentence is compared, path included, since this is the text a user would read.
        EXPECT_EQ(read.status().message(), c.message);
        // The subject holds the path by itself, so a caller need not cut it out of the message.
        EXPECT_EQ(read.status().subject(), c.path);
    }
}

}  // namespace
}  // namespace gtrx
