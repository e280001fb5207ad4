/*
 * Reads edit fields as text or as a number, and turns a bad entry back to the person with a
 * message.
 */
#include "ui/dialog_fields.h"

#include "engine/run_messages.h"

namespace gtrx {

std::string ReadField(const platform::Dialog& dialog, int id, size_t limit) {
    std::string text = dialog.text(id);
    if (text.size() > limit) {
        text.resize(limit);
    }
    return text;
}

std::optional<uint64_t> ParseUnsignedField(std::string_view text) {
    size_t at = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (char c : text.substr(at, end + 1 - at)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Multiplying only while the value fits 32 bits keeps the result within 64. For
        // 99999999999, ten digits already exceed UINT32_MAX, so the eleventh sets UINT64_MAX,
        // where further digits leave it.
        value = value > UINT32_MAX ? UINT64_MAX : value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

void RejectField(FrontEnd& frontEnd, platform::Dialog& dialog, int id, int messageId,
                 MessageArgs args) {
    dialog.selectAll(id);
    dialog.focus(id);
    ShowMessage(frontEnd, dialog.handle(), false, messageId, args);
}

}  // namespace gtrx
