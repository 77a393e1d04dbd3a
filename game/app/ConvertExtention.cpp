#include "game/app/ConvertExtention.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace game {

namespace {
// Exact decimal text of a binary value rounded to `decimals` places; glibc's printf
// rounds the exact value, ties to even.
std::string fixed(long double value, int decimals) {
    char buf[128];
    int n = std::snprintf(buf, sizeof buf, "%.*Lf", decimals, value);
    if (n < 0 || n >= static_cast<int>(sizeof buf)) return "0";
    return buf;
}
}  // namespace

std::string formatNumber(long double value, int decimals) {
    std::string text = fixed(value, decimals);
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.erase(0, 1);
    size_t point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string rest = point == std::string::npos ? "" : text.substr(point);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    // "-0.0" is not a number anyone writes.
    bool zero = grouped.find_first_not_of("0,") == std::string::npos && rest.find_first_not_of(".0") == std::string::npos;
    return (negative && !zero ? "-" : "") + grouped + rest;
}

sb::Result<std::string> ConvertExtention::SizeSuffix(std::int64_t value, int decimalPlaces) {
    if (decimalPlaces < 0)
        return sb::Error{"argument out of range: decimalPlaces (" + std::to_string(decimalPlaces) +
                         ") must be 0 or more"};
    if (value < 0) {
        // The magnitude of the smallest value does not fit an int64: it is 2^63 bytes, 8.0 EB.
        if (value == std::numeric_limits<std::int64_t>::min())
            return "-" + formatNumber(8.0L, decimalPlaces) + " EB";
        auto magnitude = SizeSuffix(-value, decimalPlaces);
        if (!magnitude) return magnitude.error();
        return "-" + *magnitude;
    }
    if (value == 0) return formatNumber(0, decimalPlaces) + " bytes";
    int mag = static_cast<int>(std::log(static_cast<double>(value)) / std::log(1024.0));
    // Division by a power of two is exact in long double (64-bit mantissa).
    long double adjusted = std::ldexp(static_cast<long double>(value), -10 * mag);
    if (std::stold(fixed(adjusted, decimalPlaces)) >= 1000.0L) {
        mag += 1;
        adjusted /= 1024.0L;
    }
    return formatNumber(adjusted, decimalPlaces) + " " + std::string(SizeSuffixes[mag]);
}

namespace UIDataInformation {
std::string FileSizeFormatter::FormatSize(std::int64_t bytes) {
    long double number = static_cast<long double>(bytes);
    size_t counter = 0;
    // nearbyint rounds ties to even in the default rounding mode.
    while (counter + 1 < std::size(suffixes) && std::nearbyint(number / 1024.0L) >= 1.0L) {
        number /= 1024.0L;
        ++counter;
    }
    return formatNumber(number, 1) + std::string(suffixes[counter]);
}
}  // namespace UIDataInformation

}  // namespace game
