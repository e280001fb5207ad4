/*
 * Drives FlatFileOutput through begin, convertDocument and end, and checks the text it writes, the
 * sizes it reports, the message boxes it raises and the files it leaves. The fixture builds a run
 * from a recording front end and a fake network, and Fetch makes the record and file of a document
 * as if it had been retrieved. The flat file is read at its destination after end, because the
 * output is staged elsewhere until then. The last two tests instead start a whole run and let it
 * fetch and convert by itself.
 */
#include "output/flat_file_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "engine/retrieval_run.h"
#include "flatfile/flat_file_reader.h"
#include "foundation/error.h"
#include "tests/engine/run_doubles.h"
#include "tests/support/full_disk.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

// The exact bytes expected at the top of a flat file, with CR LF line ends: the definition file's
// DI code comes first, then the one for the object definitions. The header ends with an opened
// record, so a run without documents yields this text and nothing more.
std::string Header(const std::string& definitionFile, const std::string& objectFile) {
    const std::string stars = "***********************************************\r\n";
    return "<CM>\r\n" + stars + "**            Definition File                **\r\n" + stars +
           "</CM>\r\n\r\n<DI:\"" + definitionFile + "\">\r\n<DI:\"" + objectFile +
           "\">\r\n<CM>\r\n" + stars + "**             Infobase Text                 **\r\n" +
           stars + "</CM>\r\n\r\n<RD>\r\n";
}

TEST(ObjectDefinitionPathTest, ReplacesTheExtensionAndNeverTheDestinationsPath) {
    // The extension starts at the last dot of the last path component: "/out/a.b.c" gives
    // "/out/a.b.DEF", while the dot in "/out.d/site" belongs to a directory and .DEF is appended.
    // For "/out/site.DEF" a replacement would give the destination itself, and both outputs would
    // share one file, so .DEF is added a second time.
    const std::pair<std::string, std::string> cases[] = {
        {"/out/site.vff", "/out/site.DEF"},     {"/out/site.", "/out/site.DEF"},
        {"/out/a.b.c", "/out/a.b.DEF"},         {"site.vff", "site.DEF"},
        {"/out.d/site", "/out.d/site.DEF"},     {"site", "site.DEF"},
        {"/out/site.DEF", "/out/site.DEF.DEF"},
    };
    for (const auto& [destination, objects] : cases) {
        EXPECT_EQ(FlatFileOutput::ObjectDefinitionPath(destination), objects) << destination;
    }
}

class FlatFileOutputTest : public ::testing::Test {
  protected:
    FlatFileOutputTest() {
        settings = test::TestSettings(dir.file("site.vff"));
        settings.deffile = "/opt/gtrx/default.def";
        // With no log file set, a test that wants to read the log must set one and call InitRun
        // again.
        settings.logfile.clear();
        run = CreateRun(frontEnd, network, output);
        EXPECT_TRUE(InitRun(*run, settings).ok());
    }

    FetchRecord Fetch(const std::string& name, const std::string& bytes,
                      const std::string& contentType) {
        FetchRecord fetch{};
        std::string path = dir.file(name);
        test::WriteFile(path, bytes);
        std::strcpy(fetch.resultFile, path.c_str());
        std::strcpy(fetch.contentType, contentType.c_str());
        std::strcpy(fetch.url, ("http://h/" + name).c_str());
        return fetch;
    }

    std::string Flat() { return test::ReadFile(settings.destination); }

    // The order of these members matters. network is initialized from frontEnd and so must follow
    // it, and run, declared last, is destroyed before the objects that were handed to CreateRun.
    // dir goes last of all, after everything that may hold files in it.
    test::TempDir dir;
    JobSettings settings;
    test::RecordingFrontEnd frontEnd;
    test::FakeNetwork network{frontEnd};
    FlatFileOutput output;
    std::unique_ptr<RetrievalRun> run;
};

