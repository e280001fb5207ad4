// The user's job settings: defaults, limits, and how they are stored.
#pragma once

#include <cstdint>
#include <string>

#include "platform/program_files.h"
#include "platform/settings_store.h"

namespace gtrx {

// The settings key every load and save uses.
inline constexpr char kSettingsKeyName[] = "Software\\Varox\\WWWGatherix";

// Stands for an e-mail address not given yet; compared exactly, case included.
inline constexpr char PlaceholderEmail[] = "your.address@not-given.invalid";

// Limits of the numeric settings.
inline constexpr uint8_t kMaxDepth = 250;
inline constexpr uint32_t kMaxOutputSizeKB = 2000000;
inline constexpr uint32_t kMaxDocsLimit = 65535;
inline constexpr uint32_t kMaxSeconds = 65535;
inline constexpr uint32_t kMaxTransferTimeout = 86400;
// Politeness pauses below this are saved as this.
inline constexpr uint32_t kMinSavedSeconds = 15;
inline constexpr uint32_t kMaxParallel = 32;
inline constexpr uint32_t kMaxConnectionsPerServer = 16;
inline constexpr uint32_t kMaxCacheSizeMB = 1000000;
inline constexpr uint32_t kMaxMaxAge = 100000000;  // seconds, over three years

// One record of the user's choices; every retrieval run reads it. The flags
// are 0 or 1. Text fields are empty when not given.
struct JobSettings {
    uint32_t expansion = 1;           // follow links found in documents
    uint32_t image_links = 1;         // also retrieve link targets that are images
    uint32_t get_inline_images = 1;   // retrieve inline images
    uint32_t origin_host_only = 1;    // follow links only on the start URL's host
    uint32_t attend = 1;              // the run may stop to ask the user
    uint32_t ascii_fallback = 0;      // stand-ins for the characters Windows-1252 lacks
    uint8_t depth = kMaxDepth;        // levels of links to follow, 0 to 250
    uint32_t max_output_size = 1024;  // KB, 1 to 2,000,000
    uint32_t max_docs = 100;          // 1 to 65535
    uint32_t seconds = 15;            // pause between two requests to one server
    uint32_t transfer_timeout = 600;  // seconds one transfer may take at most; 0: no limit
    uint32_t parallel = 4;            // documents fetched at the same time, 1 to kMaxParallel
    // Connections to one server at the same time while its pause is 0, 1 to
    // kMaxConnectionsPerServer; with a pause, always 1.
    uint32_t connections_per_server = 1;
    std::string destination;  // the flat file; never stored
    std::string browser;
    std::string logfile;  // empty: no run log
    std::string deffile;
    std::string http_proxy;  // "host:port"; empty: no proxy
    std::string email;
    std::string ca_file;  // CA certificates (PEM) trusted for https besides the system's
    // The bounds of the links followed beyond their servers: below the
    // directory of each start URL only; URLs matching one of the include
    // patterns (ECMAScript regular expressions, one a line; none: any URL) and
    // none of the exclude patterns.
    uint32_t no_parent = 0;
    std::string include;
    std::string exclude;
    uint32_t sitemap = 0;  // also list the URLs of the origin servers' sitemaps
    std::string cookies;   // a cookies.txt file whose cookies the servers get
    std::string headers;   // "Name: value" lines sent with every HTTP request
    // The fetch cache beside the flat file: kept at all; how many MB it may
    // take (0: twice max_output_size); whether answers to requests that
    // carried a cookie or a header line of the headers setting are kept too.
    uint32_t cache = 1;
    uint32_t cache_size = 0;
    uint32_t cache_private = 0;
    // What this run does with the cache; never stored. update: asks only
    // whether what the cache holds changed, and asks nothing of what it
    // fetched less than max_age seconds ago (0: asks of everything);
    // resume: goes on with the cache's unfinished run of the same gather
    // (else gathers as update says).
    uint32_t update = 0;
    uint32_t max_age = 0;
    uint32_t resume = 0;
};

// The bytes the cache may take under settings.
uint64_t CacheByteLimit(const JobSettings& settings);

// The defaults: the fields' initial values, with logfile DefaultLogFile(),
// deffile ProgramFile("default.def") and email PlaceholderEmail.
JobSettings DefaultJobSettings();

// Not following links implies no image links and the origin host only.
void ApplyExpansionRule(JobSettings& settings);

// Fills settings with the defaults, then with what the key holds, clamped and
// with the expansion rule applied. A missing key, missing values and unreadable
// numbers leave defaults. Returns whether the key could be opened.
bool LoadJobSettings(JobSettings& settings, platform::SettingsStore& store,
                     const std::string& keyName = kSettingsKeyName);

// Writes every stored setting; empty texts remove their values. Raises seconds
// below kMinSavedSeconds to it, in the record too, unless the key cannot be
// opened. Returns true only when the key was opened and every write (and the
// final replacement of the store) succeeded.
bool SaveJobSettings(JobSettings& settings, platform::SettingsStore& store,
                     const std::string& keyName = kSettingsKeyName);

// Completes a destination path as the main window does: ".vff" is added to
// a path without any '.', "vff" to one whose first '.' ends it.
void AddDefaultExtension(std::string& destination);

// $TEMP, else $TMPDIR, else "/tmp" (an empty variable counts as unset), with
// "/" added unless it ends in one, followed by "WWWGTRX.LOG".
std::string DefaultLogFile();

}  // namespace gtrx
