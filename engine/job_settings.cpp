/*
 * Turns stored text into a JobSettings record and back, and derives the cache limit, the log path
 * and the destination's extension. Loading first resets the whole record to its defaults, then
 * lets small helpers overwrite single fields, so unusable text costs one setting and not the load.
 * Because of that reset, destination, update, max_age and resume must be set after loading. Saving
 * uses the same value names, so a setting added to one side needs its counterpart on the other.
 */
#include "engine/job_settings.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace gtrx {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Leading blanks skipped, then the digits up to the first other character;
// saturates instead of wrapping. Nothing when there are no digits.
std::optional<uint64_t> DigitsAfterBlanks(std::string_view text, bool* negative) {
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
    // A sign is accepted only when the caller can receive it. Without negative, "+5" stops at the
    // sign and counts as having no digits.
    if (negative) {
        *negative = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            *negative = text[at] == '-';
            ++at;
        }
    }
    if (at == text.size() || !IsDigit(text[at])) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        // Once value passes UINT32_MAX further digits are dropped: "99999999999" stays at
        // 9999999999. That cannot overflow 64 bits and is still above any 32-bit limit the callers
        // clamp to.
        value = value > UINT32_MAX ? value : value * 10 + static_cast<uint64_t>(text[at] - '0');
    }
    return value;
}

// An unsigned decimal: no digits read as 0.
uint64_t ReadUnsigned(std::string_view text) {
    return DigitsAfterBlanks(text, nullptr).value_or(0);
}

// For settings where 0 has no meaning: "0", "-5" and text without digits all read as 0 and leave
// the field alone. For parallel, "40" becomes 32.
void LoadLimit(platform::SettingsStore& store, const char* name, uint32_t& field, uint32_t upper) {
    if (auto text = store.read(name)) {
        uint64_t value = ReadUnsigned(*text);
        if (value != 0) {
            field = static_cast<uint32_t>(value > upper ? upper : value);
        }
    }
    if (field > upper) {
        field = upper;
    }
}

// Only the first character is tested: the one that turns the flag to 'to'.
void LoadFlag(platform::SettingsStore& store, const char* name, char tested, uint32_t& field,
              uint32_t to) {
    auto text = store.read(name);
    if (text && !text->empty() && (*text)[0] == tested) {
        field = to;
    }
}

void LoadDepth(platform::SettingsStore& store, uint8_t& depth) {
    auto text = store.read("depth");
    if (!text) {
        return;
    }
    bool negative = false;
    auto value = DigitsAfterBlanks(*text, &negative);
    if (!value) {
        return;  // not a number: keep the default
    }
    // The range is tested before the cast, which would turn 300 into 44. A negative number means
    // the deepest level, so "-1" gives 250, while "0" stays 0.
    depth = negative || *value > kMaxDepth ? kMaxDepth : static_cast<uint8_t>(*value);
}

// A number, 0 included (no limit, or a default); above upper it is upper.
void LoadNumber(platform::SettingsStore& store, const char* name, uint32_t& field, uint32_t upper) {
    auto text = store.read(name);
    bool negative = false;
    // Passing negative lets "+5" read as 5 and makes "-5" recognizable, so that it keeps the
    // default instead of counting as 5.
    auto value = text ? DigitsAfterBlanks(*text, &negative) : std::nullopt;
    if (value && !negative) {
        field = static_cast<uint32_t>(std::min<uint64_t>(*value, upper));
    }
}

// A missing value keeps the default, but a stored empty text replaces it.
void LoadText(platform::SettingsStore& store, const char* name, std::string& field) {
    if (auto text = store.read(name)) {
        field = *text;
    }
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    // getenv returns null for an unset variable, which a std::string must not be built from; unset
    // and empty look the same to the caller.
    return value ? value : "";
}

}  // namespace

JobSettings DefaultJobSettings() {
    JobSettings settings;
    settings.logfile = DefaultLogFile();
    settings.deffile = ProgramFile("default.def");
    settings.email = PlaceholderEmail;
    return settings;
}

// Works one way only: setting expansion back to 1 does not restore the two fields changed here.
void ApplyExpansionRule(JobSettings& settings) {
    if (settings.expansion == 0) {
        settings.image_links = 0;
        settings.origin_host_only = 1;
    }
}

