// The online help: F1 and the Help buttons show a topic of the help
// infobase in the help viewer.
#pragma once

namespace gtrx {

// Starts the help link; true on success.
bool InitHelpLink();

// Shows catalogue topic topicId (64 to 71, a query of the viewer) in the help
// infobase ProgramFile("nfo/gtxhelp.nfo"), starting the viewer
// (gtxview beside the program) when none answers. True when the viewer
// accepted every command; help fails silently otherwise.
bool ShowHelpTopic(int topicId);

// Closes each infobase the link opened and ends its conversations.
void ShutdownHelpLink();

}  // namespace gtrx
