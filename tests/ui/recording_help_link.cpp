/*
 * Implements the help link without a viewer: start-up and topic requests succeed, and topic ids
 * collect in one process-wide list.
 */
#include "tests/ui/recording_help_link.h"

#include "ui/help_link.h"

namespace gtrx {

namespace test {

std::vector<int>& ShownHelpTopics() {
    static std::vector<int> topics;
    return topics;
}

}  // namespace test

bool InitHelpLink() {
    return true;
}

bool ShowHelpTopic(int topicId) {
    test::ShownHelpTopics().push_back(topicId);
    return true;
}

void ShutdownHelpLink() {}

}  // namespace gtrx
