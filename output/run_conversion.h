// A retrieval run as its converters see it.
#pragma once

#include <chrono>
#include <functional>

#include "html/conversion_run.h"

namespace gtrx {

struct RetrievalRun;
struct UrlEntry;

// Resolves links with the run's URL rules and lists them through the run's
// gate (AddUrl) or looks them up (FindUrlNumber); retrieves inline images
// through the run into the image files the output makes; pumps the run's
// status window. A document retrieved over
// the network may not lead to local files: its file links and images are
// refused as out of bounds, so that no web page can copy the user's files
// into the output. The status window's messages are pumped at most every
// kPumpInterval, however many tokens a document has, so that Cancel still
// acts within a tenth of a second. Once the output could not be written (outputFailed()
// is true), the conversion in progress stops as after a Cancel and no more
// images are fetched: nothing more can be stored. The run must outlive the
// object.
class RunConversion : public ConversionRun {
  public:
    using CreateImage = std::function<std::unique_ptr<NewImageFile>()>;

    RunConversion(RetrievalRun& run, std::function<bool()> outputFailed, CreateImage createImage)
        : run_(run), outputFailed_(std::move(outputFailed)), createImage_(std::move(createImage)) {}

    Link resolveLink(uint8_t level, std::string_view reference, std::string_view base,
                     bool follow) override;
    std::string absoluteUrl(std::string_view reference, std::string_view base) override;
    bool pumpStatusMessages() override;
    std::optional<CopiedFile> retrieveInlineImage(uint8_t level, std::string_view reference,
                                                  std::string_view base) override;
    // The output's image file; directory is the output's anyway.
    std::unique_ptr<NewImageFile> createImageFile(const std::string& directory) override;
    void reportImageError(std::string_view url) override;

    static constexpr std::chrono::milliseconds kPumpInterval{5};
    // A token takes well under a microsecond: 16 of them are no delay.
    static constexpr uint32_t kCallsPerClockRead = 16;

  private:
    // Whether the document at base may refer to target; logs the refusal
    // (id 53) when log is set.
    bool mayReach(std::string_view base, const UrlEntry& target, bool log);

    RetrievalRun& run_;
    std::function<bool()> outputFailed_;
    CreateImage createImage_;
    std::chrono::steady_clock::time_point lastPump_{};
    uint32_t calls_ = 0;
};

}  // namespace gtrx
