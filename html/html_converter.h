// Converts one retrieved document into flat-file codes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "flatfile/byte_sink.h"
#include "foundation/file.h"
#include "html/anchor_handler.h"
#include "html/block_handler.h"
#include "html/character_set.h"
#include "html/content_kind.h"
#include "html/conversion_input.h"
#include "html/conversion_run.h"
#include "html/document_source.h"
#include "html/document_writer.h"
#include "html/html_token.h"
#include "html/html_tokenizer.h"
#include "html/image_handler.h"
#include "html/list_handler.h"
#include "html/list_item_counter.h"
#include "html/style_handler.h"
#include "html/table_handler.h"
#include "html/text_handler.h"

namespace gtrx {

// The converter of one document: created for it, convert() once, destroyed.
// It decides the document's ContentKind from its content type (or, for a
// type it does not know, from its first bytes) and appends the document to
// the flat file: HTML token by token, each token to the handler of its
// element group, plain text line by line, GIF, TIFF and JPEG documents as
// image objects whose file it moves beside the flat file; other kinds write
// nothing. Text is read in the document's character set and written in the
// flat file's, Windows-1252, with readable stand-ins for the characters that
// has not.
//
// document, options, run and the two sinks must outlive the converter.
// Errors reading the document are raised (Error FileOpen from the
// constructor, FileRead from convert); failed writes are not errors here:
// the conversion goes on and the sinks know what reached them.
class HtmlConverter {
  public:
    // Opens document.path, unless the document is in memory.
    HtmlConverter(const DocumentToConvert& document, const ConversionOptions& options,
                  ConversionRun& run, ByteSink* objectDefinitionFile, ByteSink* flatFile);
    HtmlConverter(const HtmlConverter&) = delete;
    HtmlConverter& operator=(const HtmlConverter&) = delete;
    ~HtmlConverter();

    // Converts the document; true when a conversion ran to its end (also one
    // the user cancelled), false when the kind is not converted or the HTML
    // document is empty.
    bool convert();

    ContentKind contentKind() const { return contentKind_; }
    // Whether convert() put the document's record (its note and jump
    // destination) into the flat file; a document without any text has none.
    bool wroteDocument() const { return out_.documentWritten(); }
    // Bytes of the image files this document placed beside the flat file.
    uint32_t imageBytes() const { return images_.imageBytes(); }

  private:
    bool convertHtml();
    bool convertPlainText();
    void writePlainTextBlock(std::string_view block);
    bool convertImageDocument(std::string_view extension);
    Charset documentCharset();
    // One token to its handler; false when the user cancelled.
    bool dispatch(const HtmlToken& token, std::string_view text);
    void handleComment(std::string_view text);

    const DocumentToConvert& document_;
    ConversionRun& run_;
    File file_;  // the document's file, unless it is in memory
    std::unique_ptr<DocumentSource> input_;
    ContentKind contentKind_;
    DocumentWriter out_;
    ListItemCounter listItems_;
    AnchorHandler anchors_;
    StyleHandler styles_;
    ListHandler lists_;
    BlockHandler blocks_;
    TableHandler tables_;
    TextHandler text_;
    ImageHandler images_;
    std::unique_ptr<HtmlTokenizer> tokenizer_;  // while HTML is converted
};

}  // namespace gtrx
