// The simulated register bus: each access reaches the device mapped at its
// address, at its offset in the window; anything else is a bus error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regaccess.h"
#include "sim/regbus.h"

namespace {

using sim::RegBus;

struct Access {
    bool write;
    uint32_t offset;
    int width;
    uint32_t value;
    bool operator==(const Access& o) const {
        return write == o.write && offset == o.offset && width == o.width && value == o.value;
    }
};

// Answers offset + 1 and records every access.
class Recorder : public sim::RegDevice {
public:
    uint32_t Read(uint32_t offset, int width) override {
        log.push_back({false, offset, width, 0});
        return offset + 1;
    }
    void Write(uint32_t offset, int width, uint32_t value) override { log.push_back({true, offset, width, value}); }
    std::vector<Access> log;
};

// Two windows of the test's own, unmapped again at the end.
class RegBusTest : public ::testing::Test {
protected:
    static constexpr uint32_t kA = 0x40000000u, kB = 0x40010000u;
    void SetUp() override {
        RegBus::Get().Map(kA, 0x100, &a);
        RegBus::Get().Map(kB, 0x10, &b);
    }
    void TearDown() override {
        RegBus::Get().Unmap(&a);
        RegBus::Get().Unmap(&b);
    }
    static std::string Fault(void (*f)()) {
        try {
            f();
        } catch (const sim::SimFault& e) {
            return e.what();
        }
        return "no fault";
    }
    Recorder a, b;
};

TEST_F(RegBusTest, AccessesReachTheDeviceAtTheirOffset) {
    EXPECT_EQ(RegRead16(kA + 0x10), 0x11u);
    RegWrite32(kB + 0xC, 0xCAFEF00Du);
    EXPECT_EQ(RegRead32(kA + 0xFC), 0xFDu);  // the last word of the window
    RegWrite16(kA + 0x2, 0xBEEF);
    EXPECT_EQ((std::vector<Access>{{false, 0x10, 2, 0}, {false, 0xFC, 4, 0}, {true, 0x2, 2, 0xBEEF}}), a.log);
    EXPECT_EQ((std::vector<Access>{{true, 0xC, 4, 0xCAFEF00Du}}), b.log);
}

TEST_F(RegBusTest, UnmappedAndMisalignedAccessesAreBusErrors) {
    struct Case {
        void (*access)();
        std::string text;
    };
    const Case cases[] = {
        {[] { RegRead16(0x40000100u); }, std::string(RegBus::kErrUnmappedRead) + "0x40000100"},
        {[] { RegRead32(0x40010010u); }, std::string(RegBus::kErrUnmappedRead) + "0x40010010"},
        {[] { RegWrite32(0x3FFFFFFCu, 1); }, std::string(RegBus::kErrUnmappedWrite) + "0x3FFFFFFC"},
        // A word that starts in the window and runs past its end.
        {[] { RegRead32(0x4001000Eu); }, std::string(RegBus::kErrUnmappedRead) + "0x4001000E"},
        {[] { RegWrite32(0x400000FEu, 1); }, std::string(RegBus::kErrUnmappedWrite) + "0x400000FE"},
        {[] { RegRead32(0x40000002u); }, std::string(RegBus::kErrMisalignedRead) + "0x40000002"},
        {[] { RegWrite16(0x40010001u, 1); }, std::string(RegBus::kErrMisalignedWrite) + "0x40010001"},
    };
    for (const Case& c : cases) {
        // From either window as the one last used.
        RegRead16(kA);
        EXPECT_EQ(Fault(c.access), c.text);
        RegRead16(kB);
        EXPECT_EQ(Fault(c.access), c.text);
    }
    for (const Access& x : a.log) EXPECT_EQ(x.offset, 0u);
    for (const Access& x : b.log) EXPECT_EQ(x.offset, 0u);
}

TEST_F(RegBusTest, AnUnmappedWindowIsGoneAndAMovedOneAnswersAtItsNewBase) {
    RegRead16(kB);
    RegBus::Get().Unmap(&b);
    EXPECT_EQ(Fault([] { RegRead16(0x40010000u); }), std::string(RegBus::kErrUnmappedRead) + "0x40010000");
    RegRead16(kA);
    RegBus::Get().Map(0x40020000u, 0x10, &a);  // a device mapped again leaves its old window
    EXPECT_EQ(Fault([] { RegRead16(0x40000000u); }), std::string(RegBus::kErrUnmappedRead) + "0x40000000");
    EXPECT_EQ(RegRead16(0x40020004u), 5u);
}

TEST(RegBus, SpecialPurposeRegisters) {
    RegBus::Get().SetSpr(1000, 7);
    RegBus::Get().SetSpr(1000, 9);
    EXPECT_EQ(SprRead(1000), 9u);
    EXPECT_EQ(SprRead(1001), 0u);
}

}  // namespace
