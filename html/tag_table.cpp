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
    {"B", ElementKind::B},
    {"BASE", ElementKind::Base},
    {"BLOCKQUOTE", ElementKind::Blockquote},
    {"BODY", ElementKind::Body},
    {"BR", ElementKind::Br},
    {"CENTER", ElementKind::Center},
    {"CITE", ElementKind::Cite},
    {"CODE", ElementKind::Code},
    {"DD", ElementKind::Dd},
    {"DIR", ElementKind::Dir},
    {"DL", ElementKind::Dl},
    {"DT", ElementKind::Dt},
    {"EM", ElementKind::Em},
    {"FORM", ElementKind::Form},
    {"H1", ElementKind::H1},
    {"H2", ElementKind::H2},
    {"H3", ElementKind::H3},
    {"H4", ElementKind::H4},
    {"H5", ElementKind::H5},
    {"H6", ElementKind::H6},
    {"HEAD", ElementKind::Head},
    {"HR", ElementKind::Hr},
    {"HTML", ElementKind::Html},
    {"I", ElementKind::I},
    {"IMG", ElementKind::Img},
    {"INPUT", ElementKind::Input},
    {"KBD", ElementKind::Kbd},
    {"LI", ElementKind::Li},
    {"MENU", ElementKind::Menu},
    {"OL", ElementKind::Ol},
    {"OPTION", ElementKind::Option},
    {"P", ElementKind::P},
    {"PRE", ElementKind::Pre},
    {"SAMP", ElementKind::Samp},
    {"SCRIPT", ElementKind::Script},
    {"SELECT", ElementKind::Select},
    {"STRONG", ElementKind::Strong},
    {"STYLE", ElementKind::Style},
    {"TEXTAREA", ElementKind::Textarea},
    {"TITLE", ElementKind::Title},
    {"TT", ElementKind::Tt},
    {"U", ElementKind::U},
    {"UL", ElementKind::Ul},
    {"VAR", ElementKind::Var},
};

constexpr size_t kLongestName = 10;  // BLOCKQUOTE

// kTagNames by first letter and length, so that a name is compared with the
// few of its own letter and length only: those of bucket b are
// names[begin[b]] up to names[begin[b + 1]].
struct NameBuckets {
    static constexpr size_t kCount = 26 * (kLongestName + 1);
    std::array<TagName, std::size(kTagNames)> names;
    std::array<uint8_t, kCount + 1> begin;
};

constexpr size_t BucketOf(unsigned char upperFirst, size_t length) {
    return (upperFirst - 'A') * (kLongestName + 1) + length;
}

constexpr NameBuckets kNameBuckets = [] {
    NameBuckets buckets{};
    size_t placed = 0;
    for (size_t bucket = 0; bucket < NameBuckets::kCount; ++bucket) {
        buckets.begin[bucket] = static_cast<uint8_t>(placed);
        for (const TagName& entry : kTagNames) {
            if (BucketOf(entry.name[0], entry.name.size()) == bucket) {
                buckets.names[placed++] = entry;
            }
        }
    }
    buckets.begin[NameBuckets::kCount] = static_cast<uint8_t>(placed);
    return buckets;
}();
static_assert(kNameBuckets.begin[NameBuckets::kCount] == std::size(kTagNames),
              "every name of kTagNames is upper case and at most kLongestName long");

// The bytes that end a tag's name: white space, "/" and ">".
constexpr std::array<bool, 256> kEndsName = [] {
    std::array<bool, 256> ends{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r', '/', '>'}) {
        ends[c] = true;
    }
    return ends;
}();

ElementKind KindOfName(std::string_view name) {
    if (name.starts_with("!--")) {
        return ElementKind::Comment;
    }
    size_t length = 0;
    while (length < name.size() && !kEndsName[static_cast<unsigned char>(name[length])]) {
        ++length;
    }
    unsigned char first = length > 0 ? AsciiUpper(name[0]) : 0;
    if (length > kLongestName || first < 'A' || first > 'Z') {
        return ElementKind::None;
    }
    size_t bucket = BucketOf(first, length);
    for (size_t i = kNameBuckets.begin[bucket]; i < kNameBuckets.begin[bucket + 1]; ++i) {
        if (StartsWithIgnoringCase(name, kNameBuckets.names[i].name)) {
            return kNameBuckets.names[i].kind;
        }
    }
    return ElementKind::None;
}

}  // namespace

ElementGroup GroupOfKind(ElementKind kind) {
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
    return ElementGroup::None;
}

HtmlToken ClassifyTag(std::string_view text) {
    if (text.size() < 2 || (text[0] != '<' && text[0] != '&')) {
        return {};
    }
    if (text[0] == '&') {
        return {ElementKind::Entity, ElementGroup::Entity, TagFlag::NotTag};
    }
    bool endTag = text[1] == '/';
    ElementKind kind = KindOfName(text.substr(endTag ? 2 : 1));
    return {kind, GroupOfKind(kind), endTag ? TagFlag::End : TagFlag::Start};
}

}  // namespace gtrx
