// A stand-in for the help link that records the topics asked for.
#pragma once

#include <vector>

namespace gtrx::test {

// The topic ids passed to ShowHelpTopic, in order; tests clear it.
std::vector<int>& ShownHelpTopics();

}  // namespace gtrx::test
