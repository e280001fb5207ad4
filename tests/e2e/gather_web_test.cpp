// gtrx32 on sites made to show what today's web asks of a crawl: links as
// browsers resolve them, checked against the access log of the nginx that
// serves them on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/e2e/gtrx_process.h"
#include "tests/support/gzip_text.h"
#include "tests/support/mute_peer.h"
#include "tests/support/nginx_server.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"

namespace gtrx::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

struct Request {
    double time;
    std::string uri;
};

std::vector<Request> AccessLog(const NginxServer& server) {
    std::vector<Request> requests;
    std::istringstream lines(ReadFile(server.accessLogPath()));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        Request request;
        std::string method;
        fields >> request.time >> method >> request.uri;
        requests.push_back(request);
    }
    return requests;
}

Strings Uris(const std::vector<Request>& requests) {
    Strings uris;
    for (const Request& request : requests) {
        uris.push_back(request.uri);
    }
    return uris;
}

// The URIs requested, in no particular order: documents fetched ahead of
// the one converted go out before it.
Strings Requested(const std::vector<Request>& requests) {
    Strings uris = Uris(requests);
    std::sort(uris.begin(), uris.end());
    return uris;
}

Strings Sorted(Strings strings) {
    std::sort(strings.begin(), strings.end());
    return strings;
}

// A site of pages written by each test, served by nginx with the test's
// extra configuration, gathered into a flat file of its own.
class WebTest : public ::testing::Test {
  protected:
    // "@PORT@" in text stands for the server's port.
    void page(const std::string& path, const std::string& text) {
        fs::path file = root_.file(path.substr(1));
        fs::create_directories(file.parent_path());
        std::string bytes = text;
        for (size_t at; (at = bytes.find("@PORT@")) != std::string::npos;) {
            bytes.replace(at, 6, std::to_string(server().port()));
        }
        WriteFile(file.string(), bytes);
    }

    // The server starts with the first page or the first use, so that a test
    // sets its configuration first.
    const NginxServer& server() {
        if (!nginx_) {
            nginx_ = std::make_unique<NginxServer>(root_.path(), config_);
        }
        return *nginx_;
    }
    std::string url(const std::string& path) { return server().baseUrl() + path; }

