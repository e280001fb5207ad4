// A retrieval run as its converters see it.
#pragma once

#include "html/conversion_run.h"

namespace gtrx {

struct RetrievalRun;

// Resolves links with the run's URL rules and lists them through the run's
// gate (AddUrl) or looks them up (FindUrlNumber); pumps the run's status
// window. The run must outlive the object.
class RunConversion : public ConversionRun {
  public:
    explicit RunConversion(RetrievalRun& run) : run_(run) {}

    Link resolveLink(uint8_t level, std::string_view reference, std::string_view base,
                     bool follow) override;
    bool pumpStatusMessages() override;

  private:
    RetrievalRun& run_;
};

}  // namespace gtrx
