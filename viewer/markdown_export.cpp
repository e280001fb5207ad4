/*
 * Turns each page of the index into Markdown, written to the stream as it goes. BuildPageContent
 * first gives a page as paragraphs of styled runs; writeParagraph then picks at most one form for
 * a paragraph, and the first test that matches wins, so the order of the tests matters. Code
 * blocks take the paragraph's raw text, while headings, tables, list items and plain text go
 * through inline_, which adds escapes, style marks and links. Jump links meet their places because
 * both sides form the name with Anchor.
 */
#include "viewer/markdown_export.h"

#include <algorithm>
#include <map>

#include "flatfile/infobase_index.h"
#include "viewer/page_content.h"

namespace gtrx {
namespace {

// U+2022 in UTF-8. PageBuilder puts the same character in place of the Symbol font's bullet, so
// list marks from that font match it too.
constexpr std::string_view kBullet = "\xE2\x80\xA2";

// A destination's name as an anchor: letters and digits kept, the rest "-".
std::string Anchor(std::string_view name) {
    // Works byte by byte: "Setting up:" gives "d-Setting-up-".
    std::string anchor = "d-";
    for (char c : name) {
        bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        anchor += plain ? c : '-';
    }
    return anchor;
}

// Text where Markdown would read its own marks.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        // The bar is in the set because it would split a table cell. A star typed as a bullet gets
        // its backslash here too, and writeListItem compares with that form.
        if (std::string_view("\\`*_[]<>|#").find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// Code needs a set line width and at least one non-empty text run, with all such runs in the
// fixed-pitch face. Tabs, line breaks and objects don't count either way.
bool IsCode(const Paragraph& p) {
    bool text = false;
    for (const TextRun& run : p.runs) {
        if (run.kind == TextRun::Kind::Text && run.end > run.start) {
            if (run.style.face != FontFace::Mono) {
                return false;
            }
            text = true;
        }
    }
    return text && p.lineWidth > 0;
}

// A negative first line is a hanging indent, where the tab parts the mark from the text, so such a
// paragraph is left to writeListItem.
bool IsTable(const Paragraph& p) {
    return p.firstLine >= 0 && std::any_of(p.runs.begin(), p.runs.end(), [](const TextRun& run) {
               return run.kind == TextRun::Kind::Tab;
           });
}

class MarkdownWriter {
  public:
    MarkdownWriter(const FlatFileModel& model, std::ostream& out) : model_(model), out_(out) {}

    void write() {
        InfobaseIndex index(model_);
        for (const InfobasePage& page : index.pages()) {
            writePage(page);
        }
    }

  private:
    void writePage(const InfobasePage& page) {
        PageContent content = BuildPageContent(model_, page);
        // Turns the map of destinations round, as several names may stand at one paragraph.
        std::map<size_t, std::vector<std::string>> anchors;  // by paragraph
        for (const auto& [name, paragraph] : content.destinations) {
            anchors[paragraph].push_back(Anchor(name));
        }
        out_ << "# " << Escaped(page.title) << "\n\n";
        if (!page.url.empty()) {
            out_ << "<" << page.url << ">\n\n";
        }
        for (size_t i = 0; i < content.paragraphs.size(); ++i) {
            // The destinations come from an unordered map, so the sort is what gives a paragraph's
            // anchors a fixed order. The index operator adds an empty list where there are none.
            std::sort(anchors[i].begin(), anchors[i].end());
            for (const std::string& anchor : anchors[i]) {
                out_ << "<a id=\"" << anchor << "\"></a>\n";
            }
            // Without a blank line, plain text after the anchors would join their block.
            if (!anchors[i].empty()) {
                out_ << "\n";
            }
            // The anchors are out before this call decides what to skip, so a destination in a
            // note or a title still has its place.
            writeParagraph(content, content.paragraphs[i], page);
        }
    }

    void writeParagraph(const PageContent& content, const Paragraph& p, const InfobasePage& page) {
        std::string_view level = model_.levelName(model_.records()[p.record]);
        if (p.kind == Paragraph::Kind::Rule) {
            out_ << "---\n\n";
            return;
        }
        // An object's mark counts as content, so a paragraph holding just an image is kept.
        if (p.kind == Paragraph::Kind::Note || level == "Title" ||
            p.text.find_first_not_of(" \n") == std::string::npos) {
            return;  // the page's heading and the note's URL stand above
        }
        if (int heading = HeadingLevel(level)) {
            // Bold is left out in this context, or a bold heading could not equal the plain title
            // below.
            std::string text = inline_(content, p, Context::Heading);
            // A level-1 heading that repeats the page's title is dropped. Others go one deeper:
            // level 2 gets three marks, and levels 5 and 6 both get six, the most Markdown has.
            if (heading > 1 || text != Escaped(page.title)) {
                out_ << std::string(std::min(6, heading + 1), '#') << " " << text << "\n\n";
            }
        } else if (IsCode(p)) {
            // Tested before tables, so fixed-pitch text with tabs stays a block.
            writeCode(p);
        } else if (IsTable(p)) {
            writeTable(content, p);
        } else if (p.firstLine < 0) {
            writeListItem(content, p);
        } else {
            out_ << inline_(content, p) << "\n\n";
        }
    }

    // Markdown shows a fenced block as it stands, so the text goes in without escapes or marks.
    // Trailing line breaks are cut to keep blank lines from before the closing fence.
    void writeCode(const Paragraph& p) {
        std::string text = p.text;
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        out_ << "```\n" << text << "\n```\n\n";
    }

    // Rows are the paragraph's lines; its first line is the table's head.
    void writeTable(const PageContent& content, const Paragraph& p) {
        std::string text = inline_(content, p, Context::Table);
        std::vector<std::vector<std::string>> rows;
        size_t columns = 0;
        // A missing newline is read as the end of the text, so the last line needs none; at then
        // lands one past the size and the loop stops.
        for (size_t at = 0; at <= text.size();) {
            size_t end = std::min(text.find('\n', at), text.size());
            std::string_view line = std::string_view(text).substr(at, end - at);
            if (!line.empty()) {
                std::vector<std::string> cells;
                // Two tabs in a row give an empty cell between them, and a tab at the end gives an
                // empty last cell.
                for (size_t cell = 0; cell <= line.size();) {
                    size_t tab = std::min(line.find('\t', cell), line.size());
                    cells.emplace_back(line.substr(cell, tab - cell));
                    cell = tab + 1;
                }
                columns = std::max(columns, cells.size());
                rows.push_back(std::move(cells));
            }
            at = end + 1;
        }
        for (size_t r = 0; r < rows.size(); ++r) {
            // Short rows are filled up to the widest one, so the head, the delimiter line and the
            // body agree in columns.
            rows[r].resize(columns);
            out_ << "|";
            for (const std::string& cell : rows[r]) {
                out_ << " " << cell << " |";
            }
            out_ << "\n";
            // Markdown sees a table only if the delimiter line follows the head directly.
            if (r == 0) {
                out_ << "|";
                for (size_t c = 0; c < columns; ++c) {
                    out_ << " --- |";
                }
                out_ << "\n";
            }
        }
        out_ << "\n";
    }

    // A hanging indent's bullet or number before its tab becomes the item's
    // mark, nested by its indent.
    void writeListItem(const PageContent& content, const Paragraph& p) {
        std::string text = inline_(content, p);
        // Without a tab the mark is empty and the whole text becomes a bullet item. Later tabs
        // stay in the text.
        size_t tab = text.find('\t');
        std::string mark = tab == std::string::npos ? "" : text.substr(0, tab);
        std::string rest = tab == std::string::npos ? text : text.substr(tab + 1);
        // A mark outside this set, such as "3.", is written as it is, so numbering survives.
        bool bullet = mark.empty() || mark == kBullet || mark == "\\*" || mark == "-" ||
                      mark == "o" || mark == "\xC2\xB7";
        // One level is 720 twips: a left indent of 720 gives no spaces, 1440 gives 4 and 2160
        // gives 8. Below 720 the level would be -1, and the floor of 0 keeps the cast from making
        // a huge count.
        std::string indent(static_cast<size_t>(std::max(0, p.left / 720 - 1)) * 4, ' ');
        out_ << indent << (bullet ? "- " : mark + " ") << rest << "\n\n";
    }

    // Where a paragraph's text goes: in a table its line breaks and tabs stay
    // for rows and cells; a heading is bold by itself.
    enum class Context { Text, Table, Heading };

    // The paragraph's text with its styles and links as Markdown.
    std::string inline_(const PageContent& content, const Paragraph& p,
                        Context context = Context::Text) {
        bool table = context == Context::Table;
        std::string out;
        for (const TextRun& run : p.runs) {
            std::string_view text = std::string_view(p.text).substr(run.start, run.end - run.start);
            switch (run.kind) {
                case TextRun::Kind::LineBreak:
                    // Two spaces before the newline make a hard break in Markdown; in a table the
                    // bare newline ends the row.
                    out += table ? "\n" : "  \n";
                    continue;
                case TextRun::Kind::Tab:
                    out += "\t";
                    continue;
                case TextRun::Kind::Object:
                    out += object(run.object);
                    continue;
                case TextRun::Kind::Text:
                    break;
            }
            // Backslashes show literally in a code span, so fixed-pitch text is not escaped.
            std::string piece =
                run.style.face == FontFace::Mono ? "`" + std::string(text) + "`" : Escaped(text);
            // Stars round nothing but spaces would show as stars, so such pieces stay bare.
            if (run.style.bold && context != Context::Heading &&
                text.find_first_not_of(' ') != std::string_view::npos) {
                piece = "**" + piece + "**";
            }
            if (run.style.italic && text.find_first_not_of(' ') != std::string_view::npos) {
                piece = "*" + piece + "*";
            }
            if (run.link >= 0) {
                const PageLink& link = content.links[static_cast<size_t>(run.link)];
                // Wrapped last, so that the style marks stand inside the link's label.
                if (!link.program && !link.dead) {
                    piece = "[" + piece + "](#" + Anchor(link.target) + ")";
                }
            }
            out += piece;
        }
        // Runs of one style side by side close and reopen their marks.
        for (const char* joint : {"****", "``"}) {
            // Bold "a" beside bold "b" gives "**a****b**", which becomes "**ab**". The search
            // starts afresh after each cut until no joint is left.
            for (size_t at; (at = out.find(joint)) != std::string::npos;) {
                out.erase(at, std::string_view(joint).size());
            }
        }
        // Tabs are not cut, as they may stand for empty cells at a row's end.
        while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) {
            out.pop_back();
        }
        return out;
    }

    std::string object(const std::string& name) {
        const ObjectDefinition* definition = model_.objectDefinition(name);
        if (!definition) {
            return "";
        }
        std::string_view file = definition->file;
        // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole name is kept;
        // "img/logo.png" gives "logo.png".
        file = file.substr(file.rfind('/') + 1);
        return "![](" + std::string(file) + ")";
    }

    const FlatFileModel& model_;
    std::ostream& out_;
};

}  // namespace

void ExportMarkdown(const FlatFileModel& model, std::ostream& out) {
    MarkdownWriter(model, out).write();
}

}  // namespace gtrx
