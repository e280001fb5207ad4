// Where the program finds its own files: the binaries beside the running
// executable, and the data files (the help infobase, the placeholder image,
// the default definition file) beside it too in a build tree or a copy, or
// where an install puts them, apart from the binaries.
#pragma once

#include <string>

namespace gtrx {

// The running program's directory with its trailing "/"; empty when unknown.
std::string ProgramDirectory();

// The path of the program's own data file name ("nfo/gtxhelp.nfo"): beside
// the executable when it is there, else in the installed data folder when the
// program runs from an installed tree, else beside the executable all the same.
std::string ProgramFile(const std::string& name);

// ProgramFile for a program whose directory is programDirectory: an absolute
// path without links (as the kernel names the executable), with its trailing
// "/".
std::string ProgramFileIn(const std::string& programDirectory, const std::string& name);

}  // namespace gtrx
