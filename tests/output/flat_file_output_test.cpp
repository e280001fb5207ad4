#include "output/flat_file_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "engine/retrieval_run.h"
#include "foundation/error.h"
#include "tests/engine/run_doubles.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

std::string Header(const std::string& definitionFile, const std::string& objectFile) {
    const std::string stars = "***********************************************\r\n";
    return "<CM>\r\n" + stars + "**            Definition File                **\r\n" + stars +
           "</CM>\r\n\r\n<DI:\"" + definitionFile + "\">\r\n<DI:\"" + objectFile +
           "\">\r\n<CM>\r\n" + stars + "**             Infobase Text                 **\r\n" +
           stars + "</CM>\r\n\r\n<RD>\r\n";
}

TEST(ObjectDefinitionPathTest, ReplacesTheExtensionAndNeverTheDestinationsPath) {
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
        settings.logfile.clear();
        run = CreateRun(frontEnd, network, output);
        InitRun(*run, settings);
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
    EXPECT_EQ(size, std::filesystem::file_size(settings.destination));
    EXPECT_EQ(output.outputSize(), size);
    std::string flat = Flat();
    EXPECT_NE(flat.find("<RD:Title><NT:"), std::string::npos);
    EXPECT_TRUE(flat.ends_with("URL ID: 00001#</NT><JD:\"00001#\">A\r\n<RD>x\r\n")) << flat;

    FetchRecord plain = Fetch("b.txt", "words", "text/plain");
    ASSERT_TRUE(output.convertDocument(0, nullptr, &size, 2, &plain));
    EXPECT_EQ(size, std::filesystem::file_size(settings.destination));
    output.end();
    EXPECT_TRUE(Flat().ends_with("words"));
}

TEST_F(FlatFileOutputTest, OutputSizeCountsTheImagesPlacedBesideTheFlatFile) {
    ASSERT_TRUE(output.begin(settings, *run));
    FetchRecord gif = Fetch("p.gif", "GIF89a picture", "image/gif");
    uint32_t size = 0;
    ASSERT_TRUE(output.convertDocument(0, nullptr, &size, 1, &gif));
    FetchRecord html = Fetch("a.html", "x", "text/html");
    ASSERT_TRUE(output.convertDocument(0, nullptr, &size, 2, &html));
    EXPECT_EQ(size, std::filesystem::file_size(settings.destination) + 14);
    output.end();
}

// A reference that is no URL costs the image, not the rest of the document.
TEST_F(FlatFileOutputTest, InvalidImageSourceIsLoggedAndFallsBack) {
    settings.logfile = dir.file("run.log");
    InitRun(*run, settings);
    ASSERT_TRUE(output.begin(settings, *run));
    FetchRecord fetch = Fetch("a.html", "x<IMG SRC=\"mailto:me\" ALT=\"Logo\">y", "text/html");
    EXPECT_TRUE(output.convertDocument(0, nullptr, nullptr, 1, &fetch));
    output.end();
    EXPECT_TRUE(Flat().ends_with("x\r\nLogo\r\ny\r\n")) << Flat();
    run->log.close();
    EXPECT_NE(test::ReadFile(dir.file("run.log")).find("Error with image URL: mailto:me"),
              std::string::npos);
}

// Nothing refers to the fetched file of a kind that is not converted, so it
// must not be left behind.
TEST_F(FlatFileOutputTest, KindsThatAreNotConvertedWriteNothingAndFreeTheirFile) {
    ASSERT_TRUE(output.begin(settings, *run));
    uint32_t before = output.outputSize();
    FetchRecord wav = Fetch("s.wav", "RIFF....WAVE", "audio/x-wav");
    bool deleteInput = false;
    uint32_t size = 0;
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
    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
        EmptyDocument why;
    };
    const Case cases[] = {
        {"a.html", "<TITLE>A</TITLE>x", "text/html", EmptyDocument::None},
        {"caf\xC3\xA9.txt", "caf\xC3\xA9", "", EmptyDocument::None},
        {"p.gif", "GIF89a picture", "", EmptyDocument::None},
        {"z.bin", std::string("PK\x03\x04\0\0", 6), "application/octet-stream",
         EmptyDocument::Binary},
        {"s.wav", "RIFF....WAVE", "audio/x-wav", EmptyDocument::KindNotConverted},
        {"d.ps", "%!PS-Adobe-3.0\n", "", EmptyDocument::KindNotConverted},
        {"frames.html", "<HTML><FRAMESET><FRAME SRC=a.html></FRAMESET></HTML>", "text/html",
         EmptyDocument::NoText},
        {"empty.html", "", "text/html", EmptyDocument::NoText},
    };
    uint32_t urlId = 0;
    for (const Case& c : cases) {
        FetchRecord fetch = Fetch(c.name, c.bytes, c.type);
        EXPECT_TRUE(output.convertDocument(0, nullptr, nullptr, ++urlId, &fetch)) << c.name;
        EXPECT_EQ(output.emptyDocument(), c.why) << c.name;
    }
    output.end();
}

