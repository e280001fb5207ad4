/*
 * Checks how CompleteStartUrl turns what a person types into a URL, given a home directory. A
 * temporary directory with a real page.html serves as that home.
 */
#include "engine/start_url.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

TEST(StartUrlTest, WhatIsTypedWithoutASchemeBecomesAUrl) {
    test::TempDir home;
    test::WriteFile(home.file("page.html"), "");
    const std::string fileUrl = "file://localhost" + home.file("page.html");
    struct Case {
        std::string typed;
        std::string url;
    } cases[] = {
        {"http://www.example.org/docs/", "http://www.example.org/docs/"},
        {"ftp://ftp.example.org/", "ftp://ftp.example.org/"},
        {"www.example.org/docs/", "http://www.example.org/docs/"},
        {"www.example.org", "http://www.example.org"},
        {"localhost:8080/a.html", "http://localhost:8080/a.html"},
        {"127.0.0.1/", "http://127.0.0.1/"},
        {home.file("page.html"), fileUrl},
        {"~/page.html", fileUrl},
        {"/no/such/page.html", "file://localhost/no/such/page.html"},
        // Left for the parser to refuse.
        {"nowhere", "nowhere"},
        {"host:port/x", "host:port/x"},
        {"two words.org", "two words.org"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompleteStartUrl(c.typed, home.path()), c.url) << c.typed;
    }
}

}  // namespace
}  // namespace gtrx
