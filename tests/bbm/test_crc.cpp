// The table-driven CRC: the check value of "123456789" for forms of several
// widths, both shift directions, and the table of the reflected CRC-16.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/Crc.h"

namespace {

TEST(Crc, CheckValues) {
    const u8* msg = reinterpret_cast<const u8*>("123456789");
    const struct {
        const char* what;
        Crc::Form form;
        u32 check;
    } cases[] = {
        {"CRC-16 0x8408 reflected, 0xFFFF", {16, 0x8408, true, 0xFFFF, 0}, 0x6F91},
        {"CRC-16 0x1021, 0", {16, 0x1021, false, 0, 0}, 0x31C3},
        {"CRC-8 0x07", {8, 0x07, false, 0, 0}, 0xF4},
        {"CRC-32 reflected", {32, 0xEDB88320u, true, 0xFFFFFFFFu, 0xFFFFFFFFu}, 0xCBF43926u},
        {"CRC-5 0x05, 0x1F, reflected as USB", {5, 0x14, true, 0x1F, 0x1F}, 0x19},
    };
    for (const auto& c : cases) EXPECT_EQ(Crc(c.form).Compute(msg, 9), c.check) << c.what;
    EXPECT_EQ(kCrc16Mcrf4xx.Compute(msg, 9), 0x6F91u);
    EXPECT_EQ(kCrc32IsoHdlc.Compute(msg, 9), 0xCBF43926u);
    // The EFFS list checksum: reflected 0x84088000 from 1, no final XOR.
    EXPECT_EQ(kCrc32Effs.Compute(reinterpret_cast<const u8*>("abc"), 3), 0x03794644u);
    u8 blank[2040];
    std::memset(blank, 0xFF, sizeof blank);
    blank[0] = 0;
    blank[1] = 0;
    EXPECT_EQ(kCrc32Effs.Compute(blank, sizeof blank), 0x81688C7Cu);
}

TEST(Crc, ReflectedCrc16Table) {
    const u32 first[4] = {0x0000, 0x1189, 0x2312, 0x329B};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(kCrc16Mcrf4xx.Entry(i), first[i]) << i;
    // Byte by byte equals all at once.
    u8 data[40];
    for (u32 i = 0; i < 40; ++i) data[i] = (u8)(i * 37);
    u32 c = kCrc16Mcrf4xx.Begin();
    for (u32 i = 0; i < 40; ++i) c = kCrc16Mcrf4xx.Update(c, data + i, 1);
    EXPECT_EQ(kCrc16Mcrf4xx.End(c), kCrc16Mcrf4xx.Compute(data, 40));
}

}  // namespace
