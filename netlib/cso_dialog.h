// The CSO query dialog, one of the library's resources, and the query text it
// keeps between lookups.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "platform/window.h"

namespace trovel {

constexpr int kCsoDialogId = 101;
constexpr int kCsoQueryField = 1000;
constexpr size_t kMaxCsoQueryLength = 40;

// Asks for a query in the modal dialog, showing the last one again. True
// when the person pressed OK; CsoQuery() then holds the new query. False when
// they cancelled, or when no one can answer (the headless backend without a
// script for the dialog, as in the batch program).
bool AskCsoQuery();

// The query last taken from the dialog: at most kMaxCsoQueryLength
// characters, none of them a control character. Shared by every session.
std::string CsoQuery();

// The dialog procedure behind the exported GetCSOInput: handles the
// dialog's creation, OK and Cancel; nonzero when it handled the message.
intptr_t CsoDialogProcedure(platform::WindowHandle dialog, uint32_t message, uintptr_t wParam);

}  // namespace trovel