TEST_F(FlatFileOutputTest, UnreadableDocumentFailsAndIsReportedWhenAttended) {
    ASSERT_TRUE(output.begin(settings, *run));
    FetchRecord fetch = Fetch("a.html", "x", "text/html");
    std::strcpy(fetch.resultFile, dir.file("gone.html").c_str());
    bool deleteInput = false;
    EXPECT_FALSE(output.convertDocument(0, &deleteInput, nullptr, 1, &fetch));
    EXPECT_TRUE(deleteInput);
    ASSERT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_EQ(frontEnd.boxes[0].request.text, "Could not open file:   ");

    settings.attend = 0;
    EXPECT_FALSE(output.convertDocument(0, &deleteInput, nullptr, 1, &fetch));
    EXPECT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_FALSE(output.convertDocument(0, &deleteInput, nullptr, 1, nullptr));
}

TEST_F(FlatFileOutputTest, DestinationThatCannotBeCreatedIsReported) {
    settings.destination = dir.file("missing/site.vff");
    EXPECT_FALSE(output.begin(settings, *run));
    ASSERT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_EQ(frontEnd.boxes[0].request.text, "Could not open file:   " + settings.destination);
    output.end();
}

TEST_F(FlatFileOutputTest, MissingDefinitionFileLeavesTheFlatFileUsable) {
    std::filesystem::create_directory(dir.file("site.DEF"));
    ASSERT_TRUE(output.begin(settings, *run));
    ASSERT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_EQ(frontEnd.boxes[0].request.text, "Could not open file:   " + settings.destination);
    FetchRecord fetch = Fetch("a.html", "x", "text/html");
    EXPECT_TRUE(output.convertDocument(0, nullptr, nullptr, 1, &fetch));
    output.end();
    EXPECT_TRUE(Flat().starts_with(Header("/opt/gtrx/default.def", dir.file("site.DEF"))));
    EXPECT_TRUE(Flat().ends_with("x\r\n"));
}

TEST_F(FlatFileOutputTest, HeaderThatCannotBeWrittenIsReported) {
    ASSERT_EQ(symlink("/dev/full", settings.destination.c_str()), 0);
    EXPECT_TRUE(output.begin(settings, *run));
    ASSERT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_EQ(frontEnd.boxes[0].request.text, "Cannot write to file: " + settings.destination);
    output.end();
}

TEST(FlatFileOutputRunTest, LinksBetweenRetrievedDocumentsBecomeJumpLinks) {
    test::TempDir dir;
    JobSettings settings = test::TestSettings(dir.file("site.vff"));
    settings.logfile.clear();
    test::WriteFile(dir.file("a"), "<TITLE>A</TITLE><A HREF=b.html#s>to b</A> <A HREF=#top>up</A>");
    test::WriteFile(dir.file("b"), "<TITLE>B</TITLE><A NAME=s>here</A><A HREF=a.html>back</A>");
    test::RecordingFrontEnd frontEnd;
    test::FakeNetwork network{frontEnd};
    network.documents["http://h/a.html"].resultFile = dir.file("a");
    network.documents["http://h/b.html"].resultFile = dir.file("b");
    FlatFileOutput output;
    std::unique_ptr<RetrievalRun> run = CreateRun(frontEnd, network, output);
    InitRun(*run, settings);
    StartRun(*run, "", "http://h/a.html");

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
    settings.get_inline_images = 1;
    test::WriteFile(dir.file("secret"), "GIF89a secret");
    test::WriteFile(dir.file("a"), "<HTML><BASE HREF=\"file://localhost" + dir.path() +
                                       "/\"><A HREF=secret>x</A><IMG SRC=secret ALT=alt>");
    test::RecordingFrontEnd frontEnd;
    test::FakeNetwork network{frontEnd};
    network.documents["http://h/a.html"].resultFile = dir.file("a");
    FlatFileOutput output;
    std::unique_ptr<RetrievalRun> run = CreateRun(frontEnd, network, output);
    InitRun(*run, settings);
    StartRun(*run, "", "http://h/a.html");
    run.reset();

    EXPECT_EQ(network.fetchedUrls(), std::vector<std::string>{"http://h/a.html"});
    std::string log = test::ReadFile(dir.file("run.log"));
    EXPECT_NE(log.find("Out of retrieval bounds URL \"file://localhost" + dir.path() + "/secret\""),
              std::string::npos)
        << log;
    EXPECT_TRUE(test::ReadFile(settings.destination).ends_with("x\r\nalt\r\n"));
}

}  // namespace
}  // namespace gtrx
