// The query language of the infobase search, and its translation into a
// full-text query of the index (SQLite FTS5).
//
//   words            pages holding every word (letters of either case,
//                    accents aside); "os.path" is the phrase "os path"
//   "a phrase"       the words next to each other, in this order
//   pref*            words that begin with "pref"
//   a OR b, a AND b, a NOT b, ( ... )
//                    NOT binds closest, then AND (also between words
//                    side by side), then OR
//   title:w, heading:w, url:w, text:w
//                    w (a word, a prefix or a phrase) in that part only
//
// Operators are written in capitals; "and", "or" and "not" are words. The
// query is read leniently so that it can be searched while it is typed: an
// unclosed quote or bracket closes at the end, a dangling operator and a
// stray ")" are left out. Brackets nested past 8 count as none, and words
// past the 64th are left out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gtrx {

// A word of the query that a hit shows, as WordsOf folds it.
struct SearchTerm {
    std::string folded;
    bool prefix = false;  // matches the words it begins
    bool joined = false;  // in a phrase, the word right after the term before it
};

struct SearchQuery {
    std::string match;              // the FTS5 query; empty when error is set
    std::vector<SearchTerm> terms;  // the words not excluded by NOT
    std::string error;              // why the text searches nothing
};

SearchQuery ParseSearchQuery(std::string_view text);

// Whether word (folded) is what term stands for.
bool TermMatches(const SearchTerm& term, std::string_view folded);

}  // namespace gtrx
