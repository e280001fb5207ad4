/*
 * Checks which links a RunScope lets a run follow, by start directory and by regular expression,
 * and how a malformed pattern is reported. The cases are tables of URL and verdict; each URL goes
 * through ParseUrl first, so the scope judges the parsed entry rather than the raw text.
 */
#include "engine/run_scope.h"

#include <gtest/gtest.h>

#include "engine/url_resolution.h"

namespace gtrx {
namespace {

UrlEntry Url(const char* text) {
    UrlEntry entry;
    ParseUrl(entry, 1, text);
    return entry;
}

struct ScopeCase {
    const char* url;
    bool allowed;
};

void ExpectScope(const RunScope& scope, std::initializer_list<ScopeCase> cases) {
    for (const ScopeCase& c : cases) {
        EXPECT_EQ(scope.allows(Url(c.url)), c.allowed) << c.url;
    }
}

// Below the directory of a start URL, by server and path; http and https
// of one server share it.
TEST(RunScopeTest, NoParentKeepsLinksBelowTheStartDirectories) {
    RunScope scope;
    scope.setNoParent(true);
    scope.addStartDirectory(Url("http://docs.example.org/product/v2/index.html?lang=en"));
    scope.addStartDirectory(Url("ftp://f/pub/"));
    ExpectScope(scope, {
                           {"http://docs.example.org/product/v2/", true},
                           {"https://docs.example.org/product/v2/api/x.html", true},
                           {"http://docs.example.org/product/v2/?page=2", true},
                           {"http://docs.example.org/product/v2", false},
                           {"http://docs.example.org/product/v1/index.html", false},
                           {"http://docs.example.org/product/v2x/", false},
                           {"http://docs.example.org/", false},
                           {"http://other.example.org/product/v2/", false},
                           {"http://docs.example.org:8080/product/v2/", false},
                           {"ftp://f/pub/x.txt", true},
                           {"http://f/pub/x.txt", false},
                       });
    // A scope with nothing set allows every URL tried here.
    RunScope open;
    ExpectScope(open, {{"http://anywhere/at/all", true}});
}

// Patterns are matched anywhere in the normalised URL.
TEST(RunScopeTest, IncludeAndExcludePatterns) {
    RunScope scope;
    // Each line is one pattern. The final newline must not yield an empty pattern, which would
    // match everything and let /docs/v3/ in. Exclusion wins: a.html?print=1 matches /v2/ and is
    // still refused.
    scope.setPatterns("/v2/\n\\.txt$\n", "\\?print=\n^https:");
    ExpectScope(scope, {
                           {"http://h/docs/v2/a.html", true},
                           {"http://h/notes.txt", true},
                           {"http://h/docs/v3/a.html", false},
                           {"http://h/docs/v2/a.html?print=1", false},
                           {"https://h/docs/v2/a.html", false},
                           {"http://h/docs/%76%32/a.html", true},  // %76%32 is v2
                       });
    RunScope excludeOnly;
    // Without include patterns, whatever is not excluded is allowed.
    excludeOnly.setPatterns("", "/private/");
    ExpectScope(excludeOnly, {{"http://h/a.html", true}, {"http://h/private/a.html", false}});
}

TEST(RunScopeTest, PatternErrorNamesTheFirstPatternThatIsNoRegularExpression) {
    EXPECT_EQ(RunScope::PatternError(""), std::nullopt);
    EXPECT_EQ(RunScope::PatternError("a\n\nb+"), std::nullopt);
    // Here "ok" compiles and both later lines are malformed, but only the first of them is named.
    // The wording after the colon is left unchecked.
    std::optional<std::string> error = RunScope::PatternError("ok\n[unclosed\n(also");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->starts_with("\"[unclosed\": ")) << *error;
}

}  // namespace
}  // namespace gtrx
