// Robots exclusion: reading a host's "/robots.txt" and checking URLs
// against what it says to the program.
#pragma once

#include <string_view>

#include "engine/host.h"
#include "engine/url_entry.h"
#include "netlib/trovel32.h"

namespace gtrx {

struct RetrievalRun;

// The name the program goes by in robots files and in its User-Agent header.
inline constexpr char kAgentName[] = "Varox_Gatherix";

// Sets host's robotsState and robots group from the text of a robots file
// (robots_rules.h): RobotsNone when no rule applies to the program,
// RobotsDenyAll when its rules disallow every path, else RobotsRules.
void ParseRobotsText(std::string_view text, CHost& host);

// ParseRobotsText on the first kMaxRobotsFileBytes of the file that record
// names, which is then deleted. No file, or one that cannot be read, means
// no restriction (RobotsNone).
void ParseRobots(RetrievalRun& run, FetchRecord& record, CHost& host);

// When host's rules are not known yet, fetches and reads its robots file
// through the run's network, entry being the URL of host that asks. A robots
// file the server does not have (a 4xx answer, say) is no restriction; one
// that cannot be had (a 5xx answer, or no answer) makes the host
// RobotsUnreachable for the run, which is logged once. A robots file that
// the robots file of another server on the same host name redirected to
// (http://h/robots.txt to https://h/robots.txt) is not asked for again: its
// server takes what was read there. False when the host did not answer.
bool LearnRobots(RetrievalRun& run, CHost& host, UrlEntry& entry);

// When another server on the same host name redirected its robots file to
// that of host, entry's server (http://h/robots.txt to
// https://h/robots.txt), and host's rules are not known yet: host takes
// what was read there, and true. Else false, and nothing changes.
bool TakeRedirectedRobots(RetrievalRun& run, CHost& host, const UrlEntry& entry);

// host's robotsState, except that for RobotsRules it is RobotsRules only when
// the rules disallow entry's path (from the first "/" after "://", query
// included) and RobotsNone otherwise. "/robots.txt" itself is always allowed.
RobotsState CheckRobots(const CHost& host, const UrlEntry& entry);

}  // namespace gtrx
