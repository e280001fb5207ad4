// The query language as FTS5 receives it: every text gives a query FTS5
// accepts, or a reason why it searches nothing.
#include "search/search_query.h"

#include <gtest/gtest.h>

namespace gtrx {
namespace {

TEST(SearchQueryTest, TranslatesEveryFormOfTheLanguage) {
    // In FTS5, NOT binds tighter than AND, and AND tighter than OR. So "a OR b c" needs no
    // brackets, while "(a b) NOT c" must keep them. NOT there also needs a left side: "a (NOT b OR
    // NOT c)" becomes a NOT (b AND c), and in "a OR NOT b" the second half is dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"fib", "\"fib\""},
        {"Fibonacci  Series", "\"fibonacci\" AND \"series\""},
        {"Café", "\"cafe\""},
        {"\"defining functions\"", "\"defining functions\""},
        {"os.path", "\"os path\""},
        {"C++ templates", "\"c\" AND \"templates\""},
        {"func*", "\"func\" *"},
        {"\"fib ser\"*", "\"fib ser\" *"},
        {"a OR b c", "\"a\" OR \"b\" AND \"c\""},
        {"a AND b", "\"a\" AND \"b\""},
        {"a NOT b", "\"a\" NOT \"b\""},
        {"(a OR b) c", "(\"a\" OR \"b\") AND \"c\""},
        // What only excludes is joined as FTS5 can take it.
        {"(NOT b) a", "\"a\" NOT \"b\""},
        {"a NOT (NOT b)", "\"a\" AND \"b\""},
        {"a NOT b NOT c", "\"a\" NOT \"b\" NOT \"c\""},
        {"a NOT (b c)", "\"a\" NOT (\"b\" AND \"c\")"},
        {"(a b) NOT c OR d", "(\"a\" AND \"b\") NOT \"c\" OR \"d\""},
        {"a (NOT b OR NOT c)", "\"a\" NOT (\"b\" AND \"c\")"},
        {"a OR NOT b", "\"a\""},
        {"a and or not b", "\"a\" AND \"and\" AND \"or\" AND \"not\" AND \"b\""},
        {"title:fib", "title : \"fib\""},
        {"heading:\"defining functions\"", "headings : \"defining functions\""},
        {"url:tutorial text:loop*", "url : \"tutorial\" AND body : \"loop\" *"},
        {"other:word", "\"other word\""},
        // Read leniently while it is typed.
        {"\"unclosed phrase", "\"unclosed phrase\""},
        {"(a OR b", "\"a\" OR \"b\""},
        {"a) b", "\"a\" AND \"b\""},
        {"a OR", "\"a\""},
        {"AND a", "\"a\""},
        {"a NOT", "\"a\""},
        {"title: a", "\"title\" AND \"a\""},
        {"\"\" a", "\"a\""},
        {"***", ""},
    };
    for (const auto& [text, match] : cases) {
        SearchQuery query = ParseSearchQuery(text);
        EXPECT_EQ(query.match, match) << text;
        // An error belongs to an empty match and to no other: "***" holds no word, so its match is
        // empty and a reason must be given.
        EXPECT_EQ(query.error.empty(), *match != '\0') << text;
    }
}

TEST(SearchQueryTest, SaysWhyAQuerySearchesNothing) {
    // "NOT a" does hold a word, but only excludes it, which leaves nothing to search.
    for (const char* text : {"", "  ", "()", "NOT a", "-- ++", "OR AND"}) {
        SearchQuery query = ParseSearchQuery(text);
        EXPECT_TRUE(query.match.empty()) << text;
        EXPECT_FALSE(query.error.empty()) << text;
    }
}

TEST(SearchQueryTest, KeepsTheWordsAHitShows) {
    // The word c is left out, since no hit is found by it, and d is kept without its field. The
    // phrase gives two separate terms, and "Über" is folded to "uber".
    SearchQuery query = ParseSearchQuery("Über* \"a b\" NOT c title:d");
    std::vector<std::pair<std::string, bool>> terms;
    for (const SearchTerm& term : query.terms) {
        terms.emplace_back(term.folded, term.prefix);
    }
    EXPECT_EQ(terms, (std::vector<std::pair<std::string, bool>>{
                         {"uber", true}, {"a", false}, {"b", false}, {"d", false}}));
    // The first term is a prefix, so a longer word that begins with "uber" matches.
    EXPECT_TRUE(TermMatches(query.terms[0], "ubersicht"));
    // A word under two NOTs is one to find again.
    for (const char* text : {"NOT (NOT t)", "x NOT (y NOT t)"}) {
        SearchQuery twice = ParseSearchQuery(text);
        // Stops here on an empty list, on which back() would be undefined.
        ASSERT_FALSE(twice.terms.empty()) << text;
        EXPECT_EQ(twice.terms.back().folded, "t") << text;
    }
    // The term "a" is no prefix, so it must equal the whole word; "ab" only begins with it.
    EXPECT_FALSE(TermMatches(query.terms[1], "ab"));
}

}  // namespace
}  // namespace gtrx
