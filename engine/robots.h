// Robots exclusion: reading a host's "/robots.txt" and checking URLs
// against what it disallows for the program.
#pragma once

#include <string_view>

#include "engine/host.h"
#include "engine/url_entry.h"
#include "netlib/trovel32.h"

namespace gtrx {

struct RetrievalRun;

// The name the program goes by in robots files and in its User-Agent header.
inline constexpr char kAgentName[] = "Varox_Gatherix";

// Sets host's robotsState and adds to its disallowRules from the text of a
// robots file. Only records for "*" or the agent name (ignoring case) apply;
// the state is whatever the last applying Disallow line made it. An empty
// Disallow lifts every rule; "/" alone denies the whole host. A record of the
// program's own that lifts or denies everything ends the reading.
void ParseRobotsText(std::string_view text, CHost& host);

// ParseRobotsText on the file that record names, which is then deleted. No
// file, or one that cannot be read, means no restriction (RobotsNone).
void ParseRobots(RetrievalRun& run, FetchRecord& record, CHost& host);

// When host's rules are not known yet, fetches and reads its robots file
// through the run's network, entry being the URL of host that asks. False
// when the host did not answer (its rules then stay unknown).
bool LearnRobots(RetrievalRun& run, CHost& host, UrlEntry& entry);

// RobotsUnknown, RobotsNone or RobotsDenyAll as host's state says; for
// RobotsRules, RobotsRules when a rule is a prefix of entry's path (from the
// first "/" after "://", query included, case counting), else RobotsNone.
RobotsState CheckRobots(const CHost& host, const UrlEntry& entry);

}  // namespace gtrx
