// Reading and rejecting what a person typed into a dialog's edit fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/front_end.h"
#include "engine/message_catalogue.h"
#include "platform/dialog.h"

namespace gtrx {

// Edit fields are read up to this many characters.
inline constexpr size_t kFieldTextLimit = 1023;

// The text of edit id, cut to limit characters.
std::string ReadField(const platform::Dialog& dialog, int id, size_t limit = kFieldTextLimit);

// An unsigned decimal as typed: blanks, digits, blanks. Nothing for any
// other text, the empty one included; values past 32 bits read as
// UINT64_MAX, so every range check refuses them.
std::optional<uint64_t> ParseUnsignedField(std::string_view text);

// Selects the whole of edit id, focuses it and shows catalogue message
// messageId (an error box owned by the dialog): how every bad entry is
// refused.
void RejectField(FrontEnd& frontEnd, platform::Dialog& dialog, int id, int messageId,
                 MessageArgs args = {});

}  // namespace gtrx