    GtrxResult gather(const std::string& start, Strings options = {}) {
        Strings arguments = {"--url", start, "--dest",    out_.file("site.vff"),
                             "--log", log_,  "--seconds", "0"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunGtrx(arguments);
    }

    std::string log() const { return ReadFile(log_); }

    Strings convertedUrls() const { return ConvertedUrls(log()); }

    std::string config_;
    TempDir root_;
    TempDir out_;
    std::string log_ = out_.file("run.log");
    std::unique_ptr<NginxServer> nginx_;
};

// Each link below went wrong once: a site multiplied itself under "/./",
// "?page=2" went to the directory, "//host" and colons in paths were dropped,
// a BASE holding ".." and pages named only by LINK elements were lost.
TEST_F(WebTest, LinksResolveAsABrowserResolvesThem) {
    config_ = "location /wiki/ { default_type text/html; }";
    page("/index.html",
         "<html><head><link rel=\"index\" href=\"genindex.html\">"
         "<link rel=\"stylesheet\" href=\"style.css\"></head><body>"
         "<a href=\"./timers.html\">timers</a> <a href=\"a/b/../b/deep.html\">deep</a> "
         "<a href=\"wiki/Help:Contents\">help</a> <a href=\"./File:x.html\">file</a> "
         "<a href=\"//127.0.0.1:@PORT@/net.html\">net</a> <a href=\"x/y/base.html\">base</a> "
         "<a href=\"/%69ndex.html\">again</a> <a href=\"HTTP://127.0.0.1:@PORT@/up.html\">up</a>"
         "</body></html>");
    page("/genindex.html", "<p>Index</p>");
    page("/style.css", "p { }");
    page("/timers.html", "<p><a href=\"./index.html\">up</a> <a href=\"./timers.html\">me</a>");
    page("/a/b/deep.html",
         "<p><a href=\"?page=2\">next</a> <a href=\"../../c/../index.html\">home</a> "
         "<a href=\"../b/./deep.html#top\">me</a>");
    page("/wiki/Help:Contents", "<p>Help</p>");
    page("/File:x.html", "<p>File page</p>");
    page("/net.html", "<p>Network path</p>");
    page("/up.html", "<p>Up</p>");
    page("/x/y/base.html", "<base href=\"../z/../\"><p><a href=\"target.html\">t</a>");
    page("/x/target.html", "<p>Target</p>");

    GtrxResult result = gather(url("/index.html"));
    EXPECT_EQ(result.status, 0) << result.output << log();
    Strings expected = {"/robots.txt",           "/index.html",
                        "/genindex.html",        "/timers.html",
                        "/a/b/deep.html",        "/wiki/Help:Contents",
                        "/File:x.html",          "/net.html",
                        "/x/y/base.html",        "/up.html",
                        "/a/b/deep.html?page=2", "/x/target.html"};
    EXPECT_EQ(Requested(AccessLog(server())), Sorted(expected));
    EXPECT_EQ(convertedUrls().size(), expected.size() - 1) << log();
}

// Only HTML and plain text are converted as text, whether the server names
// the type, names none, or the pages are files: an XML file is no page, and
// one that a LINK's type names as neither is not even fetched.
TEST_F(WebTest, XmlIsNotConvertedWhateverNamesItsType) {
    page("/index.html",
         "<!DOCTYPE html>\n<html><head><link rel=\"search\" "
         "type=\"application/opensearchdescription+xml\" href=\"opensearch.xml\">"
         "<link rel=\"index\" href=\"genindex.html\"></head><body>"
         "<a href=\"feed.xml\">feed</a> <a href=\"notes.txt\">notes</a></body></html>");
    page("/genindex.html", "<p>Index</p>");
    page("/opensearch.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OpenSearchDescription "
         "xmlns=\"http://a9.com/-/spec/opensearch/1.1/\">\n<ShortName>Docs</ShortName>\n"
         "</OpenSearchDescription>");
    page("/feed.xml",
         "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>News</title>"
         "</channel></rss>");
    page("/notes.txt", "Write <H1> for a heading.\n");
    NginxServer untyped(root_.path(), "types { } default_type \"\";");
    const std::string files = "file://localhost" + root_.path();

    const Strings pages = {"/index.html", "/genindex.html", "/notes.txt"};
    for (const std::string& base : {server().baseUrl(), untyped.baseUrl(), files}) {
        GtrxResult result = gather(base + "/index.html");
        EXPECT_EQ(result.status, 4) << base << result.output << log();  // feed.xml
        Strings expected;
        for (const std::string& path : pages) {
            expected.push_back(base + path);
        }
        EXPECT_EQ(convertedUrls(), expected) << base << log();
        EXPECT_NE(log().find("File format not convertible.  URL \"" + base + "/feed.xml\""),
                  std::string::npos)
            << base << log();
    }
    for (const NginxServer* nginx : {&server(), static_cast<const NginxServer*>(&untyped)}) {
        EXPECT_EQ(
            Requested(AccessLog(*nginx)),
            Sorted({"/robots.txt", "/index.html", "/genindex.html", "/feed.xml", "/notes.txt"}));
    }
    std::string flat = ReadFile(out_.file("site.vff"));
    EXPECT_NE(flat.find("Write <<H1> for a heading."), std::string::npos) << flat;
}

// robots.txt as RFC 9309 reads it: Allow beside Disallow, the longest match
// deciding, "*" and "$", paths compared normalised; a server whose robots
// file answers 503 is not visited at all.
TEST_F(WebTest, RobotsFilesAreReadAsTodaysStandardSays) {
    page("/robots.txt",
         "User-agent: *\n"
         "Disallow: /rb/img/\n"
         "Disallow: /*.txt$\n"
         "Allow: /private/open/\n"
         "Disallow: /private/\n"
         "Disallow: /*?session=\n"
         "\n"
         "User-agent: OtherBot\n"
         "Disallow: /\n");
    TempDir otherRoot;
    WriteFile(otherRoot.file("page.html"), "<p>never read</p>");
    NginxServer other(otherRoot.path(), "location = /robots.txt { return 503; }");
    page("/index.html",
         "<a href=\"/rb/ok/./../img/x.gif\">1</a> <a href=\"/rb/%69mg/y.gif\">2</a> "
         "<a href=\"/rb/page.html\">3</a> <a href=\"/private/a.html\">4</a> "
         "<a href=\"/private/open/b.html\">5</a> <a href=\"/notes.txt\">6</a> "
         "<a href=\"/notes.txt?v=2\">7</a> <a href=\"/list.html?session=1\">8</a> "
         "<a href=\"/list.html?page=1\">9</a> <a href=\"" +
             other.baseUrl() + "/page.html\">10</a>");
    for (const char* path : {"/rb/img/x.gif", "/rb/img/y.gif", "/rb/page.html", "/private/a.html",
                             "/private/open/b.html", "/notes.txt", "/list.html"}) {
        page(path, "<p>page</p>");
    }

    GtrxResult result = gather(url("/index.html"), {"--any-host"});
    EXPECT_EQ(result.status, 4) << result.output << log();  // the other server's page failed
    EXPECT_EQ(Requested(AccessLog(server())),
              Sorted({"/robots.txt", "/index.html", "/rb/page.html", "/private/open/b.html",
                      "/notes.txt?v=2", "/list.html?page=1"}));
    EXPECT_EQ(Uris(AccessLog(other)), Strings{"/robots.txt"});
    std::string runLog = log();
    for (const std::string& denied :
         {url("/rb/img/x.gif"), url("/rb/img/y.gif"), url("/private/a.html"), url("/notes.txt"),
          url("/list.html?session=1")}) {
        EXPECT_NE(runLog.find("denied access to URL \"" + denied + "\""), std::string::npos)
            << denied << runLog;
    }
    EXPECT_NE(runLog.find("The robots file \"" + other.baseUrl() +
                          "/robots.txt\" could not be read.  Its server is not visited in this "
                          "run."),
              std::string::npos)
        << runLog;
}

std::string UrlSet(const Strings& urls) {
    std::string xml =
        "<?xml version=\"1.0\"?>\n<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    for (const std::string& url : urls) {
        xml += "<url><loc>" + url + "</loc></url>\n";
    }
    return xml + "</urlset>\n";
}

