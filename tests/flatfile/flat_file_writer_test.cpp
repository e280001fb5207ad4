/*
 * Drives the writer with codes and their arguments and compares the exact bytes that reach two
 * in-memory destinations, one for the flat file and one for object definitions. The destinations
 * can be told to fail, or be left out, to see what the calls return then. A true result means that
 * no append failed, not that something was written: a code without a usable argument succeeds and
 * leaves no bytes. Some tests reuse one writer on purpose, since it remembers lengths between
 * calls.
 */
#include "flatfile/flat_file_writer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/flatfile/string_sink.h"

namespace gtrx {
namespace {

// Collects bytes; on request, the append after the next `successes` ones fails.
class FailingSink : public test::StringSink {
  public:
    void failAfter(int successes) { untilFailure_ = successes; }

  protected:
    bool write(std::string_view bytes) override {
        // With failAfter(1) the first append finds 1, leaves 0 and passes; the second finds 0,
        // leaves -1 and fails. From then on the first half of the condition stops the decrement,
        // so one call arms one failure and later appends pass.
        if (untilFailure_ >= 0 && untilFailure_-- == 0) {
            return false;
        }
        return test::StringSink::write(bytes);
    }

  private:
    int untilFailure_ = -1;
};

struct CodeCase {
    const char* label;
    FlatFileCode kind;
    CodeArgument argument;
    std::string flat;
};

class FlatFileWriterTest : public ::testing::Test {
  protected:
    FailingSink definitions;
    FailingSink flat;
    // Declared after both sinks, so it is destroyed before them and its pointers never outlive
    // what they point to.
    FlatFileWriter writer{&definitions, &flat};
};

TEST_F(FlatFileWriterTest, WritesEachCodeToTheFlatFile) {
    const BorderRecord blue{42, 0, 0, 255};
    // Lengths are twips divided by 1440: 31680 gives 22.00000, and the indent 720, -360, 0 gives
    // 0.5 and -0.25 with its second field printed last. FD and PS write their text as given, so
    // quotes show only if the argument has them, while JD, JL and PL add their own. A selector out
    // of range, such as CM 3, NT 3 or JU 4, writes nothing; a zero LW or PT writes the bare code.
    const CodeCase cases[] = {
        {"bold on", FlatFileCode::BD, ToggleOn, "<BD+>"},
        {"bold off", FlatFileCode::BD, ToggleOff, "<BD->"},
        {"bold plain", FlatFileCode::BD, 7L, "<BD>"},
        {"italic", FlatFileCode::IT, ToggleOn, "<IT+>"},
        {"underline", FlatFileCode::UN, ToggleOff, "<UN->"},
        {"character", FlatFileCode::CH, 233L, "<CH:233>"},
        {"comment open", FlatFileCode::CM, 1L, "\r\n<CM>"},
        {"comment close", FlatFileCode::CM, 2L, "</CM>"},
        {"comment other", FlatFileCode::CM, 3L, ""},
        {"carriage return", FlatFileCode::CR, {}, "<CR>"},
        {"end link", FlatFileCode::EL, {}, "<EL>"},
        {"field open", FlatFileCode::FD, FieldRecord{1, "Citation"}, "<FD:Citation>"},
        {"field close", FlatFileCode::FD, FieldRecord{2, "\"Code Example\""},
         "</FD:\"Code Example\">"},
        {"font plain", FlatFileCode::FT, {}, "<FT>"},
        {"font symbol", FlatFileCode::FT, FontRecord{"Symbol", 1, 3}, "<FT:Symbol,SR,SY>"},
        {"font nameless", FlatFileCode::FT, FontRecord{"", 0, 1}, "<FT:>"},
        {"font families", FlatFileCode::FT, FontRecord{"", 4, 2}, "<FT:,SC,PC>"},
        {"rule", FlatFileCode::HR, {}, "<HR>"},
        {"indent", FlatFileCode::IN, IndentRecord{720, -360, 0}, "<IN:0.50000,0.00000,-0.25000>"},
        {"jump destination", FlatFileCode::JD, std::string_view("00012#top"), "<JD:\"00012#top\">"},
        {"jump link", FlatFileCode::JL, std::string_view("00034#"), "<JL:Jump,\"00034#\">"},
        {"justify none", FlatFileCode::JU, 0L, "<JU>"},
        {"justify centre", FlatFileCode::JU, 1L, "<JU:CN>"},
        {"justify right", FlatFileCode::JU, 2L, "<JU:RT>"},
        {"justify full", FlatFileCode::JU, 3L, "<JU:FL>"},
        {"justify beyond", FlatFileCode::JU, 4L, ""},
        {"line width", FlatFileCode::LW, 31680L, "<LW:22.00000>"},
        {"line width odd", FlatFileCode::LW, 42L, "<LW:0.02917>"},
        {"line width zero", FlatFileCode::LW, 0L, "<LW>"},
        {"note open", FlatFileCode::NT, NoteRecord{1, 11520, 1066}, "<NT:8.00000,0.74028>"},
        {"note close 2", FlatFileCode::NT, NoteRecord{2, 0, 0}, "</NT>"},
        {"note close 0", FlatFileCode::NT, NoteRecord{0, 5, 5}, "</NT>"},
        {"note mode 3", FlatFileCode::NT, NoteRecord{3, 5, 5}, ""},
        {"object metafile", FlatFileCode::OB, ObjectRecord{2, 0, "n", "f", "", std::nullopt},
         "<OB:\"n\",Metafile>"},
        {"object bordered", FlatFileCode::OB, ObjectRecord{1, 1, "00012#a.gif", "f", "", blue},
         "<OB:\"00012#a.gif\",Bitmap,BR:0.02917,0.02917,0.02917,0.02917,0,0,255,"
         "0,0,0,0,0,0,0,DC>"},
        {"program link", FlatFileCode::PL, std::string_view("C:\\VIEW.EXE U"),
         "<PL:Program,\"C:\\VIEW.EXE U\">"},
        {"paragraph style", FlatFileCode::PS, std::string_view("\"Separator - Top\""),
         "<PS:\"Separator - Top\">"},
        {"point size", FlatFileCode::PT, 10L, "<PT:10>"},
        {"point size zero", FlatFileCode::PT, 0L, "<PT>"},
        {"record plain", FlatFileCode::RD, {}, "<RD>"},
        {"record empty", FlatFileCode::RD, RecordBreak{0, ""}, "<RD>"},
        {"record named", FlatFileCode::RD, RecordBreak{0, "\"Heading 1\""}, "<RD:\"Heading 1\">"},
        {"record level", FlatFileCode::RD, RecordBreak{3, "Title"}, "<RD,3:Title>"},
        {"record level only", FlatFileCode::RD, RecordBreak{2, ""}, "<RD,2>"},
        {"tab", FlatFileCode::TB, {}, "<TB>"},
    };
    for (const CodeCase& c : cases) {
        test::StringSink out;
        // A fresh writer and sink for each row keep its bytes apart from the others' and start
        // without a remembered length.
        FlatFileWriter one(&definitions, &out);
        EXPECT_TRUE(one.emit(c.kind, c.argument)) << c.label;
        EXPECT_EQ(out.bytes(), c.flat) << c.label;
    }
    // The writers of all rows share this sink, so one check shows that none of the codes, OB
    // included, wrote a definition.
    EXPECT_EQ(definitions.bytes(), "");
}

// Lengths are printed without printf; every twips value must still read as
// "%.5f" prints it, rounding and sign included.
TEST(FlatFileWriterLengths, EveryTwipsValuePrintsAsPrintfWould) {
    // An int counter can pass INT16_MAX and end the loop; an int16_t never could.
    for (int twips = INT16_MIN; twips <= INT16_MAX; ++twips) {
        if (twips == 0) {
            continue;  // "<LW>"
        }
        test::StringSink out;
        FlatFileWriter writer(nullptr, &out);
        writer.emit(FlatFileCode::LW, static_cast<long>(twips));
        // The longest length, -22.75556 for -32768, makes 15 bytes with the code around it and the
        // terminator.
        char expected[32];
        std::snprintf(expected, sizeof expected, "<LW:%.5f>", twips / 1440.0);
        ASSERT_EQ(out.bytes(), expected) << twips;
    }
}

// The writer keeps the last indent and line width it wrote; a change must
// never write the one before.
TEST_F(FlatFileWriterTest, RepeatedAndChangedLengthsEachWriteTheirOwn) {
    // The second indent repeats the first, the third changes only the second field and the fourth
    // changes it back, so a remembered text reused too long shows as a wrong last number.
    for (IndentRecord indent : {IndentRecord{720, -360, 0}, IndentRecord{720, -360, 0},
                                IndentRecord{720, 0, 0}, IndentRecord{720, -360, 0}}) {
        writer.emit(FlatFileCode::IN, indent);
    }
    // Zero comes first, with no width remembered, and again last, where it must give the bare code
    // and not the 0.02917 before it.
    for (long width : {0L, 31680L, 31680L, 42L, 0L}) {
        writer.emit(FlatFileCode::LW, width);
    }
    EXPECT_EQ(flat.bytes(),
              "<IN:0.50000,0.00000,-0.25000><IN:0.50000,0.00000,-0.25000>"
              "<IN:0.50000,0.00000,0.00000><IN:0.50000,0.00000,-0.25000>"
              "<LW><LW:22.00000><LW:22.00000><LW:0.02917><LW>");
}

TEST_F(FlatFileWriterTest, CodesThatNeedAnArgumentWriteNothingWithout) {
    const FlatFileCode kinds[] = {FlatFileCode::OD, FlatFileCode::OB, FlatFileCode::IN,
                                  FlatFileCode::FD, FlatFileCode::JD, FlatFileCode::JL,
                                  FlatFileCode::PL, FlatFileCode::PS, FlatFileCode::NT,
                                  FlatFileCode::CH, FlatFileCode::CM};
    for (FlatFileCode kind : kinds) {
        EXPECT_TRUE(writer.emit(kind)) << static_cast<int>(kind);
    }
    // A character of zero counts as none, and a value outside the enumeration is ignored in the
    // same way.
    EXPECT_TRUE(writer.emit(FlatFileCode::CH, 0L));
    EXPECT_TRUE(writer.emit(static_cast<FlatFileCode>(99), 1L));
    EXPECT_EQ(flat.bytes(), "");
    EXPECT_EQ(definitions.bytes(), "");
}

TEST_F(FlatFileWriterTest, ObjectDefinitionsGoToTheirOwnFile) {
    EXPECT_TRUE(writer.emit(FlatFileCode::OD, ObjectRecord{2, 0, "n", "f", "", std::nullopt}));
    EXPECT_TRUE(writer.emit(FlatFileCode::OD, ObjectRecord{1, 1, "00012#logo.jpg", "/out/_P1.IMG",
                                                           "HSIIJPG.DLL", BorderRecord{21}}));
    // The empty fifth field of the first object is left out together with its comma. The second
    // object's border is not written here, though OB writes one as BR. Each definition ends its
    // own line with CR LF.
    EXPECT_EQ(definitions.bytes(),
              "<OD:\"n\",Metafile,\"f\">\r\n"
              "<OD:\"00012#logo.jpg\",Bitmap,\"/out/_P1.IMG\",\"HSIIJPG.DLL\",CP>\r\n");
    EXPECT_EQ(flat.bytes(), "");
}

TEST_F(FlatFileWriterTest, TextIsWrittenUnchanged) {
    // No escaping takes place: the '<' goes out as it is, and 0xE9 stays one byte with no CH code
    // made of it.
    EXPECT_TRUE(writer.writeText("a<b\xE9"));
    EXPECT_TRUE(writer.writeText(""));
    EXPECT_TRUE(writer.writeChar(0xB7));
    EXPECT_EQ(flat.bytes(), "a<b\xE9\xB7");
}

TEST_F(FlatFileWriterTest, FailedWriteStopsTheCodeAndLeavesTheWriterUsable) {
    flat.failAfter(0);
    // The first append fails, so none of this JD is written. The sink then accepts bytes again,
    // and the next code comes out whole because the writer keeps no failed state.
    EXPECT_FALSE(writer.emit(FlatFileCode::JD, std::string_view("00001#")));
    EXPECT_TRUE(writer.emit(FlatFileCode::RD, RecordBreak{0, "Title"}));
    EXPECT_EQ(flat.bytes(), "<RD:Title>");

    // A failure in the middle leaves the code's first pieces behind.
    flat.failAfter(1);
    // JL takes more than one append: the opening up to the quote passes and the next piece fails.
    // Nothing is taken back, so the torn opening stays and the next code follows directly after
    // it.
    EXPECT_FALSE(writer.emit(FlatFileCode::JL, std::string_view("00002#")));
    EXPECT_TRUE(writer.emit(FlatFileCode::JL, std::string_view("00003#")));
    EXPECT_EQ(flat.bytes(), "<RD:Title><JL:Jump,\"<JL:Jump,\"00003#\">");
}

TEST(FlatFileWriterMissingFile, EveryWriteFails) {
    // OD needs the first destination, CR and text the second. Empty text has nothing to append and
    // so succeeds even without one.
    FlatFileWriter writer(nullptr, nullptr);
    EXPECT_FALSE(writer.emit(FlatFileCode::OD, ObjectRecord{1, 0, "n", "f", "", std::nullopt}));
    EXPECT_FALSE(writer.emit(FlatFileCode::CR));
    EXPECT_FALSE(writer.writeText("x"));
    EXPECT_TRUE(writer.writeText(""));
}

}  // namespace
}  // namespace gtrx
