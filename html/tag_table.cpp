#include "html/tag_table.h"

#include <array>
#include <iterator>

#include "html/text_util.h"

namespace gtrx {
namespace {

struct TagName {
    std::string_view name;
    ElementKind kind;
};

constexpr TagName kTagNames[] = {
    {"A", ElementKind::Anchor},
    {"ADDRESS", ElementKind::Address},
    {"ARTICLE", ElementKind::Article},
    {"ASIDE", ElementKind::Aside},
    {"B", ElementKind::B},
    {"BASE", ElementKind::Base},
    {"BLOCKQUOTE", ElementKind::Blockquote},
    {"BODY", ElementKind::Body},
    {"BR", ElementKind::Br},
    {"CAPTION", ElementKind::Caption},
    {"CENTER", ElementKind::Center},
    {"CITE", ElementKind::Cite},
    {"CODE", ElementKind::Code},
    {"COL", ElementKind::Col},
    {"COLGROUP", ElementKind::Colgroup},
    {"DD", ElementKind::Dd},
    {"DETAILS", ElementKind::Details},
    {"DIALOG", ElementKind::Dialog},
    {"DIR", ElementKind::Dir},
    {"DIV", ElementKind::Div},
    {"DL", ElementKind::Dl},
    {"DT", ElementKind::Dt},
    {"EM", ElementKind::Em},
    {"FIELDSET", ElementKind::Fieldset},
    {"FIGCAPTION", ElementKind::Figcaption},
    {"FIGURE", ElementKind::Figure},
    {"FOOTER", ElementKind::Footer},
    {"FORM", ElementKind::Form},
    {"H1", ElementKind::H1},
    {"H2", ElementKind::H2},
    {"H3", ElementKind::H3},
    {"H4", ElementKind::H4},
    {"H5", ElementKind::H5},
    {"H6", ElementKind::H6},
    {"HEAD", ElementKind::Head},
    {"HEADER", ElementKind::Header},
    {"HGROUP", ElementKind::Hgroup},
    {"HR", ElementKind::Hr},
    {"HTML", ElementKind::Html},
    {"I", ElementKind::I},
    {"IMG", ElementKind::Img},
    {"INPUT", ElementKind::Input},
    {"KBD", ElementKind::Kbd},
    {"LEGEND", ElementKind::Legend},
    {"LI", ElementKind::Li},
    {"LINK", ElementKind::Link},
    {"MAIN", ElementKind::Main},
    {"MATH", ElementKind::Math},
    {"MENU", ElementKind::Menu},
    {"NAV", ElementKind::Nav},
    {"OL", ElementKind::Ol},
    {"OPTION", ElementKind::Option},
    {"P", ElementKind::P},
    {"PRE", ElementKind::Pre},
    {"SAMP", ElementKind::Samp},
    {"SCRIPT", ElementKind::Script},
    {"SEARCH", ElementKind::Search},
    {"SECTION", ElementKind::Section},
    {"SELECT", ElementKind::Select},
    {"STRONG", ElementKind::Strong},
    {"STYLE", ElementKind::Style},
    {"SUB", ElementKind::Sub},
    {"SUMMARY", ElementKind::Summary},
    {"SUP", ElementKind::Sup},
    {"SVG", ElementKind::Svg},
    {"TABLE", ElementKind::Table},
    {"TBODY", ElementKind::Tbody},
    {"TD", ElementKind::Td},
    {"TEXTAREA", ElementKind::Textarea},
    {"TFOOT", ElementKind::Tfoot},
    {"TH", ElementKind::Th},
    {"THEAD", ElementKind::Thead},
    {"TITLE", ElementKind::Title},
    {"TR", ElementKind::Tr},
    {"TT", ElementKind::Tt},
    {"U", ElementKind::U},
    {"UL", ElementKind::Ul},
    {"VAR", ElementKind::Var},
};

constexpr ElementGroup GroupOf(ElementKind kind) {
    auto number = static_cast<uint32_t>(kind);
    if (kind == ElementKind::Anchor) {
        return ElementGroup::Anchor;
    }
    if (number >= 9 && number <= 25) {
        return ElementGroup::Block;
    }
    if (number >= 28 && number <= 35) {
        return ElementGroup::List;
    }
    if (number >= 46 && number <= 56) {
        return ElementGroup::CharacterStyle;
    }
    if (kind == ElementKind::Img) {
        return ElementGroup::Image;
    }
    if (number >= 61 && number <= 65) {
        return ElementGroup::Form;
    }
    if (kind == ElementKind::Entity) {
        return ElementGroup::Entity;
    }
    if (number >= 70 && number <= 79) {
        return ElementGroup::Table;
    }
    if (number >= 80 && number <= 96) {
        return ElementGroup::Block;
    }
    if (kind == ElementKind::Sup || kind == ElementKind::Sub) {
        return ElementGroup::CharacterStyle;
    }
    return ElementGroup::None;
}

constexpr size_t kLongestName = 10;  // BLOCKQUOTE, FIGCAPTION

// A name of at most kLongestName bytes in capitals, packed with its length
// into two words, so that comparing two names is comparing two numbers.
struct NameKey {
    uint64_t low = 0;   // the first eight bytes
    uint64_t high = 0;  // the rest, and the length in the top byte

