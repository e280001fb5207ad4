// Tokens of an HTML document and the element kinds of the tag table.
#pragma once

#include <cstdint>

namespace gtrx {

// What a token is. The numbers are fixed; gaps are kinds the table never
// produces.
enum class ElementKind : uint32_t {
    None = 0,
    Text = 3,
    Comment = 4,
    Anchor = 6,
    Address = 9,
    Body = 10,
    Center = 11,
    Head = 12,
    H1 = 13,
    H2 = 14,
    H3 = 15,
    H4 = 16,
    H5 = 17,
    H6 = 18,
    Hr = 19,
    Html = 20,
    Br = 21,
    P = 22,
    Pre = 23,
    Blockquote = 24,
    Title = 25,
    Dl = 28,
    Dt = 29,
    Dd = 30,
    Li = 31,
    Dir = 32,
    Menu = 33,
    Ol = 34,
    Ul = 35,
    Entity = 38,
    Img = 43,
    B = 46,
    Cite = 47,
    Code = 48,
    Em = 49,
    I = 50,
    Kbd = 51,
    Samp = 52,
    Strong = 53,
    Tt = 54,
    U = 55,
    Var = 56,
    Form = 61,
    Input = 62,
    Option = 63,
    Select = 64,
    Textarea = 65,
    // Tags of today's HTML the converter needs to know, beyond the table's.
    Script = 66,
    Style = 67,
    Base = 68,
    Link = 69,
    // Tables.
    Table = 70,
    Caption = 71,
    Tr = 72,
    Td = 73,
    Th = 74,
    Thead = 75,
    Tbody = 76,
    Tfoot = 77,
    Colgroup = 78,
    Col = 79,
    // The other block elements of today's HTML, which begin and end lines.
    Article = 80,
    Aside = 81,
    Details = 82,
    Dialog = 83,
    Div = 84,
    Fieldset = 85,
    Figcaption = 86,
    Figure = 87,
    Footer = 88,
    Header = 89,
    Hgroup = 90,
    Legend = 91,
    Main = 92,
    Nav = 93,
    Search = 94,
    Section = 95,
    Summary = 96,
    // Superscripts and subscripts, character styles.
    Sup = 97,
    Sub = 98,
    // Foreign content: graphics and formulas, whose elements are no HTML.
    Svg = 99,
    Math = 100,
};

// Which handler of the converter a token goes to.
enum class ElementGroup : uint32_t {
    None = 0,
    Anchor = 1,
    Block = 2,
    List = 3,
    CharacterStyle = 4,
    Image = 5,
    Form = 6,
    Entity = 7,
    Table = 8,
};

// Whether a token is a start tag ("<X"), an end tag ("</X") or no tag.
enum class TagFlag : uint32_t { NotTag = 0, Start = 1, End = 2 };

struct HtmlToken {
    ElementKind kind = ElementKind::None;
    ElementGroup group = ElementGroup::None;
    TagFlag endFlag = TagFlag::NotTag;

    bool operator==(const HtmlToken&) const = default;
};

}  // namespace gtrx
