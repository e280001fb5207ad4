// A text that sorts in a CSDList.
#pragma once

#include <string>
#include <string_view>

#include "foundation/sorted_list.h"

namespace gtrx {

// Byte-by-byte comparison with each byte taken as a signed value, case
// included; a text sorts before every longer text that it begins.
int CompareSignedBytes(std::string_view a, std::string_view b);

class CSListString : public CSDListItem {
  public:
    explicit CSListString(std::string text) : text_(std::move(text)) {}

    const std::string& text() const { return text_; }

    // Compares the texts with CompareSignedBytes; other must be a CSListString.
    int compare(const CSDListItem& other) const override;

  private:
    std::string text_;
};

}  // namespace gtrx
