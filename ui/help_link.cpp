/*
 * Both requests answer false, and ending the link does nothing.
 */
#include "ui/help_link.h"

namespace gtrx {

bool InitHelpLink() {
    return false;
}

bool ShowHelpTopic(int) {
    return false;
}

void ShutdownHelpLink() {}

}  // namespace gtrx
