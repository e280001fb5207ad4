// The link to the program's online help.
#pragma once

namespace gtrx {

// Starts the help link at start-up; false when help is not available.
bool InitHelpLink();
// Shows the help topic whose query is catalogue text topicId; false when it
// could not be shown.
bool ShowHelpTopic(int topicId);
// Ends the help link at exit.
void ShutdownHelpLink();

}  // namespace gtrx
