/*
 * Checks that version texts pack into integers whose numeric order is the release order.
 */
#include "Services/Utility/VersionUtility.h"

#include <gtest/gtest.h>

TEST(ParseVersionString, PacksDigitsAsBcd)
{
    struct Case
    {
        const char* text;
        uint32_t expected;
    };
    // "4.6.9p3" packs as 04, 6, 9, A for 'p', then 003. A missing letter counts as 8, like 'f',
    // and only three final digits are kept: 4567 becomes 456.
    const Case cases[] = {
        {"4.6.9p3", 0x0469A003u},  {"4.6", 0x04608000u},     {"10.2.1f1", 0x10218001u},
        {"9.1.0f2", 0x09108002u},  {"", 0u},                 {"5.0.0b12", 0x05006012u},
        {"3.5.7a123", 0x03574123u}, {"3.5.7x1", 0x03570001u}, {"2.6.1d4567", 0x02612456u},
        {"4", 0x04008000u},        {"4.", 0x04008000u},      {"4.6.", 0x04608000u},
        {"5.1.2R", 0x05128000u},   {"5.1.2P7", 0x0512A007u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseVersionString(c.text), c.expected) << c.text;
}

TEST(ParseVersionString, LaterVersionsCompareGreater)
{
    EXPECT_LT(ParseVersionString("4.6.9f1"), ParseVersionString("4.6.9p1"));
    EXPECT_LT(ParseVersionString("4.6.9b3"), ParseVersionString("4.6.9f1"));
    // Two digits for the major number put 0x10 above 0x04, where comparing the texts would not.
    EXPECT_LT(ParseVersionString("4.7.0a1"), ParseVersionString("10.0.0a1"));
}
