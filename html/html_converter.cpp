/*
 * Drives the conversion of one document: the constructor wires up the input, one shared writer and
 * the handlers, and convert() picks a path by content kind. For HTML it pulls one token at a time
 * and passes it to a handler, which writes through that same writer before the next token is read.
 * Preformatted state flows back from the block handler to the tokenizer between tokens.
 */
#include "html/html_converter.h"

#include "html/entity_handler.h"

namespace gtrx {

// Members are initialised in the order the class declares them, and later ones are built from
// earlier ones: blocks_ from lists_ and styles_, images_ from anchors_. Reordering the
// declarations would hand out members not yet constructed.
HtmlConverter::HtmlConverter(const DocumentToConvert& document, const ConversionOptions& options,
                             ConversionRun& run, ByteSink* objectDefinitionFile, ByteSink* flatFile)
    : document_(document),
      run_(run),
      out_(objectDefinitionFile, flatFile, document, options),
      listItems_(document),
      anchors_(out_, run),
      styles_(out_),
      lists_(out_, listItems_),
      blocks_(out_, lists_, styles_),
      tables_(out_, lists_),
      text_(out_),
      images_(out_, run, anchors_) {
    if (document.path.empty()) {
        input_ = std::make_unique<MemorySource>(document.bytes);
    } else {
        file_.open(document.path, File::Mode::Read);
        input_ = std::make_unique<FileSource>(file_);
    }
    std::optional<ContentKind> named = ContentKindOfType(document.contentType);
    contentKind_ = named ? *named : SniffContentKind(*input_);
}

HtmlConverter::~HtmlConverter() = default;

bool HtmlConverter::convert() {
    out_.oweHeader();
    switch (contentKind_) {
        case ContentKind::Html:
            return convertHtml();
        case ContentKind::PlainText:
            return convertPlainText();
        case ContentKind::Gif:
            return convertImageDocument("GIF");
        case ContentKind::Tiff:
            return convertImageDocument("TIF");
        case ContentKind::Jpeg:
            return convertImageDocument("JPG");
        default:
            return false;
    }
}

Charset HtmlConverter::documentCharset() {
    return DocumentCharset(*input_, document_.contentType, contentKind_ == ContentKind::Html);
}

bool HtmlConverter::convertHtml() {
    tokenizer_ = std::make_unique<HtmlTokenizer>(*input_, documentCharset());
    bool started = tokenizer_->start();
    // next() still returns true for the token that reaches the end of the input, so the last one
    // is dispatched too. An empty document fails start() and skips the loop; a cancelled one
    // leaves it early but still returns true.
    while (started && tokenizer_->next() && dispatch(tokenizer_->current(), tokenizer_->text())) {
    }
    // A link left open would take in the next document's record.
    out_.closeLink();
    tokenizer_.reset();
    return started;
}

bool HtmlConverter::dispatch(const HtmlToken& token, std::string_view text) {
    if (token.kind == ElementKind::Text) {
        text_.handle(text, tokenizer_->previous(), blocks_.preformatted());
    } else if (token.kind == ElementKind::Comment) {
        handleComment(text);
    } else {
        switch (token.group) {
            case ElementGroup::Anchor:
                anchors_.handleAnchor(token.endFlag, text);
                break;
            case ElementGroup::Block:
                out_.beginLayout();
                blocks_.handle(token.kind, token.endFlag, text);
                // The tokenizer drops line ends after a block tag at the start of its next call,
                // so the new state must reach it now. With a stale true, the line feed after
                // "</pre>" would be kept as text.
                tokenizer_->setPreformatted(blocks_.preformatted());
                break;
            case ElementGroup::List:
                out_.beginLayout();
                lists_.handle(token.kind, token.endFlag, text, tokenizer_->previous());
                break;
            case ElementGroup::Table:
                out_.beginLayout();
                tables_.handle(token.kind, token.endFlag, text);
                break;
            case ElementGroup::CharacterStyle:
                styles_.handle(token.kind, token.endFlag);
                break;
            case ElementGroup::Image:
                images_.handle(token.endFlag, text);
                break;
            case ElementGroup::Entity:
                WriteCharacterReference(out_, text);
                break;
            case ElementGroup::Form:
                out_.beginLayout();
                break;
            // Tags within SVG or MathML and the text of an SVG also arrive here, with kind None,
            // and write nothing.
            case ElementGroup::None:
                if (token.kind == ElementKind::Base && token.endFlag == TagFlag::Start) {
                    anchors_.handleBase(text);
                } else if (token.kind == ElementKind::Link && token.endFlag == TagFlag::Start) {
                    anchors_.handleLinkElement(text);
                }
                break;
        }
        // Anchor tags are left out because handleAnchor() has already been given the same text.
        if (token.endFlag == TagFlag::Start && token.group != ElementGroup::Anchor) {
            anchors_.handleIdentifier(text);
        }
    }
    return !run_.pumpStatusMessages();
}

// A comment that reached the tokenizer's output ("</!-- ...>") is kept as a
// flat-file comment.
void HtmlConverter::handleComment(std::string_view text) {
    out_.emit(FlatFileCode::CM, 1);
    out_.writeDocumentText(text);
    out_.emit(FlatFileCode::CM, 2);
}

// An image document needs its file, to place it beside the flat file.
bool HtmlConverter::convertImageDocument(std::string_view extension) {
    // A document held in memory never opened file_, so it ends here.
    if (!file_.isOpen()) {
        return false;
    }
    // The size has to be read while the file is open, and the file closed before the handler moves
    // it by its path. input_ still refers to file_, so nothing may read from it afterwards.
    uint64_t size = file_.size();
    file_.close();
    images_.placeImageDocument(document_.path, size, extension, 1);
    return true;
}

}  // namespace gtrx
