// The program's binding of the network library: libtrovel32.so opened by
// name and the entry points the program calls looked up in it.
#pragma once

#include <string>
#include <vector>

#include "engine/net_library.h"

namespace gtrx {

// Holds the opened library until destroyed (or unbound), which closes it.
class TrovelBinding {
  public:
    enum class Result { kBound, kLibraryMissing, kEntryPointMissing };

    TrovelBinding() = default;
    ~TrovelBinding();
    TrovelBinding(const TrovelBinding&) = delete;
    TrovelBinding& operator=(const TrovelBinding&) = delete;

    // Where the library is looked for, in order: the running executable's own
    // directory, then the default search path.
    static std::vector<std::string> DefaultCandidates();

    // Opens the first candidate that loads and binds the entry points from
    // it, in the program's order. A library that loads but lacks an entry
    // point ends the search: it is closed again and problem() names the
    // missing entry point. When none loads, problem() tells the loader's
    // last message.
    Result bind(const std::vector<std::string>& candidates = DefaultCandidates());
    void unbind();

    const NetLibraryEntryPoints& entryPoints() const { return entryPoints_; }
    const std::string& problem() const { return problem_; }

  private:
    void* library_ = nullptr;
    NetLibraryEntryPoints entryPoints_;
    std::string problem_;
};

}  // namespace gtrx