// The gaps between one server's requests in its access log: nginx logs a
// request when it has answered it, and the next may start only the pause
// after the program received that answer.
std::vector<double> Gaps(const std::vector<Request>& requests) {
    std::vector<double> gaps;
    for (size_t i = 1; i < requests.size(); ++i) {
        gaps.push_back(requests[i].time - requests[i - 1].time);
    }
    return gaps;
}

// Two servers, their pages interleaved in the list and each showing images
// of both: every request to a server, robots file and images included,
// waits its pause, and the second server's Crawl-delay lengthens its own.
TEST_F(WebTest, EachServerHasItsOwnPauseForEveryRequest) {
    TempDir otherRoot;
    NginxServer other(otherRoot.path());
    const std::string gif = std::string("GIF89a\x01\0\x01\0\0\0\0;", 13);
    WriteFile(otherRoot.file("robots.txt"), "User-agent: *\nCrawl-delay: 2\n");
    WriteFile(otherRoot.file("b1.html"), "<p>b1</p>");
    WriteFile(otherRoot.file("b2.html"), "<p>b2</p>");
    WriteFile(otherRoot.file("img2.gif"), gif);
    page("/index.html", "<img src=\"img1.gif\"><img src=\"" + other.baseUrl() +
                            "/img2.gif\"><a href=\"a1.html\">a1</a> <a href=\"" + other.baseUrl() +
                            "/b1.html\">b1</a> <a href=\"a2.html\">a2</a> <a href=\"" +
                            other.baseUrl() + "/b2.html\">b2</a>");
    page("/a1.html", "<p>a1 <img src=\"img3.gif\"></p>");
    page("/a2.html", "<p>a2</p>");
    page("/img1.gif", gif);
    page("/img3.gif", gif);

    GtrxResult result = gather(url("/index.html"), {"--any-host", "--seconds", "1"});
    EXPECT_EQ(result.status, 0) << result.output << log();
    std::vector<Request> here = AccessLog(server());
    std::vector<Request> there = AccessLog(other);
    EXPECT_EQ(Requested(here), Sorted({"/robots.txt", "/index.html", "/img1.gif", "/a1.html",
                                       "/img3.gif", "/a2.html"}));
    EXPECT_EQ(Requested(there), Sorted({"/robots.txt", "/img2.gif", "/b1.html", "/b2.html"}));
    for (double gap : Gaps(here)) {
        EXPECT_GE(gap, 0.99);
    }
    for (double gap : Gaps(there)) {
        EXPECT_GE(gap, 1.99);
    }
    EXPECT_EQ(convertedUrls(),
              (Strings{url("/index.html"), url("/a1.html"), other.baseUrl() + "/b1.html",
                       url("/a2.html"), other.baseUrl() + "/b2.html"}));
}

