/*
 * Turns a page's flat sequence of elements into paragraphs of styled runs, and notes where its
 * links, destinations and records are. BuildPageContent feeds the records in order to one
 * PageBuilder; addRecord sets the starting style and opens a paragraph, and addElement then
 * changes the state in force or adds to the last paragraph. A style code touches later text and
 * not the runs already made, because addRun stamps each run with the style of that moment. Links,
 * destinations and records are referred to by index, so the vectors must keep their order once
 * filled.
 */
#include "viewer/page_content.h"

#include <algorithm>
#include <map>

#include "flatfile/windows1252.h"

namespace gtrx {
namespace {

constexpr uint8_t kNotePoints = 9;
// Half an inch in twips, the unit of Paragraph::left.
constexpr int kBlockquoteIndent = 720;
// Three bytes that stand in the text for an object, giving its run a range of its own.
constexpr char kObjectMark[] = "\xEF\xBF\xBC";  // U+FFFC

TextStyle LevelStyle(std::string_view level) {
    // Indexed by heading level. Slot 0 is not read, as level 0 means no heading, and a level above
    // 6 would read past the end.
    static constexpr uint8_t kHeadingPoints[] = {0, 18, 15, 13, 12, 11, 10};
    TextStyle style;
    if (level == "Title") {
        style.face = FontFace::Serif;
        style.bold = true;
        style.points = 20;
    } else if (int heading = HeadingLevel(level)) {
        style.bold = true;
        style.points = kHeadingPoints[heading];
    }
    return style;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Walks the page's elements once, keeping what is in force.
class PageBuilder {
  public:
    PageBuilder(const FlatFileModel& model, PageContent& page) : model_(model), page_(page) {}

    void addRecord(uint32_t record) {
        // Kept apart from style_, which the codes change, so that a font reset or a point size of
        // 0 can go back to the level's own look.
        levelStyle_ = LevelStyle(model_.levelName(model_.records()[record]));
        style_ = levelStyle_;
        symbol_ = false;
        fields_.clear();
        // Fresh settings, so the indents, justification and line width of the record before end
        // here.
        props_ = Paragraph{};
        props_.record = record;
        // Must come before the elements, because paragraph() takes the last paragraph and there
        // has to be one.
        startParagraph(Paragraph::Kind::Text);
        page_.records.emplace(record, page_.paragraphs.size() - 1);
        for (uint32_t i = model_.records()[record].firstElement; i < model_.recordEnd(record);
             ++i) {
            addElement(model_.elements()[i], i);
        }
        paragraph().endsRecord = true;
    }

  private:
    Paragraph& paragraph() { return page_.paragraphs.back(); }

    void startParagraph(Paragraph::Kind kind) {
        Paragraph next = props_;
        next.kind = kind;
        // props_ holds settings but no text or runs, so the copy starts empty. The quote's indent
        // goes on the copy alone and doesn't add up: with a left indent of 360 each new paragraph
        // gets 1080. A quote opened within a quote adds nothing more.
        if (fields_.count("Blockquote")) {
            next.left += kBlockquoteIndent;
        }
        page_.paragraphs.push_back(std::move(next));
    }

    // The style of text now: the level's, the codes' and the named styles'.
    TextStyle currentStyle() const {
        // Works on a copy, so closing a named style brings back what the codes had set.
        TextStyle style = style_;
        for (const auto& [name, count] : fields_) {
            if (name == "Emphasis" || name == "Citation" || name == "Variable" ||
                name == "Address") {
                style.italic = true;
            } else if (name == "Strong Emphasis") {
                style.bold = true;
            } else if (name == "Code Example" || name == "Keyboard" || name == "Sample" ||
                       name == "Typewriter") {
                style.face = FontFace::Mono;
            }
        }
        // Comes last, so a note's size, weight and face win over the codes and named styles.
        // Italic and underline still pass through.
        if (page_.paragraphs.back().kind == Paragraph::Kind::Note) {
            style.points = kNotePoints;
            style.bold = false;
            style.face = FontFace::Sans;
        }
        return style;
    }

    void addRun(TextRun::Kind kind, std::string_view utf8, std::string object = {}) {
        Paragraph& p = paragraph();
        TextRun run;
        run.kind = kind;
        run.style = currentStyle();
        run.link = link_;
        // Offsets are bytes, taken before and after the append: two bytes added to a text of five
        // give a run from 5 to 7.
        run.start = static_cast<uint32_t>(p.text.size());
        p.text += utf8;
        run.end = static_cast<uint32_t>(p.text.size());
        run.object = std::move(object);
        // Neighbouring text with the same style and link grows the last run instead of adding one.
        // A tab, line break or object between them keeps them apart.
        if (kind == TextRun::Kind::Text && !p.runs.empty()) {
            TextRun& last = p.runs.back();
            if (last.kind == kind && last.style == run.style && last.link == run.link &&
                last.end == run.start) {
                last.end = run.end;
                return;
            }
        }
        p.runs.push_back(std::move(run));
    }

    // The Symbol font's bullet (byte 0xB7, read as U+00B7) is the one
    // character of it the converter writes.
    void addText(std::string_view text) {
        constexpr std::string_view kSymbolBullet = "\xC2\xB7";
        // Outside the Symbol font U+00B7 is an ordinary middle dot and stays.
        if (!symbol_ || text.find(kSymbolBullet) == std::string_view::npos) {
            addRun(TextRun::Kind::Text, text);
            return;
        }
        std::string shown;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text.substr(i).starts_with(kSymbolBullet)) {
                shown += "\xE2\x80\xA2";  // U+2022
                // The bullet takes two bytes in the source, so this steps over the second. Other
                // bytes are copied singly, which keeps longer characters whole.
                ++i;
            } else {
                shown += text[i];
            }
        }
        addRun(TextRun::Kind::Text, shown);
    }

