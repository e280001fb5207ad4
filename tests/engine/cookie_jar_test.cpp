/*
 * Reads a cookie file from a string and checks, URL by URL, the exact Cookie header value the jar
 * gives, including the order of the cookies.
 */
#include "engine/cookie_jar.h"

#include <gtest/gtest.h>

#include "engine/url_resolution.h"

namespace gtrx {
namespace {

// Lies between the two expiry times in the file, so 1600000000 has passed and 1800000000 has not.
// An expiry of 0 marks a session cookie, which is still sent.
constexpr std::time_t kNow = 1700000000;

std::string Sent(const CookieJar& jar, const char* url) {
    UrlEntry entry;
    ParseUrl(entry, 0, url);
    return jar.headerValue(entry, kNow);
}

// The format as browsers' exporters, curl and wget write it.
TEST(CookieJarTest, EachCookieGoesOnlyWhereItBelongs) {
    CookieJar jar = CookieJar::Read(
        "# Netscape HTTP Cookie File\n"
        ".example.org\tTRUE\t/\tFALSE\t0\tsite\tall\n"
        "www.example.org\tFALSE\t/docs\tFALSE\t1800000000\tdocs\td1\r\n"
        "#HttpOnly_www.example.org\tFALSE\t/\tTRUE\t0\tsession\tsecret\n"
        "www.example.org\tFALSE\t/\tFALSE\t1600000000\told\texpired\n"
        "Other.ORG\tFALSE\t/\tFALSE\t0\tother\to\n"
        "malformed line without tabs\n"
        "too\tfew\tfields\n"
        "bad.org\tFALSE\t/\tFALSE\tsoon\tn\tv\n"
        "ctl.org\tFALSE\t/\tFALSE\t0\tn\tv\x01x\n");
    // An empty string means no cookie is sent. The path /docs covers /docs/a.html but not /docsx/,
    // so a match has to end at a slash, and the cookie with the longer path comes first. Only
    // entries marked TRUE in the second field reach subdomains: deep.sub.example.org gets site,
    // sub.other.org nothing.
    struct Case {
        const char* url;
        const char* cookies;
    } cases[] = {
        {"http://www.example.org/docs/a.html", "docs=d1; site=all"},
        {"https://www.example.org/docs/a.html", "docs=d1; site=all; session=secret"},
        {"https://www.example.org/docsx/", "site=all; session=secret"},
        {"http://www.example.org/documents", "site=all"},
        {"http://example.org:8080/docs/", "site=all"},
        {"http://deep.sub.example.org/", "site=all"},
        {"http://notexample.org/", ""},
        {"http://sub.other.org/", ""},
        {"http://other.org/x", "other=o"},
        {"ftp://www.example.org/docs/", ""},
        {"http://bad.org/", ""},
        {"http://ctl.org/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sent(jar, c.url), c.cookies) << c.url;
    }
}

}  // namespace
}  // namespace gtrx