// What every http site that moved to https does, and a site moved to
// another port: the start URL's redirection makes the new server an origin
// server, and the whole site is gathered there. The http server's robots
// file, redirected too, is the https server's own when the host name stays,
// and is not asked for again.
TEST_F(WebTest, AStartUrlThatRedirectsGathersTheSiteWhereItMoved) {
    TempDir secureRoot;
    WriteFile(secureRoot.file("index.html"),
              "<p><a href=\"a.html\">a</a> <a href=\"/b/\">b</a></p>");
    WriteFile(secureRoot.file("a.html"), "<p>page a</p>");
    fs::create_directories(secureRoot.file("b"));
    WriteFile(secureRoot.file("b/index.html"), "<p>page b</p>");
    struct Case {
        std::string hostName;
        Strings secureRequests;
    };
    const Case cases[] = {
        {"127.0.0.1", {"/robots.txt", "/", "/a.html", "/b/"}},
        {"localhost", {"/robots.txt", "/robots.txt", "/", "/a.html", "/b/"}},
    };
    for (const Case& c : cases) {
        NginxServer secure(secureRoot.path(), "", &Certificates().valid);
        const std::string moved = "https://" + c.hostName + ":" + std::to_string(secure.port());
        NginxServer plain(root_.path(), "location / { return 301 " + moved + "$request_uri; }");

        GtrxResult result = gather(plain.baseUrl() + "/", {"--ca-file", Certificates().caFile});
        EXPECT_EQ(result.status, 0) << result.output << log();
        EXPECT_EQ(Uris(AccessLog(plain)), (Strings{"/robots.txt", "/"})) << c.hostName;
        EXPECT_EQ(Requested(AccessLog(secure)), Sorted(c.secureRequests)) << c.hostName;
        EXPECT_EQ(convertedUrls(),
                  (Strings{plain.baseUrl() + "/", moved + "/a.html", moved + "/b/"}));
    }
}

// A site whose robots file moved to https on the same host name, its pages
// linking to https pages: that file is read once, for both servers, however
// early the https pages are fetched, and holds for both.
TEST_F(WebTest, ARobotsFileMovedToHttpsIsReadOnceForBothServers) {
    TempDir secureRoot;
    WriteFile(secureRoot.file("robots.txt"), "User-agent: *\nDisallow: /private/\n");
    for (const char* path : {"a.html", "b.html", "c.html"}) {
        WriteFile(secureRoot.file(path), "<p>secure page</p>");
    }
    NginxServer secure(secureRoot.path(), "", &Certificates().valid);
    const std::string moved = "https://127.0.0.1:" + std::to_string(secure.port());
    config_ = "location = /robots.txt { return 301 " + moved + "/robots.txt; }";
    page("/index.html", "<a href=\"" + moved + "/a.html\">a</a> <a href=\"" + moved +
                            "/b.html\">b</a> <a href=\"" + moved +
                            "/c.html\">c</a> <a href=\"/private/x.html\">x</a> <a href=\"" + moved +
                            "/private/y.html\">y</a>");
    page("/private/x.html", "<p>private</p>");

    GtrxResult result =
        gather(url("/index.html"), {"--any-host", "--ca-file", Certificates().caFile});
    EXPECT_EQ(result.status, 0) << result.output << log();
    EXPECT_EQ(Requested(AccessLog(server())), Sorted({"/robots.txt", "/index.html"}));
    EXPECT_EQ(Requested(AccessLog(secure)),
              Sorted({"/robots.txt", "/a.html", "/b.html", "/c.html"}));
    for (const std::string& denied : {url("/private/x.html"), moved + "/private/y.html"}) {
        EXPECT_NE(log().find("denied access to URL \"" + denied + "\""), std::string::npos)
            << denied << log();
    }
}