TEST_F(FlatFileOutputTest, BeginWritesTheHeaderAndAnEmptyDefinitionFile) {
    ASSERT_TRUE(output.begin(settings, *run));
    output.end();
    EXPECT_EQ(Flat(), Header("/opt/gtrx/default.def", dir.file("site.DEF")));
    EXPECT_EQ(test::ReadFile(dir.file("site.DEF")), "");
    EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST_F(FlatFileOutputTest, EmptyDefinitionFileSettingNamesTheDefault) {
    // An empty setting still yields a DI code, with the bare name default.def and no directory.
    settings.deffile.clear();
    ASSERT_TRUE(output.begin(settings, *run));
    output.end();
    EXPECT_TRUE(Flat().starts_with(Header("default.def", dir.file("site.DEF"))));
}

TEST_F(FlatFileOutputTest, ConvertsDocumentsAndReportsTheSizeOnDisk) {
    ASSERT_TRUE(output.begin(settings, *run));
    FetchRecord fetch = Fetch("a.html", "<TITLE>A</TITLE>x", "text/html");
    bool deleteInput = false;
    uint32_t size = 0;
    ASSERT_TRUE(output.convertDocument(0, &deleteInput, &size, 1, &fetch));
    EXPECT_TRUE(deleteInput);
    // The size handed back through the pointer and outputSize() must agree after a conversion.
    EXPECT_EQ(output.outputSize(), size);
    FetchRecord plain = Fetch("b.txt", "words", "text/plain");
    // The caller may pass null for deleteInput when it does not want the answer.
    ASSERT_TRUE(output.convertDocument(0, nullptr, &size, 2, &plain));
    output.end();
    // The size from the last conversion already equals the finished file's length, so end() adds
    // no text to the flat file.
    EXPECT_EQ(size, std::filesystem::file_size(settings.destination));
    std::string flat = Flat();
    EXPECT_NE(flat.find("<RD:Title><NT:"), std::string::npos);
    // URL id 1 is written as 00001# both in the note and as the jump destination that links point
    // to. The title follows that destination, and the body starts a record of its own.
    EXPECT_NE(flat.find("URL ID: 00001#</NT><JD:\"00001#\">A\r\n<RD>x\r\n"), std::string::npos)
        << flat;
    // Plain text is taken over without a line break at its end, whereas the HTML body above ends
    // with CR LF.
    EXPECT_TRUE(flat.ends_with("words"));
}

TEST_F(FlatFileOutputTest, OutputSizeCountsTheImagesPlacedBesideTheFlatFile) {
    ASSERT_TRUE(output.begin(settings, *run));
    FetchRecord gif = Fetch("p.gif", "GIF89a picture", "image/gif");
    uint32_t size = 0;
    ASSERT_TRUE(output.convertDocument(0, nullptr, &size, 1, &gif));
    FetchRecord html = Fetch("a.html", "x", "text/html");
    ASSERT_TRUE(output.convertDocument(0, nullptr, &size, 2, &html));
    output.end();
    // The picture's 14 bytes ("GIF89a picture") lie in a file of their own, so the reported size
    // is the flat file's length plus 14.
    EXPECT_EQ(size, std::filesystem::file_size(settings.destination) + 14);
}

// A reference that is no URL costs the image, not the rest of the document.
TEST_F(FlatFileOutputTest, InvalidImageSourceIsLoggedAndFallsBack) {
    // The fixture initialized the run without a log, so it is initialized again once the log file
    // is set.
    settings.logfile = dir.file("run.log");
    EXPECT_TRUE(InitRun(*run, settings).ok());
    ASSERT_TRUE(output.begin(settings, *run));
    FetchRecord fetch = Fetch("a.html", "x<IMG SRC=\"mailto:me\" ALT=\"Logo\">y", "text/html");
    EXPECT_TRUE(output.convertDocument(0, nullptr, nullptr, 1, &fetch));
    output.end();
    // The image's ALT text stands in for it, in brackets on a line of its own, and the text on
    // both sides survives.
    EXPECT_TRUE(Flat().ends_with("x\r\n[Logo]\r\ny\r\n")) << Flat();
    run->log.close();
    EXPECT_NE(test::ReadFile(dir.file("run.log")).find("Error with image URL: mailto:me"),
              std::string::npos);
}

// Nothing refers to the fetched file of a kind that is not converted, so it
// must not be left behind.
TEST_F(FlatFileOutputTest, KindsThatAreNotConvertedWriteNothingAndFreeTheirFile) {
    ASSERT_TRUE(output.begin(settings, *run));
    // The size after begin, which is the header's; documents that are skipped must not raise it.
    uint32_t before = output.outputSize();
    FetchRecord wav = Fetch("s.wav", "RIFF....WAVE", "audio/x-wav");
    bool deleteInput = false;
    uint32_t size = 0;
    // Skipping a kind is no failure: the call returns true, asks for the fetched file to be
    // deleted and reports the unchanged size.
    EXPECT_TRUE(output.convertDocument(0, &deleteInput, &size, 3, &wav));
    EXPECT_TRUE(deleteInput);
    EXPECT_EQ(size, before);

    FetchRecord rich = Fetch("r.rtx", "x", "text/richtext");
    EXPECT_TRUE(output.convertDocument(0, &deleteInput, &size, 4, &rich));
    EXPECT_TRUE(deleteInput);
    EXPECT_EQ(size, before);
}

// A document that puts no record into the flat file says why, so that the
// run does not count it as converted.
TEST_F(FlatFileOutputTest, DocumentsThatWriteNothingSayWhy) {
    ASSERT_TRUE(output.begin(settings, *run));
    // why is the reason expected from emptyDocument(), with None for a document that did put
    // something into the output.
    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
        EmptyDocument why;
    };
    // Where the type is empty, the kind has to come from the name or the bytes, so p.gif is still
    // placed as an image. A type that is given counts more than the name: notes.md sent as
    // application/octet-stream is not converted. The bytes of z.bin are built with an explicit
    // length of 6, because a string made from the bare literal would end at its first zero byte.
    const Case cases[] = {
        {"a.html", "<TITLE>A</TITLE>x", "text/html", EmptyDocument::None},
        {"caf\xC3\xA9.txt", "caf\xC3\xA9", "", EmptyDocument::None},
        {"e.html", "<P>&eacute;</P>", "text/html", EmptyDocument::None},
        {"p.gif", "GIF89a picture", "", EmptyDocument::None},
        {"z.bin", std::string("PK\x03\x04\0\0", 6), "", EmptyDocument::Binary},
        // A type that is neither text nor a placed image is never converted.
        {"notes.md", "# Notes\n", "application/octet-stream", EmptyDocument::KindNotConverted},
        {"d.svg", "<svg><text>x</text></svg>", "image/svg+xml", EmptyDocument::KindNotConverted},
        {"s.wav", "RIFF....WAVE", "audio/x-wav", EmptyDocument::KindNotConverted},
        {"d.ps", "%!PS-Adobe-3.0\n", "", EmptyDocument::KindNotConverted},
        {"frames.html", "<HTML><FRAMESET><FRAME SRC=a.html></FRAMESET></HTML>", "text/html",
         EmptyDocument::NoText},
        {"empty.html", "", "text/html", EmptyDocument::NoText},
    };
    uint32_t urlId = 0;
    for (const Case& c : cases) {
        FetchRecord fetch = Fetch(c.name, c.bytes, c.type);
        // The call succeeds for empty documents too, so the return value alone cannot tell them
        // apart. emptyDocument() speaks of the latest conversion and is therefore read before the
        // next one.
        EXPECT_TRUE(output.convertDocument(0, nullptr, nullptr, ++urlId, &fetch)) << c.name;
        EXPECT_EQ(output.emptyDocument(), c.why) << c.name;
    }
    output.end();
}

