// Converting documents outside a retrieval run.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "html/conversion_run.h"

namespace gtrx {

// A stand-in for a retrieval run, for converting local files in tests, fuzzing
// and benchmarks. It keeps its own list of documents, numbered from 1 in the
// order they were listed, and resolves links with the run's URL rules. Links
// that are followed join the list without any bound; it never cancels.
class LocalConversionRun : public ConversionRun {
  public:
    // Lists urlText as is (no resolution) and returns its number; a URL
    // already listed keeps its number.
    uint32_t list(std::string_view urlText);
    // The listed URLs; number n is element n - 1.
    const std::vector<std::string>& listed() const { return listed_; }

    Link resolveLink(uint8_t level, std::string_view reference, std::string_view base,
                     bool follow) override;
    std::string absoluteUrl(std::string_view reference, std::string_view base) override;
    bool pumpStatusMessages() override { return false; }

  private:
    std::vector<std::string> listed_;
    std::unordered_map<std::string, uint32_t> numbers_;
};

}  // namespace gtrx