// A directory's URL and its index.html are one page: a set gathered from
// either holds its first page once, and links to the other jump to it.
TEST_F(WebTest, ADirectoryAndItsIndexFileAreOnePage) {
    page("/docs/index.html",
         "<p><a href=\"index.html\">home</a> <a href=\"./\">here</a> <a href=\"a.html\">a</a>");
    page("/docs/a.html",
         "<p><a href=\"index.html\">home</a> <a href=\"../docs/\">docs</a> "
         "<a href=\"/docs/index.html#top\">top</a>");
    for (const std::string& start : {url("/docs/"), url("/docs/index.html")}) {
        GtrxResult result = gather(start);
        EXPECT_EQ(result.status, 0) << result.output << log();
        EXPECT_EQ(convertedUrls(), (Strings{start, url("/docs/a.html")})) << log();
        std::string flat = ReadFile(out_.file("site.vff"));
        size_t second = flat.find("URL ID: 00002#");
        ASSERT_NE(second, std::string::npos) << flat;
        // All three links of a.html lead to the first page.
        EXPECT_EQ(CountOccurrences(flat.substr(second), "<JL:Jump,\"00001#"), 3u) << flat;
    }
    EXPECT_EQ(Requested(AccessLog(server())),
              Sorted({"/robots.txt", "/docs/", "/docs/a.html", "/robots.txt", "/docs/index.html",
                      "/docs/a.html"}));
}

// Redirections of pages in the list go where a link may go, and no further:
// not to another server while the origin servers are the bounds (nor to its
// robots file), not to gopher or another scheme, not to a port of another
// service, not where robots.txt disallows.
TEST_F(WebTest, RedirectionsStayWithinTheRunsBounds) {
    TempDir otherRoot;
    WriteFile(otherRoot.file("x.html"), "<p>elsewhere</p>");
    NginxServer other(otherRoot.path());
    MutePeer listener;  // anything sent to this port would reach a local service
    const std::string port = std::to_string(listener.port());
    config_ =
        "location = /chain { return 302 /chain2; }\n"
        "location = /chain2 { return 307 " +
        other.baseUrl() +
        "/x.html; }\n"
        "location = /gopher { return 302 gopher://127.0.0.1:" +
        port +
        "/%20SET%20x%201; }\n"
        "location = /service { return 302 http://127.0.0.1:25/; }\n"
        "location = /denied { return 303 /rb/ok/./../img/x.gif; }\n"
        "location = /moved { return 308 /new.html; }\n";
    page("/robots.txt", "User-agent: *\nDisallow: /rb/img/\n");
    page("/index.html",
         "<a href=\"/chain\">1</a> <a href=\"/gopher\">2</a> <a href=\"/service\">3</a> "
         "<a href=\"/denied\">4</a> <a href=\"/moved\">5</a> <a href=\"/new.html\">6</a>");
    page("/rb/img/x.gif", "GIF89a");
    page("/new.html", "<p>new</p>");

    GtrxResult result = gather(url("/index.html"));
    EXPECT_EQ(result.status, 4) << result.output << log();
    EXPECT_EQ(Requested(AccessLog(server())),
              Sorted({"/robots.txt", "/index.html", "/chain", "/chain2", "/gopher", "/service",
                      "/denied", "/moved", "/new.html"}));
    EXPECT_TRUE(AccessLog(other).empty());
    EXPECT_EQ(listener.nextRequest(500), "");
    std::string runLog = log();
    for (const std::string& line :
         {"\"" + url("/chain2") + "\" redirects out of retrieval bounds to \"" + other.baseUrl() +
              "/x.html\"",
          "\"" + url("/gopher") + "\" redirects out of retrieval bounds to \"gopher://127.0.0.1:" +
              port + "/%20SET%20x%201\"",
          "\"" + url("/service") +
              "\" redirects out of retrieval bounds to \"http://127.0.0.1:25/\"",
          "\"" + url("/denied") + "\" redirects to \"" + url("/rb/img/x.gif") +
              "\", to which Varox Gatherix has been denied access",
          "Duplicate URL \"" + url("/new.html") + "\" retrieved only once"}) {
        EXPECT_NE(runLog.find(line), std::string::npos) << line << "\n" << runLog;
    }
    // /moved led to a page listed already, which is converted in its turn.
    EXPECT_EQ(convertedUrls(), (Strings{url("/index.html"), url("/new.html")}));
}

