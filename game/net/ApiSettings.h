#pragma once
// Settings of the game server client and the connection every request goes out on.
// The program fills ApiSettings from its configuration (the API key is read from
// there, never from program text) and builds an ApiConnection once the World's
// WebClient exists. Operations copy the connection into their routine, so it only
// has to name things that outlive the routine: the WebClient and the stored settings
// belong to the World.

#include <string>

#include "engine/core/Result.h"

namespace sb {
class StoredSettings;
class WebClient;
class World;
}  // namespace sb

namespace game {

struct ApiSettings {
    std::string baseUrl;           // the API endpoint all commands are posted to (".../koruma/API/")
    std::string apiKey;            // sent as "api_key" by the progress-record commands; secret
    std::string appVersion;        // sent as "app_version" with every post
    double timeoutSeconds = 15;    // whole-request limit; a timed-out request ends as a failed one
};

struct ApiConnection {
    sb::WebClient& web;                    // carries the requests; completes them in frame step 4
    ApiSettings settings;
    sb::StoredSettings* stored = nullptr;  // receives the day's-progress copy; required by SaveDailyDataOnline

    // The World's WebClient (asserted to exist) and stored settings (when set up).
    static ApiConnection of(sb::World& world, ApiSettings settings);
};

// Settings as read from a configuration: a base URL that is an http(s) address and
// a time-out that is a positive number of seconds (a zero or negative one would end
// every request at once). The error names the setting and what to put there.
sb::Result<void> checkApiSettings(const ApiSettings& settings);

// The version file on the same server as the API: the API URL's scheme and host
// followed by "/koruma/version.txt".
std::string versionFileUrl(const ApiSettings& settings);

}  // namespace game