    static void applyToggle(bool& flag, uint8_t mode) {
        switch (static_cast<Toggle>(mode)) {
            case Toggle::On:
                flag = true;
                break;
            case Toggle::Off:
                flag = false;
                break;
            case Toggle::Plain:
                // A plain code flips the flag, so in a bold heading the first one switches bold
                // off and the next one on again.
                flag = !flag;
                break;
        }
    }

    void setFont(const FlatElement& element) {
        std::string_view name = model_.text(element);
        // Set afresh by each font code, so naming another font ends the bullet replacement in
        // addText.
        symbol_ = Contains(name, "Symbol") || element.extra == 3;
        // The first match wins. Mode 3 gives the fixed-pitch face whatever the name, while mode 1
        // counts only when there is no name. A font that matches nothing is shown in Sans.
        if (Contains(name, "Courier") || Contains(name, "Mono") || element.mode == 3) {
            style_.face = FontFace::Mono;
        } else if (Contains(name, "Times") || Contains(name, "Roman") ||
                   (name.empty() && element.mode == 1)) {
            style_.face = FontFace::Serif;
        } else {
            style_.face = FontFace::Sans;
        }
    }

    // Paragraph settings apply to the paragraph they stand in and to the
    // record's later ones.
    template <typename Change>
    void setParagraph(Change change) {
        change(props_);
        change(paragraph());
    }

