/*
 * Turns a numeric id and a list of arguments into a finished message. The wording sits in a
 * constant table searched by id. FormatMessage fetches a text there and hands it to FormatText,
 * which scans it once from left to right, copying plain characters and replacing conversions with
 * the next argument. Each argument renders itself through MessageArg::toString, so the letter
 * after the percent sign doesn't decide how a value is printed. The functions keep no state
 * between calls, and the table is constant.
 */
#include "engine/message_catalogue.h"

#include <algorithm>
#include <iterator>

#include "foundation/control_bytes.h"

namespace gtrx {
namespace {

// One row of the table. The text points to a string literal, so it lives as long as the program
// and is not freed. The conversions in a text fix the order in which callers pass arguments: entry
// 49 takes the protocol and host first, then the line number. Rewording that swaps them would swap
// the values in the output.
struct CatalogueEntry {
    int id;
    const char* text;
};

// Sorted by id.
constexpr CatalogueEntry kCatalogue[] = {
    {3, "Maximum depth is 250"},
    {5, "Generated project file is \"%s\""},
    {6, "Generate project file for all URLs that failed?"},
    {7, "Question"},
    {8, "\"%s\" is a directory"},
    {9, "Maximum size must be in range [1..2,000,000]"},
    {16, "You must first specify a destination file"},
    {17, "You must first specify a project file"},
    {18, "You must first specify a URL"},
    {19, "Out of memory"},
    {20, "Log File error"},
    {21, "Could not open file:   %s"},
    {22, "No permission to write to file: %s"},
    {23, "File is locked:  %s"},
    {24, "Cannot write to file: %s"},
    {25, "General Error: %d"},
    {26, "Had problems saving setup options."},
    {27, "Encountered invalid URL:  %s"},
    {28, "Number must be in the range [1...65535]"},
    {29, "Retrieval terminated early.  \r\nMaximum # of documents (%u)  has been reached."},
    {30, "Retrieval terminated early.  \r\nOuput file has reached maximum size (%luK.)"},
    {31,
     "Cancelling may invalidate some jump\nlinks in the infobase.\n\nAre you sure you want to "
     "cancel?"},
    {32, "Browse"},
    {33, "Retrieving and converting URLs..."},
    {34, "Retrieval Completed!"},
    {35, "Text Files (*.txt)|*.txt|EXE Files (*.exe)|*.exe|All Files (*.*)|*.*|"},
    {36,
     "Varox Flat Files (*.vff)|*.vff|Text Files (*.txt)|*.txt|Definition Files (*.def)|*.def|"
     "Log Files (*.log)|*.log|All Files (*.*)|*.*|"},
    {37, "%s exists. \nDo you want to replace it?"},
    {38, "Converting to Varox Flat File"},
    {39, "Connecting to:"},
    {41, "Total URLs successfully retrieved:  %lu"},
    {42, "Total URL retrieval failures:  %lu"},
    {43, "Destination file (%s) size:  %lu Bytes"},
    {44, "Information"},
    {45, "Waiting for %lu seconds...."},
    {46, "Waiting for 1 second...."},
    {47, "Warning"},
    {48, "Error:  Protocol not supported in \"%s.\""},
    {49,
     "Error:  Ill-formed protocol://host \"%s\" at line #%d\r\n     Skipping to next server "
     "section."},
    {50,
     "Error:  Protocol \"%s\" at line #%d not supported.\r\n     Skipping to next server "
     "section."},
    {51, "Warning:  Encountered invalid URL:  \"%s\""},
    {52, "Error:  Could not retrieve URL:  \"%s\""},
    {53, "Warning:  Out of retrieval bounds URL \"%s\""},
    {54, "Warning:  Duplicate URL \"%s\" retrieved only once"},
    {55, "Error:  Conversion to Varox Flat File failed for \"%s\""},
    {56, "Warning:  Max docs exceeded.  URL \"%s\" not retrieved."},
    {57, "Warning:  Linked images are not being retrieved.  URL \"%s\" not retrieved."},
    {58, "Warning:  File format not convertable.  URL \"%s\" not retrieved."},
    {59, "Version %d.%d of Winsock not supported.  1.1 is required."},
    {60, "Winsock DLL could not be found and loaded"},
    {62, "Info:  Converted URL:  \"%s\""},
    {63, "Info:  Building initial list of URLs to retrieve..."},
    {64, "[Level Sub-Heading 1/Retrieving Documents off the Web:]"},
    {65, "[Level Sub-Heading 1/Setting up:]"},
    {66, "[Level Sub-Heading 2/Definition (.DEF) File]"},
    {67, "[Level Sub-Heading 2/Specify Project File]"},
    {68, "[Level Sub-Heading 2/Destination Varox Flat File]"},
    {69, "[Level Sub-Heading 2/WWW Browser]"},
    {70, "[Level Sub-Heading 2/Optional Log File]"},
    {71, "[Level Sub-Heading 2/E-MAIL Address:]"},
    {80, "Could not load trovel32.dll."},
    {83, "Must be a number between 0 and 65535"},
    {84,
     "\"Seconds between server requests\" contains a\n value that may cause unethical behavior "
     "on the\nWorld-Wide-Web.  Remote site administrators\nmay restrict your access to their "
     "site if this\ncauses performance problems on their system.\n\nReset to default time?"},
    {85, "\"%s\" is not responding.\n\nSkip all remaining URLs from this host?"},
    {86, "No longer trying to connect to host in URL \"%s\""},
    {87,
     "Please enter your e-mail address.  If you do not have\nan e-mail address, please enter "
     "your name."},
    {92, "Really want to skip \"%s\"?"},
    {93, "None of the URLs could be retrieved.\n\nCheck \"%s\" for errors."},
    {94,
     "None of the URLs could be retrieved.\n\nSpecify a log file in Setup to get specific "
     "errors."},
    {97, "Error with image URL: %s"},
    {98, "Warning:  Max depth exceeded.  URL \"%s\" not retrieved."},
    {99, "Warning:  Varox Gatherix has been denied all access to site where \"%s\" is located."},
    {100, "Warning:  Varox Gatherix has been denied access to URL \"%s\""},
    {101, "******** Retrieval Statistics ********"},
    {102, "***************************************"},
    {103, "Log file for Varox Gatherix 1.0"},
    {104, "Retrying..."},
    {105, "Error:  Line #%d is longer than 2047 characters.  Line skipped."},
    {106,
     "Error:  Line #%d is longer than 2047 characters.\r\n     Skipping to next server "
     "section."},
    {107, "Error:  Nothing received for %lu seconds from \"%s\".  Transfer given up."},
    {108, "Error:  \"%s\" is larger than the maximum output size (%luK.)  Transfer given up."},
    {109,
     "Warning:  %lu more URLs found in \"%s\" were refused for the same reason as \"%s\" "
     "(not logged one by one)."},
    {110, "Retrieval Cancelled!"},
    {111, "Retrieval Stopped!  The output could not be written."},
    {112, "Warning:  Binary data, not text.  URL \"%s\" not converted."},
    {113, "Warning:  File format not convertible.  URL \"%s\" not converted."},
    {114, "Warning:  No text found.  URL \"%s\" not converted."},
    {115, "Total URLs retrieved but not converted:  %lu"},
    {120, "Warning:  \"%s\" was redirected from https to http:  \"%s\""},
    {121, "The CA certificate file \"%s\" holds no certificate that can be read."},
    {130, "Warning:  Too many images of this host failed.  Image URL \"%s\" not retrieved."},
    {131, "Retrieval Stopped!  The previous output is kept."},
    {140,
     "Warning:  The robots file \"%s\" could not be read.  Its server is not visited in this "
     "run."},
    {141,
     "Warning:  The robots file of the server of \"%s\" could not be read.  URL not "
     "retrieved."},
    {142, "Warning:  \"%s\" redirects out of retrieval bounds to \"%s\""},
    {143,
     "Warning:  \"%s\" redirects to \"%s\", to which Varox Gatherix has been denied "
     "access"},
    {144, "Error:  \"%s\" redirects more than 10 times, or in a loop."},
    {145, "Error:  \"%s\" redirects to no URL that can be retrieved:  \"%s\""},
    {146, "The pattern %s is no regular expression."},
    {147,
     "Warning:  The header lines for \"%s\" are too long to send; it is requested without "
     "them."},
    {148, "The header line \"%s\" %s."},
    {149, "Info:  Sitemap \"%s\":  %lu URLs listed."},
    {150, "Warning:  Sitemap \"%s\" could not be retrieved."},
    {151, "Documents fetched at once must be a number between 1 and 32"},
    {160, "Info:  New URL:  \"%s\""},
    {161, "Info:  Changed URL:  \"%s\""},
    {162, "Info:  Unchanged URL:  \"%s\""},
    {163, "Info:  Gone URL:  \"%s\""},
    {164, "Total URLs new:  %lu"},
    {165, "Total URLs changed:  %lu"},
    {166, "Total URLs unchanged:  %lu"},
    {167, "Total URLs gone:  %lu"},
    {168, "%s."},
    {169, "%s; the run goes on without a cache."},
    {170, "%s; the rest of the run is not kept in the cache."},
    {171,
     "The cache file %s holds no unfinished run of this gather to resume; the run gathers "
     "anew."},
    {172,
     "The cache file %s holds no unfinished run of this gather to resume; the run updates the "
     "destination instead."},
    {173, "%s; the run does not start."},
    {174,
     "The last run into %s did not finish.  Resume it where it stopped?  (No starts it "
     "anew.)"},
    {175, "Info:  Resuming the run that did not finish:  what it fetched comes from %s."},
};

}  // namespace

const char* CatalogueText(int id) {
    // The binary search relies on ascending ids in the table; a row added out of order could make
    // existing ids unfindable. It yields the first row whose id is not below the wanted one, so
    // with duplicate ids the first would win.
    auto found =
        std::lower_bound(std::begin(kCatalogue), std::end(kCatalogue), id,
                         [](const CatalogueEntry& e, int wanted) { return e.id < wanted; });
    // The search lands on a neighbour when the id is absent: 40 stops at row 41, so the ids must
    // be compared. An id above 175 gives the end position, which has to be ruled out before the
    // row is read.
    return found != std::end(kCatalogue) && found->id == id ? found->text : nullptr;
}

std::string MessageArg::toString() const {
    // Only arguments are escaped here, so line breaks written in the catalogue texts themselves,
    // as in entry 29, stay real line breaks. The string view is read at this moment, so its
    // characters must still exist.
    return isText_ ? EscapeControlBytes(text_) : std::to_string(number_);
}

// Argument text is appended to the result and never scanned again, so a percent sign inside a URL
// cannot consume a further argument. Surplus arguments are ignored.
std::string FormatText(std::string_view format, MessageArgs args, size_t limit) {
    std::string out;
    auto next = args.begin();
    // Stops early once the limit is reached, so a limit of 0 gives an empty result. One argument
    // can still carry the result past the limit, which the cut after the loop handles.
    for (size_t i = 0; i < format.size() && out.size() < limit; ++i) {
        // A percent sign at the very end is copied as it is. Catching it here also guarantees that
        // the remainder taken below has at least one character.
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        std::string_view rest = format.substr(i + 1);
        if (rest[0] == '%') {
            out += '%';
            // Steps over the second percent sign; otherwise it could start a conversion of its
            // own. "%%d" thus gives "%d" and takes no argument.
            i += 1;
            continue;
        }
        size_t length = rest.starts_with('l') ? 2 : 1;
        // The size test comes first because a format ending in "%l" has no second character to
        // read. Widths and precisions are not understood: "%5d" comes out unchanged and takes no
        // argument, since after the percent sign the rest is copied as ordinary characters.
        if (rest.size() < length ||
            std::string_view("sdu").find(rest[length - 1]) == std::string_view::npos) {
            out += '%';  // not a conversion of ours: keep it as written
            continue;
        }
        // With no argument left, the conversion is still skipped and leaves nothing in its place.
        if (next != args.end()) {
            out += (next++)->toString();
        }
        // The loop's own increment passes the percent sign, this the letters after it: for "%luK"
        // at index 5, i becomes 7 and then 8, the K.
        i += length;
    }
    // With limit 10, "URL: %s" and "abcdefgh" build 13 characters, cut here to "URL: abcde".
    if (out.size() > limit) {
        out.resize(limit);
    }
    return out;
}

std::string FormatMessage(int id, MessageArgs args, size_t limit) {
    const char* text = CatalogueText(id);
    // The null test must precede the call, because a string view cannot be built from a null
    // pointer. IdNoMessage has no row, so it gives an empty string.
    return text ? FormatText(text, args, limit) : std::string();
}

}  // namespace gtrx
