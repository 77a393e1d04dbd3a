#pragma once
// Where the game finds its files: the read-only data folder (language files and
// other shipped data) and the writable persistent folder (stored settings, the save,
// the content cache), plus the configuration file. Built once by the program's
// main() from defaults, then the configuration file, then flags; handed to whoever
// needs a folder. Defaults follow the XDG base directories.

#include "engine/core/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sb {

struct Paths {
    std::filesystem::path dataDir;        // read-only game data
    std::filesystem::path persistentDir;  // writable: settings, save, content cache
    std::filesystem::path configFile;     // the configuration file read at start

    // Reads an environment variable; empty when it is unset.
    using EnvLookup = std::function<std::string(std::string_view name)>;

    // Defaults for this process: its environment and its executable (/proc/self/exe).
    //   persistentDir: $XDG_DATA_HOME/sunbun, else $HOME/.local/share/sunbun
    //   configFile:    $XDG_CONFIG_HOME/sunbun/config.json, else $HOME/.config/sunbun/config.json
    //   dataDir:       $SUNBUN_DATA_DIR; else <exe folder>/../share/sunbun when it exists
    //                  (installed layout); else the "content" folder of the source tree
    //                  the executable sits in (the nearest folder above the executable
    //                  that holds both CMakeLists.txt and content/); else `builtFrom`
    //                  when it exists (the data of the checkout a build folder outside
    //                  it was configured from); else <exe folder>/../share/sunbun.
    // XDG variables that are empty or relative are ignored, as the XDG rules ask.
    static Paths defaults();
    // The same rules with the environment, the executable and the checkout's data
    // folder given (tests, tools). defaults() passes the folder the build recorded.
    static Paths defaults(const EnvLookup& env, const std::filesystem::path& executable,
                          const std::filesystem::path& builtFrom = {});

    // Applies "dataDir" and "persistentDir" from a parsed configuration object; keys
    // that are absent keep their value. A key that is not a non-empty string is an
    // error naming `source` (the configuration file) and the key; nothing changes then.
    Result<void> applyConfig(const nlohmann::ordered_json& config, std::string_view source);
    Result<void> applyConfig(const nlohmann::json& config, std::string_view source);

    // Creates the persistent folder (and its parents) when it does not exist.
    Result<void> ensurePersistent() const;

    // A file inside a folder. `relative` may start with "/" (as in "/dat.ys"): it
    // is still taken below the folder, never as an absolute path.
    std::filesystem::path dataFile(std::string_view relative) const;
    std::filesystem::path persistentFile(std::string_view relative) const;
};

}  // namespace sb
