// gtrx32 gathering an FTP directory tree from pyftpdlib into a flat file:
// listings, files and an HTML page become documents joined by jump links.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/gtrx_process.h"
#include "tests/netlib/ftp_servers.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

// The URL ID that the flat file's note gives the document of url.
std::string IdOf(const std::string& flatFile, const std::string& url) {
    // The label must follow the URL directly, so the root's URL, although a prefix of the URLs
    // below it, does not match the note of /pub/. The five characters after the label are taken
    // unchecked, and a missing note gives an empty string.
    std::string note = url + "<CR>URL ID: ";
    size_t at = flatFile.find(note);
    return at == std::string::npos ? "" : flatFile.substr(at + note.size(), 5);
}

// The flat-file text of the document with id, up to the next document.
std::string DocumentText(const std::string& flatFile, const std::string& id) {
    // An unknown id gives an empty string. In the last document end is npos, and substr cuts the
    // huge count at the end of the file. Otherwise the slice runs up to the label of the next
    // note, so the URL in front of that label still belongs to it.
    size_t start = flatFile.find("<JD:\"" + id + "#\">");
    size_t end = flatFile.find("<CR>URL ID: ", start);
    return start == std::string::npos ? "" : flatFile.substr(start, end - start);
}

TEST(FtpGather, GathersADirectoryTreeWithJumpLinksBetweenItsPages) {
    TempDir dir;
    std::string root = dir.file("root");
    std::filesystem::create_directories(root + "/pub/sub");
    WriteFile(root + "/readme.txt", "read me\n");
    WriteFile(root + "/notes.html",
              "<HTML><BODY><P>See <A HREF=\"pub/sub/deep.txt\">the deep file</A>.</BODY></HTML>\n");
    WriteFile(root + "/pub/b.txt", "bee\n");
    WriteFile(root + "/pub/sub/deep.txt", "deep text\n");
    std::string server = StartFtpServer(root);

    std::filesystem::create_directory(dir.file("config"));
    GtrxResult result =
        RunGtrx({"--url", server + "/", "--dest", dir.file("out.vff"), "--deffile", "ftp.def",
                 "--log", dir.file("run.log"), "--seconds", "0", "--email", "gatherer@example.org"},
                kGtrxProgram, dir.file("config"));
    std::string log = ReadFile(dir.file("run.log"));
    ASSERT_EQ(result.status, 0) << result.output << log;
    // The seven are three directories and four files. The file deep.txt is linked from its listing
    // and from notes.html, but counts once.
    EXPECT_NE(log.find("Total URLs successfully retrieved:  7\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Total URL retrieval failures:  0\r\n"), std::string::npos) << log;

    std::string flatFile = ReadFile(dir.file("out.vff"));
    std::string rootId = IdOf(flatFile, server + "/");
    std::string pubId = IdOf(flatFile, server + "/pub/");
    std::string subId = IdOf(flatFile, server + "/pub/sub/");
    std::string deepId = IdOf(flatFile, server + "/pub/sub/deep.txt");
    // With an empty ID the searches below would look for marks without a number and fail
    // misleadingly, so the test stops here and prints the file.
    ASSERT_FALSE(rootId.empty() || pubId.empty() || subId.empty() || deepId.empty()) << flatFile;

    EXPECT_NE(DocumentText(flatFile, rootId).find("<JL:Jump,\"" + pubId + "#\">pub"),
              std::string::npos);
    std::string pub = DocumentText(flatFile, pubId);
    // The parent link of a listing must resolve to the same document as the URL the gathering
    // started from, not to a second copy.
    EXPECT_NE(pub.find("<JL:Jump,\"" + rootId + "#\">Parent Directory"), std::string::npos) << pub;
    EXPECT_NE(pub.find("<JL:Jump,\"" + subId + "#\">sub"), std::string::npos) << pub;
    EXPECT_NE(DocumentText(flatFile, subId).find("<JL:Jump,\"" + pubId + "#\">Parent Directory"),
              std::string::npos);
    EXPECT_NE(DocumentText(flatFile, deepId).find("deep text"), std::string::npos);
    std::string notes = DocumentText(flatFile, IdOf(flatFile, server + "/notes.html"));
    // The relative link of notes.html and the listing of pub/sub lead to one URL, so both must
    // carry the same ID.
    EXPECT_NE(notes.find("<JL:Jump,\"" + deepId + "#\">the deep file"), std::string::npos) << notes;

    // Every jump link leads to a document of the file.
    std::regex jump("<JL:Jump,\"(\\d{5})#\">");
    // A file without links would pass this loop, but the expectations above already demand
    // several.
    for (std::sregex_iterator link(flatFile.begin(), flatFile.end(), jump), end; link != end;
         ++link) {
        EXPECT_NE(flatFile.find("<JD:\"" + (*link)[1].str() + "#\">"), std::string::npos)
            << (*link)[0];
    }
}

}  // namespace
}  // namespace gtrx::test
