// Which run of its destination's cache a retrieval run is: a new one (a
// fresh gather or an update) or the unfinished one it resumes.
#pragma once

#include <string>
#include <string_view>

#include "engine/job_settings.h"

namespace gtrx {

struct RetrievalRun;

// The text that names what a run gathers: its project file (path and
// contents) or start URL, every setting that shapes its list or its output,
// and whether it updates. A run resumes only a run of the same text.
std::string GatherText(const JobSettings& settings, std::string_view projectFileName,
                       std::string_view startUrlText, bool update);

// Opens run.cache for the destination (none when the cache setting is 0)
// and begins the cache's next run, or with the resume setting goes on with
// its unfinished run of the same gather, as an update when that one was
// one (without one to go on with, says so and begins a new run). A cache
// set aside is reported and replaced by an empty one; one that cannot be
// used is reported and the run goes on without a cache, except that an
// update or a resume does not start while another run holds it: false then,
// after reporting it.
bool OpenRunCache(RetrievalRun& run, std::string_view projectFileName,
                  std::string_view startUrlText);

// Whether the cache of settings.destination holds an unfinished run of this
// gather, which the windows offer to resume. Opening the cache to look may
// set an unusable one aside, as the run would.
bool HoldsUnfinishedRun(const JobSettings& settings, std::string_view projectFileName,
                        std::string_view startUrlText);

}  // namespace gtrx
