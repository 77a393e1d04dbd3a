// Size texts of the loading screen, with a point as decimal separator.
#include <gtest/gtest.h>

#include "game/app/ConvertExtention.h"

namespace {

using game::ConvertExtention;
using game::UIDataInformation::FileSizeFormatter;

// A size moves up a unit before it reaches 1024: 999 stays in bytes, while 1023 is shown as 1023 /
// 1024 = 0.999, rounded to 1.0 KB. The 64-bit limits are included because the lowest value has no
// positive counterpart; 2^63 / 2^60 gives 8 EB.
TEST(SizeSuffix, UnitsOf1024WithRoundingIntoTheNextUnit) {
    struct Case {
        int64_t value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {0, 1, "0.0 bytes"},          {1536, 1, "1.5 KB"},        {1023, 1, "1.0 KB"},
        {999, 1, "999.0 bytes"},      {-2048, 1, "-2.0 KB"},      {1048576, 1, "1.0 MB"},
        {0, 0, "0 bytes"},            {1, 2, "1.00 bytes"},       {1048575, 1, "1.0 MB"},
        {1024 * 1023, 1, "1.0 MB"},   {1024 * 999, 1, "999.0 KB"},
        {1024 + 51, 1, "1.0 KB"},     // 1.0498... rounds down
        {1024 + 52, 1, "1.1 KB"},     // 1.0507... rounds up
        {20 * 1048576, 1, "20.0 MB"}, {INT64_MAX, 1, "8.0 EB"},   {INT64_MIN, 1, "-8.0 EB"},
        {1024 + 512, 0, "2 KB"},      // 1.5 -> halves to even
        {1024 + 2560, 0, "4 KB"},     // 3.5 -> 4
        {1024 * 2 + 512, 0, "2 KB"},  // 2.5 -> 2
    };
    for (const auto& c : cases) {
        auto text = ConvertExtention::SizeSuffix(c.value, c.decimals);
        // Stops before the text is read if a value was refused.
        ASSERT_TRUE(text) << c.value;
        EXPECT_EQ(*text, c.text) << c.value << " with " << c.decimals;
    }
}

// A bad argument comes back as an error, and its message names the parameter.
TEST(SizeSuffix, NegativeDecimalPlacesAreRefusedByName) {
    auto text = ConvertExtention::SizeSuffix(10, -1);
    ASSERT_FALSE(text);
    EXPECT_NE(text.error().message.find("decimalPlaces"), std::string::npos);
}

TEST(FormatSize, NextUnitPastHalfOfIt) {
    struct Case {
        int64_t bytes;
        const char* text;
    };
    // The step comes just past half of the next unit: 512 stays in bytes, 513 / 1024 is shown as
    // 0.5KB. PB is the last unit, so 2^60 bytes stay at 1,024.0PB with a thousands comma.
    const Case cases[] = {{512, "512.0Bytes"}, {513, "0.5KB"},        {1536, "1.5KB"},
                          {0, "0.0Bytes"},     {1048576, "1.0MB"},    {int64_t(1) << 50, "1.0PB"},
                          {int64_t(1) << 60, "1,024.0PB"}};
    for (const auto& c : cases) EXPECT_EQ(FileSizeFormatter::FormatSize(c.bytes), c.text) << c.bytes;
}

}  // namespace