TEST_F(FlatFileOutputTest, UnreadableDocumentFailsAndIsReportedWhenAttended) {
    ASSERT_TRUE(output.begin(settings, *run));
    FetchRecord fetch = Fetch("a.html", "x", "text/html");
    // Fetch did write a.html, but the record now names a file that does not exist.
    std::strcpy(fetch.resultFile, dir.file("gone.html").c_str());
    bool deleteInput = false;
    EXPECT_FALSE(output.convertDocument(0, &deleteInput, nullptr, 1, &fetch));
    // The input is given up for deletion even though its conversion failed.
    EXPECT_TRUE(deleteInput);
    ASSERT_EQ(frontEnd.boxes.size(), 1u);
    // The text stops after the label and its three spaces; unlike the box for a destination that
    // cannot be created, it carries neither a path nor a reason.
    EXPECT_EQ(frontEnd.boxes[0].request.text, "Could not open file:   ");

    // With attend at 0 the same failure is still returned to the caller, but the number of boxes
    // stays at 1.
    settings.attend = 0;
    EXPECT_FALSE(output.convertDocument(0, &deleteInput, nullptr, 1, &fetch));
    EXPECT_EQ(frontEnd.boxes.size(), 1u);
    // A null record is refused with false instead of being read.
    EXPECT_FALSE(output.convertDocument(0, &deleteInput, nullptr, 1, nullptr));
}

