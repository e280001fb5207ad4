// Named text values under a settings key, kept in a file: our stand-in for a
// registry key under HKEY_CURRENT_USER.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform {

// A key name of backslash-separated components maps to a file below the
// configuration directory: "Software\Varox\WWWGatherix" is
// <config>/Varox/WWWGatherix.conf (the leading "Software" component is the
// registry's way of saying "per-application", which the directory already is).
//
// The file holds one "name=value" line per value; a backslash, CR, LF or NUL
// in a value is written as \\, \r, \n or \0. Lines that do not have this form
// are ignored, so a damaged store still yields the values it holds intact.
// Writing collects the values in memory and close() replaces the whole file at
// once (temporary file and rename), so a crash never leaves half a store.
class SettingsStore {
  public:
    // Values longer than this are cut when read, as the registry reads did.
    static constexpr size_t kMaxValueLength = 1023;

    // configDirectory empty: $XDG_CONFIG_HOME when set and not empty, else
    // $HOME/.config; no directory at all when neither is known.
    explicit SettingsStore(std::string configDirectory = {});

    // The file that holds keyName; empty when no configuration directory is known.
    std::string pathOf(const std::string& keyName) const;

    // Fails when the key's file does not exist or cannot be read.
    bool openForReading(const std::string& keyName);
    // Creates the key when missing, keeping the values of an existing one.
    // Fails, and changes nothing, when the directory cannot be made or an
    // existing file cannot be read.
    bool openForWriting(const std::string& keyName);

    // The value, cut to kMaxValueLength bytes; nothing when absent or when no
    // key is open.
    std::optional<std::string> read(const std::string& name) const;
    // Fails when the key is not open for writing or the name cannot be stored
    // (empty, or holding "=", CR, LF or NUL).
    bool write(const std::string& name, const std::string& text);
    void remove(const std::string& name);

    // Closes the key. After openForWriting this is when the file is replaced;
    // returns false when that failed (the old file is then left as it was).
    bool close();

  private:
    enum class OpenMode { Closed, Reading, Writing };
    enum class LoadResult { Loaded, Missing, Unreadable };

    // Reads the whole file; Unreadable also when it is too large to be a store.
    static LoadResult readWholeFile(const std::string& path, std::string& bytes);
    // Replaces the values with those of the file at path.
    LoadResult load(const std::string& path);

    std::string configDirectory_;
    OpenMode mode_ = OpenMode::Closed;
    std::string path_;
    std::map<std::string, std::string> values_;
};

}  // namespace platform
