// gtrx32: with arguments, one retrieval run from the command line; without
// them, the windowed program when a display can be opened.
#include <cstdio>
#include <string>

#include "cli/batch_program.h"
#include "platform/fltk_module.h"
#include "platform/program_files.h"
#include "ui/program.h"

int main(int argc, char** argv) {
    if (argc == 1) {
        std::string problem;
        if (platform::LoadFltkBackend(gtrx::ProgramDirectory(), &problem)) {
            return gtrx::RunWindowedProgram(gtrx::ProgramServices::Defaults());
        }
        if (!problem.empty()) {
            std::fprintf(stderr, "gtrx32: no windows: %s\n", problem.c_str());
        }
    }
    return gtrx::RunBatchProgram(argc, argv);
}