TEST_F(FlatFileOutputTest, DestinationThatCannotBeCreatedIsReported) {
    // The directory "missing" is not created, so opening a file in it fails with "No such file or
    // directory".
    settings.destination = dir.file("missing/site.vff");
    EXPECT_FALSE(output.begin(settings, *run));
    ASSERT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_EQ(frontEnd.boxes[0].request.text,
              "Could not open file:   " + settings.destination + " (No such file or directory)");
    // end() may follow a begin that returned false.
    output.end();
}

TEST_F(FlatFileOutputTest, MissingDefinitionFileLeavesTheFlatFileUsable) {
    // A directory already sits under the name of the definition file, so that file cannot be put
    // there, while the flat file can still be created.
    std::filesystem::create_directory(dir.file("site.DEF"));
    ASSERT_TRUE(output.begin(settings, *run));
    ASSERT_EQ(frontEnd.boxes.size(), 1u);
    // The destination is named whichever of the two failed; the reason is the other's.
    EXPECT_EQ(frontEnd.boxes[0].request.text,
              "Could not open file:   " + settings.destination + " (Is a directory)");
    FetchRecord fetch = Fetch("a.html", "x", "text/html");
    EXPECT_TRUE(output.convertDocument(0, nullptr, nullptr, 1, &fetch));
    output.end();
    // The header names the definition file all the same, and documents are converted as usual.
    EXPECT_TRUE(Flat().starts_with(Header("/opt/gtrx/default.def", dir.file("site.DEF"))));
    EXPECT_TRUE(Flat().ends_with("x\r\n"));
}

// Paths of the settings go into the header as code strings: a quote or a
// line break in them can neither end the DI code nor begin codes of its own.
TEST_F(FlatFileOutputTest, PathsCannotInjectCodesIntoTheHeader) {
    // The directory really has a quote and a line break in its name. The files are opened under
    // the raw name, and only the text written into them is escaped.
    std::filesystem::create_directory(dir.file("a\"b\r\nc"));
    settings.destination = dir.file("a\"b\r\nc/site.vff");
    // Taken over unescaped, the quote and > would end the DI code, and the rest would be read as a
    // program link.
    settings.deffile = "x.def\">\r\n<PL:Program,\"/bin/sh evil\">run";
    ASSERT_TRUE(output.begin(settings, *run));
    // An image puts an entry into the definition file, so the escaping of the path is tested there
    // as well.
    FetchRecord fetch = Fetch("p.gif", "GIF89a", "image/gif");
    EXPECT_TRUE(output.convertDocument(0, nullptr, nullptr, 1, &fetch));
    output.end();
    std::string flat = test::ReadFile(settings.destination);
    std::unique_ptr<FlatFileModel> model = ParseFlatFile(flat);
    // The quote turns into %22 and the line break into %0D%0A. The > stays as it is, since inside
    // the quoted string it does not end the code.
    EXPECT_EQ(model->definitionFiles(),
              (std::vector<std::string>{"x.def%22>%0D%0A<PL:Program,%22/bin/sh evil%22>run",
                                        dir.file("a%22b%0D%0Ac/site.DEF")}));
    for (const FlatElement& element : model->elements()) {
        EXPECT_NE(element.kind, FlatElementKind::ProgramLink);
    }
    EXPECT_TRUE(model->problems().empty()) << model->problems()[0].message;
    FlatFileModel definitions;
    ParseObjectDefinitions(test::ReadFile(dir.file("a\"b\r\nc/site.DEF")), definitions);
    // The one image gives one definition, whose file lies beside the destination and has a name
    // beginning with _P.
    ASSERT_EQ(definitions.objectDefinitions().size(), 1u);
    EXPECT_TRUE(definitions.objectDefinitions()[0].file.starts_with(dir.file("a%22b%0D%0Ac/_P")));
}

