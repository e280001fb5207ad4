#include "html/tag_table.h"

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

ElementKind KindOfName(std::string_view name) {
    if (name.starts_with("!--")) {
        return ElementKind::Comment;
    }
    size_t end = 0;
    while (end < name.size() && !IsAsciiSpace(name[end]) && name[end] != '/' && name[end] != '>') {
        ++end;
    }
    name = name.substr(0, end);
    if (name.empty()) {
        return ElementKind::None;
    }
    unsigned char first = AsciiUpper(name[0]);
    for (const TagName& entry : kTagNames) {
        if (static_cast<unsigned char>(entry.name[0]) == first &&
            entry.name.size() == name.size() && StartsWithIgnoringCase(name, entry.name)) {
            return entry.kind;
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