    void addElement(const FlatElement& e, uint32_t index) {
        using K = FlatElementKind;
        std::string_view text = model_.text(e);
        switch (e.kind) {
            case K::Text:
            case K::Unknown:
                addText(text);
                break;
            case K::LineBreak:
                addRun(TextRun::Kind::LineBreak, "\n");
                break;
            case K::Tab:
                addRun(TextRun::Kind::Tab, "\t");
                break;
            case K::ParagraphBreak:
                // A note runs on over paragraph breaks until its end, while a rule is a single
                // paragraph.
                startParagraph(paragraph().kind == Paragraph::Kind::Rule ? Paragraph::Kind::Text
                                                                         : paragraph().kind);
                break;
            case K::Bold:
                applyToggle(style_.bold, e.mode);
                break;
            case K::Italic:
                applyToggle(style_.italic, e.mode);
                break;
            case K::Underline:
                applyToggle(style_.underline, e.mode);
                break;
            case K::FieldStart:
                // Counted, so that a style opened twice needs two ends.
                ++fields_[std::string(text)];
                break;
            case K::FieldEnd: {
                auto found = fields_.find(std::string(text));
                // An end without a start is ignored. The entry is erased at zero because
                // startParagraph and currentStyle look at whether a name is there, not at its
                // count.
                if (found != fields_.end() && --found->second == 0) {
                    fields_.erase(found);
                }
                break;
            }
            case K::Font:
                setFont(e);
                break;
            case K::FontReset:
                style_.face = levelStyle_.face;
                symbol_ = false;
                break;
            case K::PointSize:
                // Zero or less goes back to the level's size, 18 in a level-1 heading. The cap of
                // 72 keeps the value within uint8_t.
                style_.points = e.values[0] > 0
                                    ? static_cast<uint8_t>(std::min<int>(e.values[0], 72))
                                    : levelStyle_.points;
                break;
            case K::Indent:
                setParagraph([&e](Paragraph& p) {
                    p.left = e.values[0];
                    p.right = e.values[1];
                    p.firstLine = e.values[2];
                });
                break;
            case K::Justify:
                setParagraph([&e](Paragraph& p) { p.justify = e.mode; });
                break;
            case K::LineWidth:
                setParagraph([&e](Paragraph& p) { p.lineWidth = e.values[0]; });
                break;
            case K::ParagraphStyle:
                // Refused once the paragraph has a run, since MarkdownWriter writes a rule without
                // its text.
                if (text == "Separator - Top" && paragraph().runs.empty()) {
                    paragraph().kind = Paragraph::Kind::Rule;
                }
                break;
            case K::NoteStart:
                startParagraph(Paragraph::Kind::Note);
                break;
            case K::NoteEnd:
                startParagraph(Paragraph::Kind::Text);
                break;
            case K::JumpDestination:
                // emplace keeps the first place if a name comes twice on the page.
                page_.destinations.emplace(std::string(text), page_.paragraphs.size() - 1);
                break;
            case K::JumpLink:
            case K::ProgramLink:
                // Taken before the push, so it is the new link's index. Runs added from here to
                // EndLink carry it.
                link_ = static_cast<int>(page_.links.size());
                // A jump is looked up in the whole model, so one to another page is not dead. A
                // command is never marked dead.
                page_.links.push_back({e.kind == K::ProgramLink,
                                       e.kind == K::JumpLink && !model_.destination(text),
                                       std::string(text)});
                break;
            case K::EndLink:
                link_ = -1;
                break;
            case K::Object:
                addRun(TextRun::Kind::Object, kObjectMark, std::string(text));
                // Object runs are not merged, so the last run is the one just added. The border is
                // looked up by the element's index in the model, which is why addElement takes it.
                paragraph().runs.back().border = model_.objectBorder(index);
                break;
            case K::Comment:
                break;
        }
    }

    const FlatFileModel& model_;
    PageContent& page_;
    TextStyle levelStyle_;
    TextStyle style_;
    bool symbol_ = false;
    std::map<std::string, int> fields_;
    Paragraph props_;
    int link_ = -1;
};

}  // namespace

PageContent BuildPageContent(const FlatFileModel& model, const InfobasePage& page) {
    PageContent content;
    // The builder fills content through a reference, so content has to exist first and outlast the
    // loop. A page without records gives empty content.
    PageBuilder builder(model, content);
    for (uint32_t r = page.firstRecord; r < page.endRecord; ++r) {
        builder.addRecord(r);
    }
    return content;
}

}  // namespace gtrx