// The files beside the destination that are not the run's own output.
std::vector<std::string> Leftovers(const test::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
        std::string name = item.path().filename();
        // What passes this filter is a staging directory or temporary file that should have been
        // gone by the end of the run.
        if (name != "site.vff" && name != "site.DEF" && name != "site.vff.index" &&
            !name.ends_with(".html") && !name.ends_with(".gif")) {
            names.push_back(name);
        }
    }
    return names;
}

TEST_F(FlatFileOutputTest, OldOutputStaysUntilTheRunHasSomethingToReplaceItWith) {
    // replaced tells whether the destination holds the new run's file after end().
    struct Case {
        const char* name;
        bool oldOutput;
        bool converts;
        bool writeFails;
        bool replaced;
    };
    // Old output gives way only to a run that converted a document without a write failure. Where
    // there was no old output, a run that converted nothing still leaves its header. After a
    // failed write nothing new appears, whether or not there was an old file.
    const Case cases[] = {
        {"nothing converted", true, false, false, false},
        {"a document converted", true, true, false, true},
        {"nothing converted, no output yet", false, false, false, true},
        {"a write failed", true, true, true, false},
        {"a write failed, no output yet", false, true, true, false},
    };
    for (const Case& c : cases) {
        // A directory for each case, apart from the one Fetch writes to, so that Leftovers sees
        // the files of this case alone.
        test::TempDir out;
        settings.destination = out.file("site.vff");
        if (c.oldOutput) {
            test::WriteFile(out.file("site.vff"), "old flat file");
            test::WriteFile(out.file("site.DEF"), "old definitions");
        }
        // 8000 bytes of text go past the limit of 4096 set below, so the write breaks off inside
        // the document.
        FetchRecord fetch = Fetch("a.html", std::string(8000, 'x'), "text/html");
        FlatFileOutput staged;
        ASSERT_TRUE(staged.begin(settings, *run)) << c.name;
        if (c.converts) {
            // The limit ends with this block, so end() runs without it and has to remember the
            // failure by itself.
            std::optional<test::FileSizeLimit> full;
            if (c.writeFails) {
                full.emplace(4096);
            }
            // Both sides are bool, so this demands success exactly when no write failure was
            // arranged.
            EXPECT_NE(staged.convertDocument(0, nullptr, nullptr, 1, &fetch), c.writeFails)
                << c.name;
        }
        // While the run goes on, the old output is whole.
        EXPECT_EQ(std::filesystem::exists(out.file("site.vff")), c.oldOutput) << c.name;
        // end() is the step that either moves the staged files into place or drops them.
        staged.end();
        EXPECT_EQ(staged.writeFailure() != nullptr, c.writeFails) << c.name;
        if (c.replaced) {
            // The old file's text was "old flat file", so the header's first code shows that the
            // new one took its place.
            EXPECT_TRUE(test::ReadFile(out.file("site.vff")).starts_with("<CM>")) << c.name;
            EXPECT_TRUE(std::filesystem::exists(out.file("site.DEF"))) << c.name;
        } else if (c.oldOutput) {
            EXPECT_EQ(test::ReadFile(out.file("site.vff")), "old flat file") << c.name;
            EXPECT_EQ(test::ReadFile(out.file("site.DEF")), "old definitions") << c.name;
        } else {
            EXPECT_FALSE(std::filesystem::exists(out.file("site.vff"))) << c.name;
        }
        // Staging leaves nothing behind in either outcome.
        EXPECT_EQ(Leftovers(out), std::vector<std::string>{}) << c.name;
    }
}