// One version of a product's manual, and nothing above it or excluded.
TEST_F(WebTest, ScopeOptionsKeepTheRunToOneDirectoryAndItsPatterns) {
    page("/product/v2/index.html",
         "<a href=\"api/a.html\">a</a> <a href=\"../v1/index.html\">v1</a> "
         "<a href=\"/product/\">all</a> <a href=\"api/a.html?print=1\">print</a> "
         "<a href=\"notes.txt\">notes</a> <img src=\"/img/logo.gif\">");
    page("/product/v2/api/a.html", "<p>api</p>");
    page("/product/v2/notes.txt", "notes");
    page("/product/v1/index.html", "<p>old</p>");
    page("/product/index.html", "<p>all versions</p>");
    page("/img/logo.gif", std::string("GIF89a\x01\0\x01\0\0\0\0;", 13));

    GtrxResult result = gather(url("/product/v2/index.html"),
                               {"--no-parent", "--exclude", "\\?print=", "--exclude", "\\.txt$"});
    EXPECT_EQ(result.status, 0) << result.output << log();
    // The inline image may come from anywhere on the server.
    EXPECT_EQ(Requested(AccessLog(server())), Sorted({"/robots.txt", "/product/v2/index.html",
                                                      "/img/logo.gif", "/product/v2/api/a.html"}));
    std::string runLog = log();
    for (const char* refused : {"/product/v1/index.html", "/product/",
                                "/product/v2/api/a.html?print=1", "/product/v2/notes.txt"}) {
        EXPECT_NE(runLog.find("Out of retrieval bounds URL \"" + url(refused) + "\""),
                  std::string::npos)
            << refused << runLog;
    }

    // --include: only what matches one of them.
    gather(url("/product/v2/index.html"), {"--include", "/api/", "--include", "\\.txt$"});
    EXPECT_EQ(convertedUrls(),
              (Strings{url("/product/v2/index.html"), url("/product/v2/api/a.html"),
                       url("/product/v2/api/a.html?print=1"), url("/product/v2/notes.txt")}));
}

// Pages no link reaches, named only by the sitemaps: the robots file's (an
// index of a compressed sitemap and a plain one) and /sitemap.xml, each
// read once, their URLs listed within the run's bounds.
TEST_F(WebTest, SitemapsSeedTheListWithinTheBounds) {
    page("/robots.txt", "User-agent: *\nDisallow: /private/\nSitemap: /maps/index.xml\n");
    page("/index.html", "<p>A start page without links</p>");
    for (const char* orphan : {"/a.html", "/b.html", "/c.html", "/private/p.html"}) {
        page(orphan, "<p>orphan</p>");
    }
    page("/maps/index.xml", "<sitemapindex><sitemap><loc>" + url("/maps/one.xml.gz") +
                                "</loc></sitemap>"
                                "<sitemap><loc>" +
                                url("/maps/two.xml") +
                                "</loc></sitemap>"
                                "<sitemap><loc>" +
                                url("/maps/missing.xml") + "</loc></sitemap></sitemapindex>");
    page("/maps/one.xml.gz", Gzip(UrlSet({url("/a.html"), url("/b.html?x=1&amp;y=2")})));
    page("/maps/two.xml",
         UrlSet({url("/private/p.html"), "http://elsewhere.invalid/x.html", url("/index.html")}));
    page("/sitemap.xml", UrlSet({url("/c.html"), url("/a.html")}));

    GtrxResult result = gather(url("/index.html"), {"--sitemap"});
    EXPECT_EQ(result.status, 0) << result.output << log();
    std::vector<Request> requests = AccessLog(server());
    EXPECT_EQ(Requested(requests),
              Sorted({"/robots.txt", "/maps/index.xml", "/sitemap.xml", "/maps/one.xml.gz",
                      "/maps/two.xml", "/maps/missing.xml", "/index.html", "/c.html", "/a.html",
                      "/b.html?x=1&y=2"}));
    // The sitemaps in the order they are named, the index's after /sitemap.xml.
    Strings sitemaps;
    for (const std::string& uri : Uris(requests)) {
        if (uri.find(".xml") != std::string::npos) {
            sitemaps.push_back(uri);
        }
    }
    EXPECT_EQ(sitemaps, (Strings{"/maps/index.xml", "/sitemap.xml", "/maps/one.xml.gz",
                                 "/maps/two.xml", "/maps/missing.xml"}));
    std::string runLog = log();
    for (const std::string& line :
         {"Sitemap \"" + url("/sitemap.xml") + "\":  2 URLs listed.",
          "Sitemap \"" + url("/maps/one.xml.gz") + "\":  1 URLs listed.",
          "Sitemap \"" + url("/maps/two.xml") + "\":  0 URLs listed.",
          "Sitemap \"" + url("/maps/missing.xml") + "\" could not be retrieved.",
          "denied access to URL \"" + url("/private/p.html") + "\"",
          std::string("Out of retrieval bounds URL \"http://elsewhere.invalid/x.html\"")}) {
        EXPECT_NE(runLog.find(line), std::string::npos) << line << "\n" << runLog;
    }
}

