// Fetching a run's list ahead of its walk: starting and ending the run's
// FetchScheduler and offering it the places after the walk's.
#pragma once

#include <cstdint>

namespace gtrx {

struct RetrievalRun;

// How many list places after the walk's are offered: enough to keep several
// servers busy, few enough that the offers' memory stays small.
inline constexpr uint32_t kLookahead = 1024;
// How many fetched documents may wait for the walk, per transfer at once.
inline constexpr uint32_t kHeldPerTransfer = 16;

// Starts run.ahead when the run fetches more than one document at a time
// (its parallel setting) and its network offers channels: parallel - 1 of
// them, the walk making the remaining one of its requests itself.
void StartFetchingAhead(RetrievalRun& run);

// Tells run.ahead that the walk has come to list place, and offers it and
// the places after it (LookAhead).
void WalkTo(RetrievalRun& run, uint32_t place);

// Offers run.ahead the places of the list from the walk's up to kLookahead
// after it that it has not been offered yet: the http and https documents of
// hosts not given up whose robots file allows them or is not read yet (it
// is then read first); and the inline images of the documents it fetched
// that their conversion will retrieve. Shows the transfers in progress on
// the status window. Nothing without run.ahead.
void LookAhead(RetrievalRun& run);

// Ends run.ahead, which aborts what it still fetches.
void StopFetchingAhead(RetrievalRun& run);

}  // namespace gtrx