// A run that died left its temporaries; one that still runs holds its own.
TEST_F(FlatFileOutputTest, TemporariesOfRunsThatDiedAreRemoved) {
    // Names of the form this destination's temporaries take: the file name, ".gtrx-" and six
    // characters.
    for (const char* stale : {"site.vff.gtrx-Ab12Cd", "site.DEF.gtrx-000000"}) {
        test::WriteFile(dir.file(stale), "half a run");
    }
    // Near misses that must survive: another suffix, a tail longer than six characters, and a
    // temporary that belongs to a different destination.
    for (const char* other : {"site.vff.bak", "site.vff.gtrx-long-name", "web.vff.gtrx-Ab12Cd"}) {
        test::WriteFile(dir.file(other), "not ours");
    }
    // Stands for a second run on the same destination that is still alive. It must exist before
    // begin, which does the cleaning up, and its directory has to be there afterwards.
    StagingArea running(settings.destination, dir.file("site.DEF"));
    ASSERT_TRUE(output.begin(settings, *run));
    EXPECT_FALSE(std::filesystem::exists(dir.file("site.vff.gtrx-Ab12Cd")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("site.DEF.gtrx-000000")));
    size_t stagingDirectories = 0;  // its own and the running one's
    for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
        stagingDirectories += item.is_directory() ? 1 : 0;
    }
    // The stale and the foreign entries are plain files, so the directories counted are the
    // staging areas alone.
    EXPECT_EQ(stagingDirectories, 2u);
    for (const char* other : {"site.vff.bak", "site.vff.gtrx-long-name", "web.vff.gtrx-Ab12Cd"}) {
        EXPECT_TRUE(std::filesystem::exists(dir.file(other))) << other;
    }
    output.end();
}

// A full disk (here a file size limit) while writing the header, a
// document or an image file beside the flat file: the first failure is
// kept with its reason and the file it concerns, nothing is shown yet, and
// no further document is taken.
TEST_F(FlatFileOutputTest, FirstWriteFailureIsKeptAndEndsTheConversions) {
    struct Case {
        const char* name;
        uint64_t limit;
        const char* document;
        const char* contentType;
        bool imageFile;
    };
    // The header is longer than 100 bytes, so the first case already fails on it. 4096 bytes leave
    // room for the header but not for the 8006 bytes of the document, or of the image in the third
    // case, which go to a file of their own.
    const Case cases[] = {
        {"header", 100, "a.html", "text/html", false},
        {"document", 4096, "a.html", "text/html", false},
        {"image file", 4096, "p.gif", "image/gif", true},
    };
    for (const Case& c : cases) {
        test::TempDir out;
        settings.destination = out.file("site.vff");
        // Both inputs are written before the limit applies, or creating them would fail too.
        FetchRecord fetch = Fetch(c.document, "GIF89a" + std::string(8000, 'x'), c.contentType);
        FetchRecord next = Fetch("b.html", "b", "text/html");
        FlatFileOutput full;
        {
            // The limit covers begin and the conversions and is lifted before end(), so a missing
            // destination further down is the output's decision and not another failed write.
            test::FileSizeLimit limit(c.limit);
            // begin returns true even where the header does not fit; that failure comes out with
            // the first conversion.
            ASSERT_TRUE(full.begin(settings, *run)) << c.name;
            EXPECT_FALSE(full.convertDocument(0, nullptr, nullptr, 1, &fetch)) << c.name;
            // The second document is a single byte, but it is refused because of the earlier
            // failure.
            EXPECT_FALSE(full.convertDocument(0, nullptr, nullptr, 2, &next)) << c.name;
        }
        const Error* failure = full.writeFailure();
        ASSERT_NE(failure, nullptr) << c.name;
        EXPECT_EQ(failure->kind(), ErrorKind::FileWrite);
        // Writing past a file size limit gives EFBIG, and this reason has to survive the second,
        // refused conversion.
        EXPECT_EQ(failure->systemError(), EFBIG) << c.name;
        if (c.imageFile) {
            // The image file is named by its place beside the destination, and no partly written
            // file may remain there.
            EXPECT_TRUE(failure->name().starts_with(out.file("_P"))) << failure->name();
            EXPECT_FALSE(std::filesystem::exists(failure->name())) << "partial image left";
        } else {
            // The failure names the destination the user chose, not the staged file that was being
            // written.
            EXPECT_EQ(failure->name(), settings.destination) << c.name;
        }
        // The failure is handed over through writeFailure() and raises no box of its own.
        EXPECT_TRUE(frontEnd.boxes.empty()) << c.name;
        full.end();
        EXPECT_FALSE(std::filesystem::exists(settings.destination)) << c.name;
    }
}