bool LoadJobSettings(JobSettings& settings, platform::SettingsStore& store,
                     const std::string& keyName) {
    // Done before the key is opened, so that a failed open still leaves a complete record of
    // defaults.
    settings = DefaultJobSettings();
    if (!store.openForReading(keyName)) {
        return false;
    }
    LoadLimit(store, "max_output_size", settings.max_output_size, kMaxOutputSizeKB);
    LoadLimit(store, "max_docs", settings.max_docs, kMaxDocsLimit);
    // Only the upper bound applies here: a stored "5" is used as 5, since kMinSavedSeconds is
    // enforced on saving.
    LoadLimit(store, "seconds", settings.seconds, kMaxSeconds);
    LoadNumber(store, "transfer_timeout", settings.transfer_timeout, kMaxTransferTimeout);
    LoadLimit(store, "parallel", settings.parallel, kMaxParallel);
    LoadLimit(store, "connections_per_server", settings.connections_per_server,
              kMaxConnectionsPerServer);
    LoadFlag(store, "expansion", '0', settings.expansion, 0);
    // With expansion off these two values are not even read, because ApplyExpansionRule fixes both
    // fields below.
    if (settings.expansion == 1) {
        LoadFlag(store, "image_links", '0', settings.image_links, 0);
        // Stored with the opposite sense: connect_any "1" means origin_host_only 0.
        LoadFlag(store, "connect_any", '1', settings.origin_host_only, 0);
    }
    ApplyExpansionRule(settings);
    LoadDepth(store, settings.depth);
    // Each flag is tested for the character opposite to its default, so a missing or unexpected
    // text leaves the default.
    LoadFlag(store, "get_inline_images", '0', settings.get_inline_images, 0);
    LoadFlag(store, "attend", '0', settings.attend, 0);
    LoadFlag(store, "ascii_fallback", '1', settings.ascii_fallback, 1);
    LoadText(store, "deffile", settings.deffile);
    LoadText(store, "logfile", settings.logfile);
    LoadText(store, "browser", settings.browser);
    LoadText(store, "email", settings.email);
    LoadText(store, "http_proxy", settings.http_proxy);
    LoadText(store, "ca_file", settings.ca_file);
    LoadFlag(store, "no_parent", '1', settings.no_parent, 1);
    LoadFlag(store, "sitemap", '1', settings.sitemap, 1);
    LoadText(store, "include", settings.include);
    LoadText(store, "exclude", settings.exclude);
    LoadText(store, "cookies", settings.cookies);
    LoadText(store, "headers", settings.headers);
    LoadFlag(store, "cache", '0', settings.cache, 0);
    // LoadNumber rather than LoadLimit, because a stored 0 is a choice of its own: CacheByteLimit
    // then derives the size from max_output_size.
    LoadNumber(store, "cache_size", settings.cache_size, kMaxCacheSizeMB);
    LoadFlag(store, "cache_private", '1', settings.cache_private, 1);
    store.close();
    return true;
}

bool SaveJobSettings(JobSettings& settings, platform::SettingsStore& store,
                     const std::string& keyName) {
    if (!store.openForWriting(keyName)) {
        return false;
    }
    bool ok = true;
    auto writeFlag = [&](const char* name, uint32_t value) {
        // The write stands before "&& ok" so that one failure does not keep the remaining settings
        // from being written.
        ok = store.write(name, value ? "1" : "0") && ok;
    };
    auto writeNumber = [&](const char* name, uint32_t value) {
        ok = store.write(name, std::to_string(value)) && ok;
    };
    writeFlag("expansion", settings.expansion);
    writeFlag("image_links", settings.image_links);
    writeFlag("get_inline_images", settings.get_inline_images);
    writeFlag("connect_any", !settings.origin_host_only);
    writeFlag("attend", settings.attend);
    writeFlag("ascii_fallback", settings.ascii_fallback);
    writeFlag("no_parent", settings.no_parent);
    writeFlag("sitemap", settings.sitemap);
    writeFlag("cache", settings.cache);
    writeFlag("cache_private", settings.cache_private);
    if (settings.seconds < kMinSavedSeconds) {
        settings.seconds = kMinSavedSeconds;
    }
    writeNumber("seconds", settings.seconds);
    writeNumber("transfer_timeout", settings.transfer_timeout);
    writeNumber("max_output_size", settings.max_output_size);
    writeNumber("max_docs", settings.max_docs);
    writeNumber("depth", settings.depth);
    writeNumber("parallel", settings.parallel);
    writeNumber("connections_per_server", settings.connections_per_server);
    writeNumber("cache_size", settings.cache_size);
    // The pointers refer to the caller's record and are used only in the loop below. A new text
    // setting needs a line here and a LoadText under the same name in LoadJobSettings.
    const std::pair<const char*, const std::string*> texts[] = {
        {"logfile", &settings.logfile},       {"deffile", &settings.deffile},
        {"browser", &settings.browser},       {"email", &settings.email},
        {"http_proxy", &settings.http_proxy}, {"ca_file", &settings.ca_file},
        {"include", &settings.include},       {"exclude", &settings.exclude},
        {"cookies", &settings.cookies},       {"headers", &settings.headers},
    };
    for (const auto& [name, text] : texts) {
        if (text->empty()) {
            // Otherwise the text of an earlier save would come back at the next load.
            store.remove(name);
        } else {
            ok = store.write(name, *text) && ok;
        }
    }
    // close comes first so that the store is closed even when a write has failed.
    return store.close() && ok;
}

uint64_t CacheByteLimit(const JobSettings& settings) {
    // Widened to 64 bits before the shift, since large settings exceed 32 bits in bytes. With
    // cache_size 0 and max_output_size 1024 the limit is 1024 * 1024 * 2 = 2097152 bytes.
    return settings.cache_size != 0 ? uint64_t{settings.cache_size} << 20
                                    : uint64_t{settings.max_output_size} * 1024 * 2;
}

void AddDefaultExtension(std::string& destination) {
    // "out" and "out." both become "out.vff"; "out.txt" stays as it is.
    size_t dot = destination.find('.');
    if (dot == std::string::npos) {
        destination += ".vff";
    } else if (dot + 1 == destination.size()) {
        destination += "vff";
    }
}

std::string DefaultLogFile() {
    std::string directory = EnvironmentValue("TEMP");
    if (directory.empty()) {
        directory = EnvironmentValue("TMPDIR");
    }
    if (directory.empty()) {
        // Not the current folder: a run would leave its log wherever it was
        // started. The run log takes care in a folder others can write to.
        directory = "/tmp";
    }
    // back() needs a text that is not empty, which the "/tmp" fallback guarantees.
    if (directory.back() != '/') {
        directory += '/';
    }
    return directory + "WWWGTRX.LOG";
}

}  // namespace gtrx