// Most servers have no /sitemap.xml: asking for it is a guess, and its 404
// is no news. A missing sitemap that the robots file names is, with its URL.
TEST_F(WebTest, AMissingSitemapIsLoggedOnlyWhereItWasNamed) {
    page("/robots.txt", "User-agent: *\nSitemap: /maps/gone.xml\n");
    page("/index.html", "<p>A start page</p>");
    GtrxResult result = gather(url("/index.html"), {"--sitemap"});
    EXPECT_EQ(result.status, 0) << result.output << log();
    EXPECT_EQ(Requested(AccessLog(server())),
              Sorted({"/robots.txt", "/maps/gone.xml", "/sitemap.xml", "/index.html"}));
    std::string runLog = log();
    std::string named = "Sitemap \"" + url("/maps/gone.xml") + "\" could not be retrieved.";
    EXPECT_NE(runLog.find(" 404 Not Found\r\nWarning:  " + named), std::string::npos) << runLog;
    EXPECT_EQ(runLog.find(" 404 "), runLog.rfind(" 404 ")) << runLog;
    EXPECT_EQ(runLog.find("/sitemap.xml"), std::string::npos) << runLog;
    EXPECT_EQ(result.output.find("/sitemap.xml"), std::string::npos) << result.output;
}

// A server that is busy says for how long; it is asked again after that,
// once.
TEST_F(WebTest, ABusyServerIsAskedAgainAfterItsRetryAfter) {
    TempDir serverLog;
    int port = FreeLoopbackPort();
    std::unique_ptr<ServerProcess> busy = StartHttpScriptServer(port, serverLog.path());
    std::string page = "http://127.0.0.1:" + std::to_string(port) + "/busy-once/2/page";
    GtrxResult result = gather(page);
    EXPECT_EQ(result.status, 0) << result.output << log();
    EXPECT_EQ(convertedUrls(), Strings{page});
    EXPECT_NE(log().find("Retrying..."), std::string::npos) << log();
    std::istringstream lines(ReadFile(serverLog.file("server-" + std::to_string(port) + ".log")));
    std::vector<double> asked;
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with(" /busy-once/2/page")) {
            asked.push_back(std::stod(line));
        }
    }
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_GE(asked[1] - asked[0], 2.0);
}

// A site behind a login: the cookies of a cookies.txt file go to the server
// (and path) they belong to, only over https when they say so; header lines
// go to every server.
TEST_F(WebTest, CookiesAndHeaderLinesReachTheServer) {
    config_ =
        "location /who { default_type text/plain; "
        "return 200 \"cookie=[$http_cookie] token=[$http_x_token]\\n\"; }";
    page("/index.html",
         "<a href=\"/who/me\">me</a> <a href=\"http://localhost:@PORT@/who/else\">else</a>");
    TempDir cookiesDir;
    WriteFile(cookiesDir.file("cookies.txt"),
              "# Netscape HTTP Cookie File\n"
              "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tabc\n"
              "127.0.0.1\tFALSE\t/who\tFALSE\t0\tpath\tp1\n"
              "127.0.0.1\tFALSE\t/\tTRUE\t0\tsecure\tnever\n");
    GtrxResult result = gather(
        url("/index.html"),
        {"--any-host", "--cookies", cookiesDir.file("cookies.txt"), "--header", "X-Token: t1"});
    EXPECT_EQ(result.status, 0) << result.output << log();
    std::string flat = ReadFile(out_.file("site.vff"));
    EXPECT_NE(flat.find("cookie=[path=p1; session=abc] token=[t1]"), std::string::npos) << flat;
    EXPECT_NE(flat.find("cookie=[] token=[t1]"), std::string::npos) << flat;
    EXPECT_EQ(flat.find("never"), std::string::npos) << flat;

    GtrxResult missing = gather(url("/index.html"), {"--cookies", cookiesDir.file("none.txt")});
    EXPECT_EQ(missing.status, 1) << missing.output;
    // Shown once: by the run that found it, not again by the front-end.
    size_t shown = missing.output.find(cookiesDir.file("none.txt"));
    ASSERT_NE(shown, std::string::npos) << missing.output;
    EXPECT_EQ(missing.output.find(cookiesDir.file("none.txt"), shown + 1), std::string::npos)
        << missing.output;
}

}  // namespace
}  // namespace gtrx::test
