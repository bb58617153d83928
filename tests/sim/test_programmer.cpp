// The simulated programmer's power and pins: chips answer only while supply 1
// is on, and the host records the power and pin calls of the algorithm.
#include <gtest/gtest.h>

#include "regaccess.h"
#include "sim/programmer.h"

namespace {

// Reads the first ID byte of every socket through the gang port; the mask of
// sockets whose byte is not the maker ID 0xEC.
u16 MakerMismatch(sim::Programmer& prog) {
    const RegAddr reg4 = sim::Fpga::RegAddrOf(4);
    const RegAddr gang = sim::Fpga::PortAddr(1);
    const u32 cle = 1u << (0xBD - 0xA0), ale = 1u << (0xBC - 0xA0);
    prog.host().PinLevelSet(8, 0, 0, 0);  // CE low
    RegWrite32(reg4, cle);
    RegWrite16(gang, 0x90);
    RegWrite32(reg4, ale);
    RegWrite16(gang, 0x00);
    RegWrite32(reg4, 0);
    RegWrite16(sim::Fpga::PortAddr(2), 0xEC);
    RegWrite16(sim::Fpga::PortAddr(3), 0xFF00);
    const u16 m = RegRead16(gang);
    prog.host().PinLevelSet(8, 1, 0, 0);
    return m;
}

TEST(SimProgrammer, ChipsAnswerOnlyWhileSupplyOneIsOn) {
    sim::Programmer prog;
    EXPECT_FALSE(prog.chip(0)->Powered());
    EXPECT_EQ(MakerMismatch(prog), 0xF);
    prog.host().Supply2Set(800, 0);  // not the chips' supply
    EXPECT_EQ(MakerMismatch(prog), 0xF);
    prog.host().Supply1Set(330, 1);
    EXPECT_TRUE(prog.chip(3)->Powered());
    EXPECT_EQ(MakerMismatch(prog), 0x0);
    prog.host().Supply1Set(0, 1);
    EXPECT_EQ(MakerMismatch(prog), 0xF);
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(prog.chip(d)->ProtocolErrors(), 0u);
}

TEST(SimProgrammer, HostRecordsPowerAndPinCalls) {
    sim::Programmer prog;
    prog.host().Supply1Set(330, 0);
    prog.host().PinLevelSet(0x0C, 1, 0, 0);
    prog.host().PowerStateSet(1);
    prog.host().BBScanStateSet(0);
    std::vector<std::string> want = {"Supply1Set(330,0)", "PinLevelSet(0xC,1,0,0)", "PowerStateSet(1)",
                                     "BBScanStateSet(0)"};
    EXPECT_EQ(prog.host().CallLog(), want);
    EXPECT_EQ(prog.host().PowerState(), 1u);
    EXPECT_EQ(prog.host().ScanState(), 0u);
}

}  // namespace
