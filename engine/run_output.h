// The output of a run as its main loop sees it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "netlib/trovel32.h"

namespace gtrx {

// Why a converted document put nothing into the flat file.
enum class EmptyDocument {
    None,              // it wrote its record
    Binary,            // its bytes are no text
    KindNotConverted,  // a kind of document that is not converted (sound, PostScript...)
    NoText,            // HTML without any text, say
};

struct JobSettings;
struct RetrievalRun;

// Where a run's documents go: the destination flat file and what lies beside
// it. A run calls begin once before its first document; after a begin that
// returned true, convertDocument once per retrieved document in list order
// and end exactly once, also when an error ends the run early.
class RunOutput {
  public:
    virtual ~RunOutput() = default;

    // Opens the destination (settings.destination) and what belongs beside it
    // and writes the header. Reports its own failures with ReportErrorKind and
    // the destination path. Returns false, holding nothing open, when the
    // destination could not be opened; the run then writes no document.
    // settings and run outlive the output's use.
    virtual bool begin(const JobSettings& settings, RetrievalRun& run) = 0;

    // Converts the document that fetch describes, at the list level of its
    // entry and with its UrlId. Sets *deleteInputOut (when given) to whether
    // the fetched file may be deleted now, and *outputSizeOut (when given) to
    // the output size in bytes after a converted document. Returns true when
    // the document was converted.
    virtual bool convertDocument(uint8_t level, bool* deleteInputOut, uint32_t* outputSizeOut,
                                 uint32_t urlId, const FetchRecord* fetch) = 0;

    // The first write of the output that failed (FileWrite with the system's
    // reason and the file it concerns), or null while none did. Once one
    // failed nothing more can be stored: convertDocument converts nothing
    // and the run stops. A failure while end closes the output counts too.
    virtual const Error* writeFailure() const = 0;

    // Why the document of the last convertDocument that returned true wrote
    // nothing into the flat file, or EmptyDocument::None when it wrote its
    // record there.
    virtual EmptyDocument emptyDocument() const = 0;

    // Closes everything begin opened. Must not throw.
    virtual void end() = 0;
    // Instead of end: closes everything and drops what this run wrote, so
    // the previous output stays. Must not throw.
    virtual void discard() = 0;

    // The absolute URLs of the inline images that converting the fetched
    // HTML document in file, whose URL is url, will ask for, so that they can
    // be fetched ahead of its conversion; any thread may call it once begin
    // succeeded. None by default, and when no inline images are retrieved.
    using InlineImageScan =
        std::function<std::vector<std::string>(const std::string& file, const std::string& url)>;
    virtual InlineImageScan inlineImageScan() const { return {}; }

    // After end (or a begin that failed): the size in bytes of the output
    // on disk, which is the previous output when this run did not replace it.
    virtual uint32_t sizeOnDisk() const = 0;
};

}  // namespace gtrx
