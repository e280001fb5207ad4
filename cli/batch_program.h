// gtrx32 with arguments: one retrieval run without windows.
#pragma once

namespace gtrx {

// Parses the command line (argv[0] is the program), runs what it asks for
// and returns the exit status; without arguments, a usage error.
int RunBatchProgram(int argc, const char* const* argv);

}  // namespace gtrx
