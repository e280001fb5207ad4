// gtrx32 gathering a small website that nginx serves on 127.0.0.1
// (tests/e2e/site): list order, jump links, bounds, robots, images, the
// politeness wait and the run log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "tests/e2e/gtrx_process.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Content of a file outside the served folder. The tests look for this text in the flat file to
// tell whether a page managed to pull a local file into the output.
constexpr char kSecretText[] = "TOP-SECRET-LOCAL-CONTENT";

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not expanded again: replacing "a" by "aa" in "bab" gives "baab" and stops. An empty
// search text would match at each position and the loop would not end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

// Splits text at each separator and drops the separators. Empty lines in the middle are kept, a
// last line without a separator counts, and a separator at the end adds no empty line: "a\n\nb"
// gives "a", "", "b", while "a\n" gives just "a". The separator must not be empty, or the start
// would never advance.
Strings Lines(const std::string& text, const std::string& end = "\n") {
    Strings lines;
    size_t start = 0;
    for (size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size()) {
        lines.push_back(text.substr(start, at - start));
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

// The fields of an access log line that the checks need: the time in seconds, with a fraction, and
// the requested URI. Two of them can be subtracted to get the gap between requests.
struct Request {
    double time;
    std::string uri;
};

// Serves a private copy of the fixture site and gathers it into a folder of its own, so a test may
// rewrite a page or the robots file without touching the source tree. Results are read back from
// what the run left: the flat file, the definitions, the run log and the server's access log. The
// access log belongs to the server and so adds up over several runs in one test.
class SiteTest : public ::testing::Test {
  protected:
    // The members are constructed before this body runs, so the server already has its port, which
    // the pages need for their absolute links. The pages can be written afterwards because no
    // request is made until a test gathers.
    SiteTest() {
        WriteFile(secret_, kSecretText);
        // The iterator reports a directory before the entries inside it, so the target folder
        // exists by the time a file is written into it.
        for (const auto& file :
             fs::recursive_directory_iterator(GTRX_SOURCE_DIR "/tests/e2e/site")) {
            fs::path relative = fs::relative(file.path(), GTRX_SOURCE_DIR "/tests/e2e/site");
            if (file.is_directory()) {
                fs::create_directories(root_.file(relative.string()));
                continue;
            }
            std::string text = ReadFile(file.path().string());
            // Two placeholders make the fixture fit this run: the port chosen for the server, and
            // the path of the secret file that the pages try to link to and show.
            text = ReplaceAll(text, "@PORT@", std::to_string(nginx_.port()));
            WriteFile(root_.file(relative.string()), ReplaceAll(text, "@SECRET@", secret_));
        }
    }

    std::string url(const std::string& path) const { return nginx_.baseUrl() + path; }
    std::string dest() const { return out_.file("site.vff"); }
    std::string log() const { return ReadFile(out_.file("run.log")); }
    std::string flat() const { return ReadFile(dest()); }
    std::string definitions() const { return ReadFile(out_.file("site.DEF")); }

    // Gathers the site from index.html without pauses, with the run log.
    GtrxResult gather(Strings options = {}) {
        Strings arguments = {"--url", url("/index.html"),   "--dest",    dest(),
                             "--log", out_.file("run.log"), "--seconds", "0"};
        // The test's options come after the defaults. The tests of the pause pass a second
        // "--seconds" and depend on the later value replacing the 0.
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunGtrx(arguments);
    }

    // Reads the log as it stands at the call. Fields are separated by white space; the first three
    // are taken and the rest of the line is ignored, so a change to the log format must keep time,
    // method and URI in front.
    std::vector<Request> requests() const {
        std::vector<Request> requests;
        std::istringstream lines(ReadFile(nginx_.accessLogPath()));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            Request request;
            std::string method;
            fields >> request.time >> method >> request.uri;
            requests.push_back(request);
        }
        return requests;
    }
    // Compares the whole URI, query included. A count of 0 shows that a URL was refused before any
    // request went out, which the run log alone could not prove.
    size_t requestsFor(const std::string& uri) const {
        auto all = requests();
        return std::count_if(all.begin(), all.end(),
                             [&](const Request& r) { return r.uri == uri; });
    }

    Strings convertedUrls() const { return ConvertedUrls(log()); }

    // Image files get random numbers, so they are found by pattern, and the name has to match in
    // full. Directory order is unspecified, hence the sorting.
    Strings imageFiles() const {
        Strings files;
        for (const auto& file : fs::directory_iterator(out_.path())) {
            std::string name = file.path().filename().string();
            if (std::regex_match(name, std::regex("_P[0-9]{6}\\.IMG"))) {
                files.push_back(file.path().string());
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // Declaration order matters from here on: the secret's path is made from this folder, and the
    // server further down is started on the root folder. Moving either above what it uses would
    // read an unconstructed member.
    TempDir home_;
    std::string secret_ = home_.file("secret.txt");
    TempDir root_;
    TempDir out_;
    // The redirection gives the site a page whose listed URL, /old.html, differs from the one its
    // content comes from, /new.html.
    NginxServer nginx_{root_.path(), "location = /old.html { return 301 /new.html; }"};
};

TEST_F(SiteTest, GathersBreadthFirstWithJumpLinksImagesAndTheRunLog) {
    GtrxResult result = gather();
    ASSERT_EQ(result.status, 0) << result.output;

    const std::string stars(39, '*');
    // The whole log is spelled out, up to the byte count that ends it. Remarks about a page's
    // links stand ahead of that page's own "Converted URL" line. /new.html gets no such line: its
    // content was already converted under /old.html, so a later link to it is a duplicate.
    std::string expected =
        " \r\nLog file for Varox Gatherix 1.0\r\n \r\n" + stars +
        "\r\n \r\nInfo:  Building initial list of URLs to retrieve...\r\n \r\n \r\n" + stars +
        "\r\n \r\nRetrieving and converting URLs...\r\n \r\n"
        "Warning:  Varox Gatherix has been denied access to URL \"" +
        url("/private/secret.html") +
        "\"\r\n"
        "Warning:  File format not convertable.  URL \"" +
        url("/archive.zip") +
        "\" not retrieved.\r\n"
        "Warning:  Out of retrieval bounds URL \"http://localhost:" +
        std::to_string(nginx_.port()) +
        "/a.html\"\r\n"
        "Warning:  Out of retrieval bounds URL \"file://localhost" +
        secret_ +
        "\"\r\n"
        "Warning:  Out of retrieval bounds URL \"file://localhost" +
        secret_ +
        "\"\r\n"
        "Warning:  Out of retrieval bounds URL \"http://localhost:" +
        std::to_string(nginx_.port()) +
        "/images/logo.gif\"\r\n"
        "Info:  Converted URL:  \"" +
        url("/index.html") +
        "\"\r\n"
        "Warning:  Duplicate URL \"" +
        url("/index.html") +
        "\" retrieved only once\r\n"
        "Warning:  Duplicate URL \"" +
        url("/index.html") +
        "\" retrieved only once\r\n"
        "Info:  Converted URL:  \"" +
        url("/a.html") +
        "\"\r\n"
        "Warning:  Duplicate URL \"" +
        url("/a.html") +
        "\" retrieved only once\r\n"
        "Info:  Converted URL:  \"" +
        url("/b.html") +
        "\"\r\n"
        "Info:  Converted URL:  \"" +
        url("/notes.txt") +
        "\"\r\n"
        "Info:  Converted URL:  \"" +
        url("/photo.jpg") +
        "\"\r\n"
        "Warning:  Duplicate URL \"" +
        url("/index.html") +
        "\" retrieved only once\r\n"
        "Info:  Converted URL:  \"" +
        url("/old.html") +
        "\"\r\n"
        "Warning:  Duplicate URL \"" +
        url("/new.html") +
        "\" retrieved only once\r\n"
        "Info:  Converted URL:  \"" +
        url("/deep/c.html") +
        "\"\r\n"
        "Info:  Converted URL:  \"" +
        url("/deep/d.html") +
        "\"\r\n"
        " \r\nRetrieval Completed!\r\n \r\n******** Retrieval Statistics ********\r\n \r\n"
        "Total URLs successfully retrieved:  8\r\n"
        "Total URL retrieval failures:  0\r\n"
        "Destination file (" +
        dest() + ") size:  ";
    std::string runLog = log();
    // This has to stop the test on a mismatch, because the substr below throws when the log is
    // shorter than the expected text.
    ASSERT_TRUE(runLog.starts_with(expected)) << runLog;

    // The size counts the flat file and the images placed beside it.
    uint64_t size = fs::file_size(dest());
    Strings images = imageFiles();
    ASSERT_EQ(images.size(), 2u);  // the logo once, the photo
    for (const std::string& image : images) {
        size += fs::file_size(image);
    }
    // Comparing the entire rest of the log also shows that nothing follows the size line.
    EXPECT_EQ(runLog.substr(expected.size()), std::to_string(size) + " Bytes\r\n");

    // Documents in UrlId order, each with its note and jump destination.
    std::string out = flat();
    // Each destination must lie behind the one before it. Starting at 0 also requires some text
    // ahead of the first document's destination.
    size_t previous = 0;
    for (int id = 1; id <= 8; ++id) {
        char destination[32];
        // Ids are padded to five digits and follow the list order in the log: index.html is 00001,
        // a.html 00002, b.html 00003, notes.txt 00004, photo.jpg 00005, old.html 00006, c.html
        // 00007 and d.html 00008.
        std::snprintf(destination, sizeof destination, "<JD:\"%05d#\">", id);
        size_t at = out.find(destination);
        ASSERT_NE(at, std::string::npos) << destination;
        EXPECT_GT(at, previous) << destination;
        previous = at;
    }
    // A jump names the target's id, "#" and the fragment, if there is one. "00003#part" is checked
    // at both ends, as a jump and as a destination, since a jump without its destination would
    // lead nowhere.
    for (const char* jump : {"<JL:Jump,\"00002#\">Page A", "<JL:Jump,\"00003#part\">Part of page B",
                             "<JD:\"00003#part\">The part", "<JL:Jump,\"00001#\">Home",
                             "<JL:Jump,\"00006#\">The moved page"}) {
        EXPECT_NE(out.find(jump), std::string::npos) << jump;
    }
    // The redirected document names where it was found.
    EXPECT_NE(out.find(url("/new.html") + "<CR>URL ID: 00006#"), std::string::npos);
    EXPECT_NE(out.find("URL ID: 00004#</NT><JD:\"00004#\">notes.txt<RD>Plain notes."),
              std::string::npos);

    // The logo: fetched once, defined for both pages with one file; inside a
    // link it has the blue border. The photo is a document of its own.
    EXPECT_EQ(requestsFor("/images/logo.gif"), 1u);
    std::string defs = definitions();
    // The random file names say nothing about which image is which, so the logo is recognised by
    // its content.
    auto isLogo = [](const std::string& file) { return ReadFile(file) == "GIF89a fixture logo"; };
    auto found = std::find_if(images.begin(), images.end(), isLogo);
    ASSERT_NE(found, images.end());
    std::string logo = *found;
    for (const char* name : {"00001#images/logo.gif", "00002#images/logo.gif"}) {
        EXPECT_NE(defs.find("<OD:\"" + std::string(name) + "\",Bitmap,\"" + logo + "\",CP>\r\n"),
                  std::string::npos)
            << name << "\n"
            << defs;
    }
    // On the first page the logo stands outside a link, so its four border widths and its colour
    // are zero. On the second they are 0.02917 and 0,0,255.
    EXPECT_NE(out.find("<OB:\"00001#images/logo.gif\",Bitmap,BR:0.00000,0.00000,0.00000,0.00000,"
                       "0,0,0,0,0,0,0,0,0,0,DC>"),
              std::string::npos);
    EXPECT_NE(out.find("<OB:\"00002#images/logo.gif\",Bitmap,BR:0.02917,0.02917,0.02917,0.02917,"
                       "0,0,255,0,0,0,0,0,0,0,DC>"),
              std::string::npos);
    EXPECT_NE(out.find("<JD:\"00005#\"><OB:\"00005#JPG\",Bitmap><RD>"), std::string::npos);
    EXPECT_NE(defs.find("<OD:\"00005#JPG\",Bitmap,\""), std::string::npos);
    // The JPEG's definition names a DLL behind the file, whereas the logo's definitions above go
    // straight from the file to CP.
    EXPECT_NE(defs.find("\",\"HSIIJPG.DLL\",CP>"), std::string::npos);

    // Robots and bounds: the private page was never asked for; robots.txt once.
    EXPECT_EQ(requestsFor("/robots.txt"), 1u);
    EXPECT_EQ(requestsFor("/private/secret.html"), 0u);
    EXPECT_EQ(requestsFor("/archive.zip"), 0u);

    // A web page cannot copy a local file into the output: the file link and
    // image became plain text.
    EXPECT_EQ(out.find(kSecretText), std::string::npos);
    EXPECT_EQ(defs.find(secret_), std::string::npos);
    EXPECT_NE(out.find("[Local image]\r\n"), std::string::npos);
    // Images of hosts the run does not follow are not retrieved either.
    EXPECT_NE(out.find("[Logo from another host]\r\n"), std::string::npos);
    EXPECT_EQ(ReadFile(secret_), kSecretText);

    // Progress and statistics on standard error, which is not a terminal here.
    EXPECT_NE(result.output.find("] " + url("/deep/d.html") + "\n"), std::string::npos);
    EXPECT_NE(result.output.find("Total URLs successfully retrieved:  8\n"), std::string::npos)
        << result.output;
}

// One run and what it must leave behind. The options must not be empty, as the first one labels a
// failure. With an empty refusal the log is searched for a bare line end, so such a case rests on
// its list of converted pages.
struct BoundsCase {
    Strings options;
    Strings converted;  // paths, in order
    std::string refusal;
};

TEST_F(SiteTest, BoundsOfDepthFileTypeHostAndImageLinks) {
    std::string port = std::to_string(nginx_.port());
    // The start page has depth 0 and its links depth 1, so "--depth 1" keeps six of the site's
    // eight documents and refuses /deep/c.html. Without image links /photo.jpg goes too, leaving
    // five. With at most three documents, the fourth in the list, /notes.txt, is the first to be
    // refused.
    const BoundsCase cases[] = {
        {{"--depth", "1"},
         {"/index.html", "/a.html", "/b.html", "/notes.txt", "/photo.jpg", "/old.html"},
         "Warning:  Max depth exceeded.  URL \"" + url("/deep/c.html") + "\" not retrieved."},
        {{"--no-image-links", "--depth", "1"},
         {"/index.html", "/a.html", "/b.html", "/notes.txt", "/old.html"},
         "Warning:  Linked images are not being retrieved.  URL \"" + url("/photo.jpg") +
             "\" not retrieved."},
        {{"--no-follow"}, {"/index.html"}, ""},
        {{"--max-docs", "3"},
         {"/index.html", "/a.html", "/b.html"},
         "Warning:  Max docs exceeded.  URL \"" + url("/notes.txt") + "\" not retrieved."},
    };
    // The runs share one output folder and one log path. Comparing complete lists works because a
    // run starts its log afresh instead of appending to the last one.
    for (const BoundsCase& c : cases) {
        GtrxResult result = gather(c.options);
        EXPECT_EQ(result.status, 0) << c.options[0] << "\n" << result.output;
        Strings expected;
        for (const std::string& path : c.converted) {
            expected.push_back(url(path));
        }
        EXPECT_EQ(convertedUrls(), expected) << c.options[0];
        EXPECT_NE(log().find(c.refusal + "\r\n"), std::string::npos) << c.refusal;
    }

    // Any host: the other host name of the same server is a server of its
    // own, with its own robots file.
    GtrxResult result = gather({"--any-host", "--depth", "1"});
    EXPECT_EQ(result.status, 0) << result.output;
    Strings converted = convertedUrls();
    // The first test sees this same URL refused as out of bounds, so finding it converted shows
    // the effect of "--any-host". Its place in the list does not matter here.
    EXPECT_NE(std::find(converted.begin(), converted.end(), "http://localhost:" + port + "/a.html"),
              converted.end());
}

TEST_F(SiteTest, RobotsFileThatDisallowsEverything) {
    WriteFile(root_.file("robots.txt"), "User-agent: *\r\nDisallow: /\r\n");
    GtrxResult result = gather();
    EXPECT_EQ(result.status, 1) << result.output;
    std::string denied = "Warning:  Varox Gatherix has been denied all access to site where \"" +
                         url("/index.html") + "\" is located.";
    // The line breaks on both sides make sure that the message has a line of its own on standard
    // error.
    EXPECT_NE(result.output.find("\n" + denied + "\n"), std::string::npos) << result.output;
    EXPECT_NE(log().find(denied + "\r\n"), std::string::npos);
    EXPECT_EQ(requests().size(), 1u);  // robots.txt alone
    EXPECT_EQ(flat().find("<JD:"), std::string::npos);
}

// An image is a URL of its server like any other: robots rules apply.
TEST_F(SiteTest, InlineImageUnderADisallowRuleIsNeverRequested) {
    WriteFile(root_.file("robots.txt"), "User-agent: *\nDisallow: /images/\n");
    // Without following links the logo is the one image this run could fetch, so the empty list of
    // image files below is conclusive. The refused image does not count as a failure: the status
    // stays 0.
    GtrxResult result = gather({"--no-follow"});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(requestsFor("/images/logo.gif"), 0u);
    EXPECT_NE(log().find("Warning:  Varox Gatherix has been denied access to URL \"" +
                         url("/images/logo.gif") + "\"\r\n"),
              std::string::npos)
        << log();
    EXPECT_TRUE(imageFiles().empty());
}

// Needs real seconds: two pauses of one second.
TEST_F(SiteTest, WaitsBetweenConsecutiveRequestsToOneServer) {
    // Images are left out so that the pages follow one another directly. With an image request
    // between two pages, their distance would span two pauses and could hide one that is too
    // short.
    GtrxResult result = gather({"--seconds", "1", "--max-docs", "3", "--no-inline-images"});
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<Request> documents;
    for (const Request& request : requests()) {
        if (request.uri.ends_with(".html")) {
            documents.push_back(request);
        }
    }
    ASSERT_EQ(documents.size(), 3u);
    for (size_t i = 1; i < documents.size(); ++i) {
        // The bound is a millisecond under the pause, to allow for rounding in the logged times.
        EXPECT_GE(documents[i].time - documents[i - 1].time, 0.999)
            << documents[i - 1].uri << " then " << documents[i].uri;
    }
}

// One connection carries the run's requests to the server, the robots file,
// pages and images alike, across the politeness pause.
TEST_F(SiteTest, OneConnectionCarriesTheRequestsToAServerAcrossThePause) {
    GtrxResult result = gather({"--seconds", "1", "--max-docs", "3"});
    ASSERT_EQ(result.status, 0) << result.output;
    std::set<std::string> connections;
    // Counts log lines and hides the fixture's method of the same name inside this test.
    size_t requests = 0;
    for (const std::string& line : Lines(nginx_.awaitAccessLog(5))) {
        std::istringstream fields(line);
        std::string time, method, uri, status, bytes, connection;
        // The connection is the sixth field, which the fixture's own log reader does not keep, so
        // the lines are parsed here.
        fields >> time >> method >> uri >> status >> bytes >> connection;
        connections.insert(connection);
        ++requests;
    }
    // Guards the check below, since a log with a single request would also show a single
    // connection.
    EXPECT_GE(requests, 5u);  // the robots file, three pages, an image
    EXPECT_EQ(connections.size(), 1u) << nginx_.awaitAccessLog(5);
}

// The placeholder lives beside the program, so this runs a copy of it.
TEST_F(SiteTest, PlaceholderStandsInForImagesNotRetrieved) {
    TempDir program;
    // The shared libraries are copied along with the program so that they lie beside it, as in the
    // build.
    CopyBuiltFiles(program.path(), {"gtrx32", "libgtrx_platform.so", "libtrovel32.so"});
    WriteFile(program.file("DEFAULT.BMP"), "BM placeholder");
    // Called directly because the fixture's helper runs the built program, not this copy. No run
    // log is asked for, so the checks use the output files and the access log.
    GtrxResult result =
        RunGtrx({"--url", url("/a.html"), "--dest", dest(), "--no-follow", "--no-inline-images"},
                program.file("gtrx32"));
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(requestsFor("/images/logo.gif"), 0u);
    // Id 00000 belongs to no document, as documents count from 1. The comparison is exact: the
    // placeholder's definition must be the only one.
    EXPECT_EQ(definitions(),
              "<OD:\"00000#DEFAULT.BMP\",Bitmap,\"" + program.file("DEFAULT.BMP") + "\",CP>\r\n");
    // The placeholder takes over the border width that the logo has on this page as a linked
    // image.
    EXPECT_NE(flat().find("<OB:\"00000#DEFAULT.BMP\",Bitmap,BR:0.02917,"), std::string::npos);
}

}  // namespace
}  // namespace gtrx::test
