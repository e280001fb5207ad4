/*
 * Converts the three HTTP date layouts to a 32-bit time. ConvertHttpDate splits the text at commas
 * and blanks, picks the layout from the token count and from which token starts with a digit or
 * holds hyphens, and fills one tm structure through the helpers. CalendarTime then has mktime turn
 * that into seconds. Failures at any stage come back as -1.
 */
#include "netlib/http_date.h"

#include <ctype.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "netlib/text_helpers.h"

namespace trovel {
namespace {

constexpr std::array<std::string_view, 7> kDays = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};

bool StartsWithDigit(std::string_view text) {
    return !text.empty() && isdigit(static_cast<unsigned char>(text[0]));
}

// The leading decimal number of text (0 when there is none), capped so that
// no arithmetic on it can overflow.
int LeadingNumber(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (!isdigit(static_cast<unsigned char>(c))) {
            break;
        }
        // The cap applies after every digit, so the largest intermediate value is 10000009, which
        // fits an int.
        value = std::min(value * 10 + (c - '0'), 1000000);
    }
    return value;
}

// Index of the name in names that text's first three letters name, or -1.
template <size_t N>
int NameIndex(std::string_view text, const std::array<std::string_view, N>& names) {
    // Full names match too: "Sunday" is cut to "sun". Text shorter than three letters matches
    // nothing.
    std::string prefix = Lowered(text.substr(0, 3));
    auto found = std::find(names.begin(), names.end(), prefix);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// Takes a number or a name: "11" and "Nov" both give 10. "0" gives -1, which the caller's range
// check rejects.
int MonthIndex(std::string_view text) {
    return StartsWithDigit(text) ? LeadingNumber(text) - 1 : NameIndex(text, kMonths);
}

// Years since 1900. Two-digit years name 1970 to 2069.
int YearsSince1900(std::string_view text) {
    int year = LeadingNumber(text);
    if (text.size() >= 3) {
        return year - 1900;
    }
    // "94" stays 94 (1994), while "05" becomes 105 (2005).
    return year < 70 ? year + 100 : year;
}

// "HH:MM:SS" (the seconds may be followed by " GMT"); stays 00:00:00 unless
// all three parts are there.
void SetTime(std::string_view text, tm& time) {
    std::vector<std::string_view> parts = SplitAtRuns(text, ": G");
    if (parts.size() >= 3) {
        time.tm_hour = LeadingNumber(parts[0]);
        time.tm_min = LeadingNumber(parts[1]);
        time.tm_sec = LeadingNumber(parts[2]);
    }
}

int32_t CalendarTime(tm& time) {
    time.tm_isdst = 0;
    time_t seconds = mktime(&time);
    // Times outside the int32_t range, such as those after January 2038, are refused rather than
    // truncated.
    if (seconds == static_cast<time_t>(-1) || seconds < std::numeric_limits<int32_t>::min() ||
        seconds > std::numeric_limits<int32_t>::max()) {
        return -1;
    }
    return static_cast<int32_t>(seconds);
}

}  // namespace

int32_t ConvertHttpDate(std::string_view text) {
    std::vector<std::string_view> tokens = SplitAtRuns(text, ", ");
    if (tokens.size() < 3) {
        return -1;
    }
    tm time{};
    // mktime ignores the weekday and works it out anew, so an unknown day name taken as 0 does not
    // change the result.
    time.tm_wday = std::max(NameIndex(tokens[0], kDays), 0);
    std::vector<std::string_view> date = SplitAtRuns(tokens[1], "-");
    // Hyphens are tested first, since "06-Nov-94" also starts with a digit and could pass for the
    // day of the next layout.
    if (date.size() >= 2) {
        // Sunday, 06-Nov-94 08:49:37 GMT
        time.tm_mday = LeadingNumber(date[0]);
        time.tm_mon = MonthIndex(date[1]);
        // Without a year the date falls in 1900, before the int32_t range begins in 1901, so
        // CalendarTime turns an ordinary day of it into -1.
        time.tm_year = date.size() >= 3 ? YearsSince1900(date[2]) : 0;
        SetTime(tokens[2], time);
    } else if (tokens.size() >= 5 && StartsWithDigit(tokens[1])) {
        // Sun, 06 Nov 1994 08:49:37 GMT
        time.tm_mday = LeadingNumber(tokens[1]);
        time.tm_mon = NameIndex(tokens[2], kMonths);
        time.tm_year = YearsSince1900(tokens[3]);
        SetTime(tokens[4], time);
    } else if (tokens.size() >= 5 && StartsWithDigit(tokens[2])) {
        // Sun Nov  6 08:49:37 1994
        time.tm_mon = NameIndex(tokens[1], kMonths);
        time.tm_mday = LeadingNumber(tokens[2]);
        SetTime(tokens[3], time);
        time.tm_year = YearsSince1900(tokens[4]);
    } else {
        return -1;
    }
    // Catches unknown names (-1) and numbers such as 13 (index 12), which mktime would otherwise
    // carry into a neighbouring year.
    if (time.tm_mon < 0 || time.tm_mon > 11) {
        return -1;
    }
    return CalendarTime(time);
}

}  // namespace trovel
