// HtmlConverter's anchor handler: named anchors become jump destinations,
// links jump links to listed documents or program links to the browser.
#include "html/html_converter.h"
#include "html/tag_attributes.h"

namespace gtrx {

// An anchor, start or end, first closes a link still open: links do not
// nest. The link state is set only once a JL or PL code is written, so that
// every EL closes one. The document's header goes before the anchor's first
// code, so that its note and jump destination never stand inside a link.
void HtmlConverter::handleAnchor(TagFlag flag, std::string_view text) {
    if (anchorState_ == AnchorState::Link) {
        emit(FlatFileCode::EL);
    }
    anchorState_ = AnchorState::None;
    if (flag != TagFlag::Start) {
        return;
    }
    AnchorAttributes anchor = ReadAnchor(text);
    if (anchor.type == AnchorType::Name) {
        anchorState_ = AnchorState::Name;
        if (anchor.value) {
            writeDocumentHeader();
            emit(FlatFileCode::JD, JumpName(urlId_, *anchor.value));
        }
    } else if (anchor.type == AnchorType::Link && anchor.value) {
        writeLink(*anchor.value);
    }
}

// A link within the document jumps to its named anchor; a link to a listed
// document jumps to that document (and its anchor); any other link starts
// the browser, when one is set, on its URL.
void HtmlConverter::writeLink(std::string_view value) {
    if (value.front() == '#') {
        writeDocumentHeader();
        emit(FlatFileCode::JL, JumpName(urlId_, value.substr(1)));
        anchorState_ = AnchorState::Link;
        return;
    }
    size_t hash = value.find('#');
    std::string_view urlPart = value.substr(0, hash);
    std::string_view fragment = hash == std::string_view::npos ? "" : value.substr(hash + 1);
    uint8_t linkLevel = level_ == UINT8_MAX ? level_ : level_ + 1;
    ConversionRun::Link link = run_.resolveLink(linkLevel, urlPart, url_, settings_.expansion == 1);
    if (link.number != 0) {
        writeDocumentHeader();
        emit(FlatFileCode::JL, JumpName(link.number, fragment));
        anchorState_ = AnchorState::Link;
    } else if (!settings_.browser.empty()) {
        // A reference the run cannot resolve (mailto:, say) goes to the
        // browser as written.
        std::string url(link.urlText.empty() ? urlPart : link.urlText);
        if (hash != std::string_view::npos) {
            url += "#";
            url += fragment;
        }
        writeDocumentHeader();
        emit(FlatFileCode::PL, CodeString(settings_.browser) + " " + CommandLineUrl(url));
        anchorState_ = AnchorState::Link;
    }
}

}  // namespace gtrx
