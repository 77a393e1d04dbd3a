#pragma once
// Payload of the content-download progress.

#include <string>
#include <tuple>

#include "game/data/JsonFields.h"

namespace game {

struct LoadingDataInfo {
    float percentage = 0;
    std::string accuiredKb;     // downloaded so far, as text
    std::string maxDownloadKb;  // total, as text
    bool isDownload = false;

    static constexpr auto fields() {
        return std::tuple{field("percentage", &LoadingDataInfo::percentage),
                          field("accuiredKb", &LoadingDataInfo::accuiredKb),
                          field("maxDownloadKb", &LoadingDataInfo::maxDownloadKb),
                          field("isDownload", &LoadingDataInfo::isDownload)};
    }
};

}  // namespace game
