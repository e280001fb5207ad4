// One page of an infobase as the viewer shows it: paragraphs of styled text.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "flatfile/flat_file_model.h"
#include "flatfile/infobase_index.h"

namespace gtrx {

enum class FontFace : uint8_t { Sans, Serif, Mono };

struct TextStyle {
    FontFace face = FontFace::Sans;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    uint8_t points = 11;
    bool operator==(const TextStyle&) const = default;
};

// A stretch of a paragraph's text in one style. Tabs and line breaks are
// runs of their own holding "\t" and "\n"; an object is a run holding U+FFFC
// with the object's name.
struct TextRun {
    enum class Kind : uint8_t { Text, Tab, LineBreak, Object };
    Kind kind = Kind::Text;
    uint32_t start = 0;  // bytes of the paragraph's text
    uint32_t end = 0;
    TextStyle style;
    int link = -1;  // index into PageContent::links, -1 for none
    std::string object;
    ObjectBorder border;
};

struct Paragraph {
    enum class Kind : uint8_t { Text, Note, Rule };
    Kind kind = Kind::Text;
    // Twips: indents from the left and right edges, of the first line from
    // the left indent (negative for a hanging indent).
    int left = 0;
    int right = 0;
    int firstLine = 0;
    uint8_t justify = 0;      // 0 left, 1 centre, 2 right, 3 full (shown left)
    int lineWidth = 0;        // twips; 0: the window's width
    bool endsRecord = false;  // space follows a record, not a paragraph break
    uint32_t record = 0;
    std::string text;  // UTF-8
    std::vector<TextRun> runs;
};

struct PageLink {
    bool program = false;  // PL: runs a command; else JL: jumps
    bool dead = false;     // a jump to a destination the infobase lacks
    std::string target;    // destination name or command, Windows-1252 as written
};

struct PageContent {
    std::vector<Paragraph> paragraphs;
    std::vector<PageLink> links;
    // Where each jump destination of the page and each record starts: the
    // paragraph index.
    std::unordered_map<std::string, size_t> destinations;
    std::unordered_map<uint32_t, size_t> records;
};

// The paragraphs of page. Each record starts with the style of its level
// (titles and headings larger and bold) and nothing else in force; the codes
// change styles as they come. Named styles get a look of their own
// (emphasis, citation, variable and address italic, strong emphasis bold,
// code, keyboard, sample and typewriter fixed-pitch, a block quote indented).
PageContent BuildPageContent(const FlatFileModel& model, const InfobasePage& page);

}  // namespace gtrx
