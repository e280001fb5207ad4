// gtrx32: with arguments, one retrieval run from the command line; without
// them, the windowed program when a display can be opened.
#include "cli/batch_program.h"
#include "platform/fltk/fltk_backend.h"
#include "ui/program.h"

int main(int argc, char** argv) {
    if (argc == 1 && platform::fltk::InstallFltkBackend()) {
        return gtrx::RunWindowedProgram(gtrx::ProgramServices::Defaults());
    }
    return gtrx::RunBatchProgram(argc, argv);
}