    constexpr void add(size_t at, unsigned char upper) {
        (at < 8 ? low : high) |= static_cast<uint64_t>(upper) << (8 * (at % 8));
    }
    constexpr void end(size_t length) { high |= static_cast<uint64_t>(length) << 56; }
    constexpr bool operator==(const NameKey&) const = default;
    // The top bits of the product, which every bit of the name reaches.
    constexpr size_t slot(uint64_t seed, int slotBits) const {
        return ((low ^ (high * 31)) * seed) >> (64 - slotBits);
    }
};

constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15u;  // odd, and so is every power
constexpr uint64_t kFirstSeed = 0xCA719F956514144Du;    // its 1,044,923rd power

constexpr NameKey KeyOf(std::string_view name) {
    NameKey key;
    for (size_t i = 0; i < name.size(); ++i) {
        key.add(i, static_cast<unsigned char>(name[i]));
    }
    key.end(name.size());
    return key;
}

// kTagNames by key, each in a slot of its own: the seed of the hash is the
// first power of the golden ratio that parts them all, a million powers on
// (kFirstSeed); the search goes on from there when the program is compiled
// with other names. A name is then known or not by one comparison, without
// probing, which a run of unknown tags would pay for in mispredicted
// branches, in a table small enough to stay in the cache. An empty slot
// holds the key of the empty name, with no kind.
struct NameTable {
    static constexpr int kSlotBits = 8;
    static constexpr size_t kSlots = size_t{1} << kSlotBits;
    uint64_t seed = kFirstSeed;
    std::array<NameKey, kSlots> keys{};
    // Kind and group at once, which the tokenizer takes as one token.
    std::array<HtmlToken, kSlots> tokens{};

    constexpr bool partsAllNames() const {
        std::array<bool, kSlots> used{};
        for (const TagName& entry : kTagNames) {
            size_t slot = KeyOf(entry.name).slot(seed, kSlotBits);
            if (used[slot]) {
                return false;
            }
            used[slot] = true;
        }
        return true;
    }
};

constexpr NameTable kNameTable = [] {
    NameTable table;
    while (!table.partsAllNames()) {
        table.seed *= kGoldenRatio;
    }
    for (const TagName& entry : kTagNames) {
        NameKey key = KeyOf(entry.name);
        size_t slot = key.slot(table.seed, NameTable::kSlotBits);
        table.keys[slot] = key;
        table.tokens[slot] = {entry.kind, GroupOf(entry.kind), TagFlag::NotTag};
    }
    return table;
}();

// The bytes that end a tag's name: white space, "/" and ">".
constexpr std::array<bool, 256> kEndsName = [] {
    std::array<bool, 256> ends{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r', '/', '>'}) {
        ends[c] = true;
    }
    return ends;
}();

// The kind and group of a tag's name.
HtmlToken TokenOfName(std::string_view name) {
    if (name.starts_with("!--")) {
        return {ElementKind::Comment, GroupOf(ElementKind::Comment), TagFlag::NotTag};
    }
    auto inName = [name](size_t at) {
        return at < name.size() && !kEndsName[static_cast<unsigned char>(name[at])];
    };
    auto upper = [name](size_t at) { return static_cast<uint64_t>(AsciiUpper(name[at])); };
    // Most names fit the first word.
    NameKey key;
    size_t length = 0;
    for (; length < 8 && inName(length); ++length) {
        key.low |= upper(length) << (8 * length);
    }
    for (; length >= 8 && inName(length); ++length) {
        if (length == kLongestName) {
            return {};
        }
        key.high |= upper(length) << (8 * (length - 8));
    }
    key.end(length);
    size_t slot = key.slot(kNameTable.seed, NameTable::kSlotBits);
    bool known = kNameTable.keys[slot] == key;
    const HtmlToken& token = kNameTable.tokens[slot];
    return {known ? token.kind : ElementKind::None, known ? token.group : ElementGroup::None,
            TagFlag::NotTag};
}

}  // namespace

ElementGroup GroupOfKind(ElementKind kind) {
    return GroupOf(kind);
}

void ClassifyTag(std::string_view text, HtmlToken& token) {
    if (text.size() < 2 || (text[0] != '<' && text[0] != '&')) {
        token = {};
    } else if (text[0] == '&') {
        token = {ElementKind::Entity, ElementGroup::Entity, TagFlag::NotTag};
    } else {
        bool endTag = text[1] == '/';
        token = TokenOfName(text.substr(endTag ? 2 : 1));
        token.endFlag = endTag ? TagFlag::End : TagFlag::Start;
    }
}

}  // namespace gtrx
