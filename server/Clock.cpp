/*
 * Supplies the server's time as whole Unix seconds, read afresh at each call.
 */
#include "server/ServerConfig.h"

#include <chrono>

namespace server {

Clock systemClock() {
    return [] {
        using namespace std::chrono;
        return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    };
}

}  // namespace server
