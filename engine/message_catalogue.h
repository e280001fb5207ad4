// The program's numbered texts and their printf-style formatting.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace gtrx {

// Catalogue ids. Code refers to every text by one of these.
enum MessageId : uint16_t {
    IdNoMessage = 0,
    IdMaxDepth = 3,
    IdGeneratedProjectFile = 5,
    IdGenerateProjectFileQuestion = 6,
    IdQuestionCaption = 7,
    IdIsDirectory = 8,
    IdMaxSizeRange = 9,
    IdSpecifyDestination = 16,
    IdSpecifyProjectFile = 17,
    IdSpecifyUrl = 18,
    IdOutOfMemory = 19,
    IdLogFileError = 20,
    IdCouldNotOpenFile = 21,
    IdNoWritePermission = 22,
    IdFileLocked = 23,
    IdCannotWriteFile = 24,
    IdGeneralError = 25,
    IdSavingSetupFailed = 26,
    IdInvalidUrl = 27,
    IdNumberRange = 28,
    IdMaxDocsReached = 29,
    IdMaxOutputReached = 30,
    IdConfirmCancel = 31,
    IdBrowseTitle = 32,
    IdRetrievingAndConverting = 33,
    IdRetrievalCompleted = 34,
    IdOpenFilters = 35,
    IdSaveFilters = 36,
    IdConfirmReplace = 37,
    IdConverting = 38,
    IdConnectingTo = 39,
    IdTotalRetrieved = 41,
    IdTotalFailures = 42,
    IdDestinationSize = 43,
    IdInformationCaption = 44,
    IdWaitingSeconds = 45,
    IdWaitingOneSecond = 46,
    IdWarningCaption = 47,
    IdProtocolNotSupported = 48,
    IdIllFormedSection = 49,
    IdSectionProtocolNotSupported = 50,
    IdInvalidUrlWarning = 51,
    IdCouldNotRetrieve = 52,
    IdOutOfBounds = 53,
    IdDuplicateUrl = 54,
    IdConversionFailed = 55,
    IdMaxDocsExceeded = 56,
    IdImageLinksNotRetrieved = 57,
    IdNotConvertible = 58,
    IdWinsockVersion = 59,
    IdWinsockMissing = 60,
    IdConvertedUrl = 62,
    IdBuildingList = 63,
    IdHelpRetrieving = 64,
    IdHelpSettingUp = 65,
    IdHelpDefinitionFile = 66,
    IdHelpProjectFile = 67,
    IdHelpDestination = 68,
    IdHelpBrowser = 69,
    IdHelpLogFile = 70,
    IdHelpEmail = 71,
    IdNetLibraryMissing = 80,
    IdSecondsRange = 83,
    IdUnethicalSeconds = 84,
    IdHostNotResponding = 85,
    IdNoLongerTrying = 86,
    IdEnterEmail = 87,
    IdConfirmSkip = 92,
    IdNoneRetrievedSeeLog = 93,
    IdNoneRetrievedNoLog = 94,
    IdImageUrlError = 97,
    IdMaxDepthExceeded = 98,
    IdSiteDenied = 99,
    IdUrlDenied = 100,
    IdStatisticsHeading = 101,
    IdStarLine = 102,
    IdLogTitle = 103,
    IdRetrying = 104,
    IdProjectLineTooLong = 105,
    IdProjectSectionTooLong = 106,
    IdTransferTimedOut = 107,
    IdTransferTooLarge = 108,
    IdRefusalsSummary = 109,
    IdRetrievalCancelled = 110,
    IdRetrievalStopped = 111,
    IdBinaryNotConverted = 112,
    IdKindNotConverted = 113,
    IdNoTextNotConverted = 114,
    IdTotalNotConverted = 115,
    IdInsecureRedirection = 120,
    IdCaFileUnreadable = 121,
    IdImagesGivenUp = 130,
    IdRetrievalStoppedOutputKept = 131,
    IdRobotsUnreadable = 140,
    IdServerNotVisited = 141,
    IdRedirectionOutOfBounds = 142,
    IdRedirectionDenied = 143,
    IdTooManyRedirections = 144,
    IdBadRedirection = 145,
    IdPatternError = 146,
    IdHeadersNotSent = 147,
    IdHeaderLineError = 148,
    IdSitemapListed = 149,
    IdSitemapNotRetrieved = 150,
    IdParallelRange = 151,
    IdNewUrl = 160,
    IdChangedUrl = 161,
    IdUnchangedUrl = 162,
    IdGoneUrl = 163,
    IdTotalNew = 164,
    IdTotalChanged = 165,
    IdTotalUnchanged = 166,
    IdTotalGone = 167,
    IdCacheSetAside = 168,
    IdCacheNotUsed = 169,
    IdCacheGivenUp = 170,
    IdNothingToResumeGathering = 171,
    IdNothingToResumeUpdating = 172,
    IdCacheInUse = 173,
    IdResumeQuestion = 174,
    IdResuming = 175,
};

// The text of id, or null when the catalogue has none.
const char* CatalogueText(int id);

// One argument of a formatted text: a text or a number. A text is written
// with its control bytes escaped (EscapeControlBytes): arguments come from
// outside (URLs, paths, servers' replies), and a formatted text is one entry
// of a log or one line of a terminal. Views must outlive the formatting
// call, which temporaries of the call's full expression do.
class MessageArg {
  public:
    MessageArg(std::string_view text) : text_(text), isText_(true) {}
    MessageArg(const char* text) : text_(text ? text : ""), isText_(true) {}
    MessageArg(const std::string& text) : text_(text), isText_(true) {}
    template <std::integral Number>
    MessageArg(Number number) : number_(static_cast<long long>(number)) {}

    // The text, or the number in decimal.
    std::string toString() const;

  private:
    std::string_view text_;
    long long number_ = 0;
    bool isText_ = false;
};

using MessageArgs = std::initializer_list<MessageArg>;

// Formats printf-style: each %s, %d, %u, %ld or %lu takes the next argument
// (whatever it holds, so a mismatch cannot go wrong; a missing one gives an
// empty text), "%%" gives "%". The result is cut to at most limit bytes.
std::string FormatText(std::string_view format, MessageArgs args, size_t limit);

// The catalogue text of id formatted with args; empty when there is none.
std::string FormatMessage(int id, MessageArgs args, size_t limit);

}  // namespace gtrx