TEST(FlatFileOutputRunTest, LinksBetweenRetrievedDocumentsBecomeJumpLinks) {
    test::TempDir dir;
    JobSettings settings = test::TestSettings(dir.file("site.vff"));
    settings.logfile.clear();
    // One link leads to an anchor in the other document, one to an anchor in this same document; b
    // links back without an anchor.
    test::WriteFile(dir.file("a"), "<TITLE>A</TITLE><A HREF=b.html#s>to b</A> <A HREF=#top>up</A>");
    test::WriteFile(dir.file("b"), "<TITLE>B</TITLE><A NAME=s>here</A><A HREF=a.html>back</A>");
    test::RecordingFrontEnd frontEnd;
    test::FakeNetwork network{frontEnd};
    // The fake network answers a URL with the file set here, so the run deletes these very files.
    network.documents["http://h/a.html"].resultFile = dir.file("a");
    network.documents["http://h/b.html"].resultFile = dir.file("b");
    FlatFileOutput output;
    std::unique_ptr<RetrievalRun> run = CreateRun(frontEnd, network, output);
    EXPECT_TRUE(InitRun(*run, settings).ok());
    StartRun(*run, "", "http://h/a.html");

    // b.html#s becomes "00002#s", the id of the target document followed by the anchor, which
    // matches the destination written in b. #top keeps the document's own id as "00001#top", and a
    // link without an anchor ends at the #, as in "00001#".
    std::string flat = test::ReadFile(settings.destination);
    for (const char* expected :
         {"<JD:\"00001#\">A\r\n<RD><JL:Jump,\"00002#s\">to b\r\n<EL> \r\n<JL:Jump,\"00001#top\">",
          "<JD:\"00002#\">B\r\n<RD><JD:\"00002#s\">here\r\n<JL:Jump,\"00001#\">back\r\n"}) {
        EXPECT_NE(flat.find(expected), std::string::npos) << expected << "\nin\n" << flat;
    }
    // The run deletes what it fetched once converted.
    EXPECT_FALSE(std::filesystem::exists(dir.file("a")));
}

// A web page's BASE may point at the user's files: what its links and images
// may reach is judged by the page's own URL all the same.
TEST(FlatFileOutputRunTest, BaseCannotLeadAWebPageToLocalFiles) {
    test::TempDir dir;
    JobSettings settings = test::TestSettings(dir.file("site.vff"));
    settings.logfile = dir.file("run.log");
    // Images are requested as well, so the IMG is refused because of where it points and not
    // because images are switched off.
    settings.get_inline_images = 1;
    // The file begins like a GIF, so it could pass for an image if it were read.
    test::WriteFile(dir.file("secret"), "GIF89a secret");
    // Through BASE the relative name "secret" becomes a file URL in the test's own directory, both
    // for the link and for the image.
    test::WriteFile(dir.file("a"), "<HTML><BASE HREF=\"file://localhost" + dir.path() +
                                       "/\"><A HREF=secret>x</A><IMG SRC=secret ALT=alt>");
    test::RecordingFrontEnd frontEnd;
    test::FakeNetwork network{frontEnd};
    network.documents["http://h/a.html"].resultFile = dir.file("a");
    FlatFileOutput output;
    std::unique_ptr<RetrievalRun> run = CreateRun(frontEnd, network, output);
    EXPECT_TRUE(InitRun(*run, settings).ok());
    StartRun(*run, "", "http://h/a.html");
    // The run is destroyed before its log is read back.
    run.reset();

    // The page itself is the one URL that reached the network.
    EXPECT_EQ(network.fetchedUrls(), std::vector<std::string>{"http://h/a.html"});
    std::string log = test::ReadFile(dir.file("run.log"));
    EXPECT_NE(log.find("Out of retrieval bounds URL \"file://localhost" + dir.path() + "/secret\""),
              std::string::npos)
        << log;
    // The link keeps its text and the image falls back to its ALT text, so nothing of the local
    // file shows in the output.
    EXPECT_TRUE(test::ReadFile(settings.destination).ends_with("x\r\n[alt]\r\n"));
}

}  // namespace
}  // namespace gtrx
