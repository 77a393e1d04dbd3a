/*
 * Holds each thread's current asset resolver and reads asset keys from JSON, where null gives an
 * empty key but an object with an empty key is an error.
 */
#include "engine/content/AssetRef.h"

namespace sb::detail {

AssetResolver*& currentAssetResolver() {
    thread_local AssetResolver* current = nullptr;
    return current;
}

Result<std::string> readAssetKey(const Json& j) {
    if (j.is_null()) return std::string();
    if (!j.is_object() || j.size() != 1 || !j.contains("asset") || !j["asset"].is_string() ||
        j["asset"].get<std::string>().empty())
        return Error{"expected null or an asset reference {\"asset\": \"Key\"}"};
    return j["asset"].get<std::string>();
}

}  // namespace sb::detail
