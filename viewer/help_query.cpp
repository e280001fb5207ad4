/*
 * Finds the record a query names by scanning the records in order, so the first match wins.
 * RunQuery picks the form: a level and heading go to FindHeading, which compares whole strings,
 * and other text goes to FindWords, which looks for a substring. Both sides of a comparison are
 * normalized with the same matchCase, so that spacing cannot keep them apart.
 */
#include "viewer/help_query.h"

#include <algorithm>
#include <string>

namespace gtrx {
namespace {

char Folded(char c, bool matchCase) {
    return !matchCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// text with runs of white space made one space and the ends trimmed, folded
// to lower case unless matchCase.
std::string Normalized(std::string_view text, bool matchCase) {
    std::string out;
    for (char c : text) {
        bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (!space) {
            out += Folded(c, matchCase);
        } else if (!out.empty() && out.back() != ' ') {
            // Added only after a non-space, so leading space vanishes and a run gives one: " a \t
            // b " becomes "a b ", and the last space is cut below.
            out += ' ';
        }
    }
    if (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// "Sub-Heading N" names "Heading N+1"; other names stand for themselves.
// The result is normalized like the record levels it is compared with.
std::string RecordLevelName(std::string_view name, bool matchCase) {
    std::string level = Normalized(name, matchCase);
    // The space is appended afterwards, since Normalized would trim it.
    std::string subHeading = Normalized("Sub-Heading", matchCase) + " ";
    // The length test allows exactly one digit. "Sub-Heading 3" becomes "Heading 4"; "Sub-Heading
    // 6" is left alone, as levels end at Heading 6.
    if (level.size() == subHeading.size() + 1 && level.starts_with(subHeading) &&
        level.back() >= '1' && level.back() <= '5') {
        return Normalized("Heading", matchCase) + " " +
               std::string(1, static_cast<char>(level.back() + 1));
    }
    return level;
}

std::optional<uint32_t> FindHeading(const FlatFileModel& model, std::string_view level,
                                    std::string_view heading, bool matchCase) {
    std::string wantedLevel = RecordLevelName(level, matchCase);
    std::string wantedHeading = Normalized(heading, matchCase);
    for (uint32_t r = 0; r < model.records().size(); ++r) {
        if (Normalized(model.levelName(model.records()[r]), matchCase) == wantedLevel &&
            Normalized(model.heading(r), matchCase) == wantedHeading) {
            return r;
        }
    }
    return std::nullopt;
}

std::optional<uint32_t> FindWords(const FlatFileModel& model, std::string_view words,
                                  bool matchCase) {
    std::string wanted = Normalized(words, matchCase);
    // An empty string is found in every text, so without this test a blank query would land on the
    // first record.
    if (wanted.empty()) {
        return std::nullopt;
    }
    for (uint32_t r = 0; r < model.records().size(); ++r) {
        std::string text = Normalized(model.recordText(r), matchCase);
        if (text.find(wanted) != std::string::npos) {
            return r;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<uint32_t> RunQuery(const FlatFileModel& model, std::string_view query,
                                 bool matchCase) {
    constexpr std::string_view kLevel = "[Level ";
    if (query.starts_with(kLevel) && query.ends_with(']')) {
        // The prefix ends in a space and so cannot overlap the "]", which keeps the length from
        // wrapping. "[Level Heading 1/Intro]" has 23 characters, and the 15 from offset 7 are
        // "Heading 1/Intro".
        std::string_view body = query.substr(kLevel.size(), query.size() - kLevel.size() - 1);
        // Splitting at the first slash lets a heading contain slashes: "Title/TCP/IP" looks for
        // "TCP/IP".
        size_t slash = body.find('/');
        if (slash == std::string_view::npos) {
            return std::nullopt;
        }
        return FindHeading(model, body.substr(0, slash), body.substr(slash + 1), matchCase);
    }
    return FindWords(model, query, matchCase);
}

}  // namespace gtrx
