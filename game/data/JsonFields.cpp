#include "game/data/JsonFields.h"

namespace game::json_detail {

// Invalid UTF-8 in a string field is replaced rather than thrown: no exception
// leaves the text writer.
std::string dumpCompact(const ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace game::json_detail
