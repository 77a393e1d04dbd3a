/*
 * Works out the data, persistent and configuration paths from the environment and the executable's
 * location, then lets a parsed configuration replace the two folders. The defaults() without
 * arguments gathers the inputs of the running process and passes them to the other overload, which
 * holds the rules. applyConfig comes after defaults because absent keys keep the value already
 * there. Only ensurePersistent creates anything on disk.
 */
#include "engine/core/Paths.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace sb {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAppFolder = "sunbun";

// The error_code overload turns a missing or unreadable path into a plain false instead of an
// exception.
bool isDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// An XDG base folder: the variable when it is an absolute path, else HOME/<fallback>.
fs::path xdgBase(const Paths::EnvLookup& env, std::string_view variable, std::string_view homeRelative) {
    fs::path value = env(variable);
    if (!value.empty() && value.is_absolute()) return value;
    return fs::path(env("HOME")) / homeRelative;
}

// Leading slashes go first because operator/ drops the left side when the right is absolute:
// "/data" / "/dat.ys" would give "/dat.ys".
fs::path below(const fs::path& folder, std::string_view relative) {
    while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
    return folder / relative;
}

// A template because json and ordered_json are distinct types that share this interface.
template <class JsonT>
Result<void> applyConfigTo(Paths& paths, const JsonT& config, std::string_view source) {
    if (!config.is_object())
        return makeError("configuration '" + std::string(source) + "' is not a JSON object; write it as {\"dataDir\": \"...\", ...}");
    // Edits go to copies, so a valid "dataDir" followed by a bad "persistentDir" leaves both
    // members as they were.
    fs::path data = paths.dataDir;
    fs::path persistent = paths.persistentDir;
    for (auto [key, target] : {std::pair{"dataDir", &data}, std::pair{"persistentDir", &persistent}}) {
        auto it = config.find(key);
        if (it == config.end()) continue;
        if (!it->is_string() || it->template get<std::string>().empty())
            return makeError("configuration '" + std::string(source) + "': \"" + key +
                             "\" must be a non-empty string naming a folder");
        *target = it->template get<std::string>();
    }
    paths.dataDir = std::move(data);
    paths.persistentDir = std::move(persistent);
    return {};
}

}  // namespace

Paths Paths::defaults(const EnvLookup& env, const fs::path& executable, const fs::path& builtFrom) {
    Paths p;
    p.persistentDir = xdgBase(env, "XDG_DATA_HOME", ".local/share") / kAppFolder;
    p.configFile = xdgBase(env, "XDG_CONFIG_HOME", ".config") / kAppFolder / "config.json";

    const fs::path exeDir = executable.parent_path();
    const fs::path installed = exeDir / ".." / "share" / kAppFolder;
    // Taken as given, without checking that the folder exists.
    if (std::string fromEnv = env("SUNBUN_DATA_DIR"); !fromEnv.empty()) {
        p.dataDir = fromEnv;
    } else if (isDir(installed)) {
        p.dataDir = installed.lexically_normal();
    } else {
        // A provisional choice: the walk below replaces it if it finds a source tree.
        p.dataDir = !builtFrom.empty() && isDir(builtFrom) ? builtFrom : installed.lexically_normal();
        // For /src/build/bin/sunbun this tries /src/build/bin, /src/build, then /src. A relative
        // path ends at the empty parent, an absolute one at the root, which is its own parent.
        for (fs::path dir = exeDir; !dir.empty(); dir = dir.parent_path()) {
            if (isDir(dir / "content") && isFile(dir / "CMakeLists.txt")) {
                p.dataDir = dir / "content";
                break;
            }
            if (dir == dir.parent_path()) break;
        }
    }
    return p;
}

Paths Paths::defaults() {
    EnvLookup env = [](std::string_view name) -> std::string {
        const char* v = std::getenv(std::string(name).c_str());
        // A variable set to nothing counts as unset, so an empty HOME also goes to the user
        // database.
        if (v && *v) return v;
        if (name == "HOME") {
            // No HOME (a service, a bare container): ask the user database.
            if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
        }
        return {};
    };
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
#ifdef SUNBUN_CHECKOUT_DATA_DIR
    // Recorded by the build system for builds; install packages leave it unset.
    const fs::path builtFrom = SUNBUN_CHECKOUT_DATA_DIR;
#else
    const fs::path builtFrom;
#endif
    // If the link can't be read, a made-up file name in the current folder makes that folder the
    // executable's parent.
    return defaults(env, ec ? fs::current_path(ec) / "sunbun" : exe, builtFrom);
}

Result<void> Paths::applyConfig(const nlohmann::ordered_json& config, std::string_view source) {
    return applyConfigTo(*this, config, source);
}

Result<void> Paths::applyConfig(const nlohmann::json& config, std::string_view source) {
    return applyConfigTo(*this, config, source);
}

Result<void> Paths::ensurePersistent() const {
    if (persistentDir.empty())
        return makeError("the persistent data folder is not set; set \"persistentDir\" in the configuration");
    std::error_code ec;
    fs::create_directories(persistentDir, ec);
    // The second test catches a path that raised no error and still isn't a folder.
    if (ec || !isDir(persistentDir))
        return makeError("cannot create the persistent data folder '" + persistentDir.string() + "': " +
                         (ec ? ec.message() : std::string("a file of that name is in the way")) +
                         "; choose a writable folder with \"persistentDir\" in the configuration");
    return {};
}

fs::path Paths::dataFile(std::string_view relative) const { return below(dataDir, relative); }

fs::path Paths::persistentFile(std::string_view relative) const { return below(persistentDir, relative); }

}  // namespace sb
