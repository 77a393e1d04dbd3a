#pragma once
// Byte counts as text for the loading screen: "1.5 KB", "20.0 MB". Units of 1024,
// numbers written with a point as decimal separator and commas between thousands.
// Pure functions; callable from anywhere.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace game {

// The number `value` with `decimals` decimals (halves to the even neighbour) and
// group separators, as "{0:nD}" writes it: 1234.5 with 1 -> "1,234.5".
std::string formatNumber(long double value, int decimals);

class ConvertExtention {
public:
    static constexpr std::string_view SizeSuffixes[9] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};

    // `value` bytes in the largest unit that keeps the number below 1000, with
    // `decimalPlaces` decimals: 1536 -> "1.5 KB", 1023 -> "1.0 KB", -2048 -> "-2.0 KB".
    // Negative decimal places are an argument-out-of-range error naming "decimalPlaces".
    static sb::Result<std::string> SizeSuffix(std::int64_t value, int decimalPlaces = 1);
};

namespace UIDataInformation {
class FileSizeFormatter {
public:
    static constexpr std::string_view suffixes[6] = {"Bytes", "KB", "MB", "GB", "TB", "PB"};

    // The next unit is taken as soon as the number exceeds half of it: 512 ->
    // "512.0Bytes", 513 -> "0.5KB". Past "PB" the number grows in petabytes.
    static std::string FormatSize(std::int64_t bytes);
};
}  // namespace UIDataInformation

}  // namespace game
