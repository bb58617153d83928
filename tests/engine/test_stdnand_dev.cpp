// The NAND algorithm's addressing and device control against the chip
// models: every command, address cycle and reset must be a sequence the chip
// accepts (no protocol errors) and leave the chip in the state it should.
#include <cstring>

#include "engine/device_def.h"
#include "engine/devopts.h"
#include "regaccess.h"
#include "stdnand_fixture.h"

using namespace StdNandText;
using A = StdNandTestAccess;

namespace {

// Drives addressing, commands and socket switching against four simulated chips behind a simulated
// FPGA, and judges them by page contents, operation counters and protocol errors on the chips'
// side. Most tests call Ready() and then work the chip enable, commands and waits inside Run(),
// which hands a raised error back as a result. Which sockets take part is held in the FPGA's
// active mask and the algorithm's own disabled mask, so tests compare both after a switch. DUTs
// count from 0 and sockets run the other way: DUT 0 is socket 4, DUT 3 is socket 1. Derived
// fixtures add other address styles or a second die.
class StdNandDev : public StdNandTest {
protected:
    // Initialised, with the chips powered (supply 1 on) but no power-up.
    void Ready() {
        Start();
        auto r = Init();
        ASSERT_TRUE(r.ok()) << r.error.message;
        Run("power", [&] {
            host().Supply1Set(330, 1);
            return 0;
        });
    }
    // A page of main + spare bytes whose bytes follow from a seed.
    static std::vector<u8> Pattern(u8 seed, size_t n = 2112) {
        std::vector<u8> p(n);
        // Byte i is seed + 7 * i cut to eight bits: seed 0x10 starts 0x10, 0x17, 0x1E. The values
        // repeat only after 256 bytes, so data shifted by less than that does not match.
        for (size_t i = 0; i < n; ++i) p[i] = (u8)(seed + i * 7);
        return p;
    }
    std::vector<u8> PageOf(unsigned dut, u32 block, u32 page) {
        // Reads the model's cells directly and not through the algorithm, so a read error cannot
        // cover up a programming error.
        std::vector<u8> p(chip(dut).Description().PageBytes());
        chip(dut).ReadPageRaw(block, page, p.data());
        return p;
    }
    bool CallLogHas(const std::string& s) {
        const auto& c = host().CallLog();
        return std::find(c.begin(), c.end(), s) != c.end();
    }
};

TEST_F(StdNandDev, ResetReachesEveryActiveChip) {
    cfg.enabled = {true, true, true, false};  // socket 1 (DUT 3) not in the job
    Ready();
    // No CeLow() or CeHigh() around this call: ResetDevice() handles chip enable itself, and the
    // pin is expected high afterwards.
    auto r = Run("ResetDevice", [&] { return nand->ResetDevice(); });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(ProtocolErrors(), 0u) << LastProtocolErrors();
    for (unsigned d = 0; d < 3; ++d) {
        EXPECT_EQ(chip(d).Counters(0).reads, 1u) << d;  // the read of block 0, page 0
        EXPECT_TRUE(chip(d).Ready());
    }
    EXPECT_EQ(chip(3).Counters(0).reads, 0u);
    EXPECT_EQ(fpga().CePinLevel(), 1u);  // deselected at the end
    EXPECT_TRUE(host().FailReports().empty());
}

TEST_F(StdNandDev, ReadSetupGivesEverySocketItsOwnBlock) {
    Ready();
    for (unsigned d = 0; d < 4; ++d) {
        auto page = Pattern((u8)(0x10 + d));
        // The first byte names the DUT, and the page lies in block 5 + d. A socket sent to another
        // one's block would not return its own 0xA0 + d.
        page[0] = (u8)(0xA0 + d);
        chip(d).LoadPageRaw(5 + d, 3, page.data());
    }
    u32 dieblocks[4] = {5, 6, 7, 8};
    u16 first[4] = {};
    auto r = Run("read", [&] {
        nand->CeLow();
        int s = nand->ReadPageSetup(5, dieblocks, 3);
        RegWrite16(sim::Fpga::PortAddr(3), 0xFF00);
        // The returned value is dropped. The read clocks a word out of the chips, and ReadBack(d)
        // then gives it for each DUT, which a single return value could not do.
        RegRead16(sim::Fpga::PortAddr(1));
        for (unsigned d = 0; d < 4; ++d) first[d] = fpga().ReadBack(d);
        nand->CeHigh();
        return s;
    });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(ProtocolErrors(), 0u) << LastProtocolErrors();
    for (unsigned d = 0; d < 4; ++d) {
        EXPECT_EQ(first[d] & 0xFF, 0xA0 + d) << d;
        EXPECT_EQ(chip(d).Counters(5 + d).reads, 1u) << d;
    }
}

// An address style with a geometry that fits it. 1024 blocks of 64 pages are 65,536 rows, just
// what two row bytes can address; 8192 blocks have 524,288 rows and need a third byte.
struct EraseCase {
    u32 style;
    unsigned column_cycles;
    unsigned row_cycles;
    u32 blocks;
};

class StdNandErase : public StdNandDev, public ::testing::WithParamInterface<EraseCase> {};

// An erase address is row-only: style 3 sends three row bytes after 0x60,
// style 1 three as well, style 0 two.
TEST_P(StdNandErase, RowOnlyAddressErasesTheBlock) {
    // Static because cfg keeps a pointer to it that is still in use after the test body has ended.
    // It is filled anew for each case, so no geometry carries over from the previous one.
    static sim::ChipDescription desc;
    desc = sim::K9K8G08U0A();
    desc.column_cycles = GetParam().column_cycles;
    desc.row_cycles = GetParam().row_cycles;
    desc.blocks = GetParam().blocks;
    // One column cycle goes with small pages of 512 + 16 = 528 bytes, and the mark column must lie
    // inside them.
    if (desc.column_cycles == 1) {
        desc.main_bytes = 512;
        desc.spare_bytes = 16;
        desc.bad_mark_column = 517;
    }
    cfg.chip = &desc;
    Ready();
    // Set on the object after Initialize, so that the style fits the chip described above and not
    // the module's device record.
    A::AleStyle(*nand) = GetParam().style;
    // Exists in the smallest case of 1024 blocks too. Its first row is 700 * 64 = 0xAF00, so a
    // wrong upper row byte would erase another block.
    const u32 block = 700;
    auto page = Pattern(0x5A, desc.PageBytes());
    // A fresh block already counts as erased, so without this data the check would pass even if no
    // erase took place.
    for (unsigned d = 0; d < 4; ++d) chip(d).LoadPageRaw(block, 2, page.data());
    auto r = Run("erase", [&] {
        nand->CeLow();
        u32 db[4] = {block, block, block, block};
        int s = nand->BlkAddSet(StdNand::CMD_ERASE, false, block, db, 0, 5000, true);
        nand->CmdWrite(StdNand::CMD_ERASE_CONFIRM);
        // Results are joined with |=, so a stop in either step is kept. The address for a failure
        // report is the block shifted by 12, here 0x2BC000, as DeviceAddrCompute() forms it.
        s |= nand->BusyWait(5000, AlgorithmTypes::ERASE, (int)(block << 12), true);
        nand->CeHigh();
        return s;
    });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(ProtocolErrors(), 0u) << LastProtocolErrors();
    for (unsigned d = 0; d < 4; ++d) {
        EXPECT_TRUE(chip(d).BlockErased(block)) << d;
        EXPECT_EQ(chip(d).Counters(block).erases, 1u) << d;
    }
    EXPECT_TRUE(host().FailReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Styles, StdNandErase,
                         ::testing::Values(EraseCase{3, 2, 3, 8192}, EraseCase{1, 1, 3, 8192},
                                           EraseCase{0, 1, 2, 1024}));

TEST_F(StdNandDev, BusyWaitOnAChipThatNeverGetsReady) {
    Ready();
    // Only DUT 1 hangs, so the report further down must carry the mask 1 << 1 = 0x2 and not name
    // the other three.
    chip(1).InjectStuckBusy(false);
    auto r = Run("busy", [&] {
        nand->CeLow();
        nand->CmdWrite(StdNand::CMD_RESET);  // goes busy for ever
        // With false as the last argument the timeout stays quiet: the result is 0 and nothing is
        // reported, although DUT 1 is still busy.
        int quiet = nand->BusyWait(5, AlgorithmTypes::PROGRAM, 0x1234, false);
        nand->CeHigh();
        return quiet;
    });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(host().FailReports().empty());

    host().Config().fail_report_answer = false;
    r = Run("busy", [&] {
        nand->CeLow();
        // No new reset is needed, as DUT 1 is still busy from the first one. This time the failure
        // is reported, and the host's answer decides the result.
        int s = nand->BusyWait(5, AlgorithmTypes::PROGRAM, 0x1234, true);
        nand->CeHigh();
        return s;
    });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 1);  // the host stops
    ASSERT_EQ(host().FailReports().size(), 1u);
    const auto& f = host().FailReports()[0];
    EXPECT_EQ(f.op, (u32)AlgorithmTypes::PROGRAM);
    EXPECT_EQ(f.dut_mask, 0x2);
    EXPECT_EQ(f.address, 0x1234u);
    AlgorithmTypes::DEV_OP_E op;
    u64 address = 0;
    // The failure is kept per DUT as well: index 1 holds the operation and address, while index 0,
    // whose chip became ready, holds NO_FAIL.
    theLM_Phapi.SocketFailStatusGet(1, &op, &address);
    EXPECT_EQ(op, AlgorithmTypes::PROGRAM);
    EXPECT_EQ(address, 0x1234u);
    theLM_Phapi.SocketFailStatusGet(0, &op, &address);
    EXPECT_EQ(op, AlgorithmTypes::NO_FAIL);
}

TEST_F(StdNandDev, BusyWaitWithoutPassesReadsNoStatus) {
    Ready();
    const u64 reads = fpga().GangReads();
    const u64 writes = fpga().GangWrites();
    // Zero passes still send the status command and load the compare registers, but no read
    // follows, so a result of 0 says nothing about the chips being ready.
    auto r = Run("busy", [&] { return nand->BusyWait(0, AlgorithmTypes::READ, 0, true); });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(fpga().GangReads(), reads);
    EXPECT_EQ(fpga().GangWrites(), writes + 1);  // the status command
    EXPECT_EQ(fpga().CompareValue(), 0x40);
    // Ready is status bit 6, value 0x40. The mask has a one for each bit to be ignored: 0xFFFF
    // without 0x40 is 0xFFBF.
    EXPECT_EQ(fpga().CompareMask(), 0xFFBF);
}

TEST_F(StdNandDev, SocketStatesFollowTheWantedMask) {
    Ready();
    host().ClearCallLog();
    bool any = true;
    ASSERT_TRUE(Run("none", [&] {
                    any = nand->SetDutsState(0);
                    return 0;
                }).ok());
    EXPECT_FALSE(any);
    EXPECT_EQ(fpga().ActiveMask(), 0);
    EXPECT_EQ(A::DisabledDutMask(*nand), 0xFu);
    // The calls go from DUT 0 to DUT 3, which is socket 4 down to 1. The first number is the new
    // state: 4 for switched off, and 1 for switched on in the next list.
    std::vector<std::string> want = {"SocketStateSet(4,4)", "SocketStateSet(4,3)", "SocketStateSet(4,2)",
                                     "SocketStateSet(4,1)"};
    EXPECT_EQ(host().CallLog(), want);
    host().ClearCallLog();
    ASSERT_TRUE(Run("some", [&] {
                    // 0x5 asks for DUTs 0 and 2. DUTs 1 and 3 are off already, so the host hears
                    // of the two changes alone, for sockets 4 and 2.
                    any = nand->SetDutsState(0x5);
                    return 0;
                }).ok());
    EXPECT_TRUE(any);
    EXPECT_EQ(fpga().ActiveMask(), 0x5);
    EXPECT_EQ(A::DisabledDutMask(*nand), 0xAu);
    want = {"SocketStateSet(1,4)", "SocketStateSet(1,2)"};
    EXPECT_EQ(host().CallLog(), want);
    // Bits above the four DUTs are dropped, so 0xFF has the effect of 0xF.
    ASSERT_TRUE(Run("all", [&] { return nand->SetDutsState(0xFF) ? 1 : 0; }).ok());
    EXPECT_EQ(fpga().ActiveMask(), 0xF);
    EXPECT_EQ(A::DisabledDutMask(*nand), 0u);
}

TEST_F(StdNandDev, SocketsTheJobLeftOutStayOut) {
    cfg.enabled = {true, false, true, true};
    Ready();
    ASSERT_TRUE(Run("all", [&] { return nand->SetDutsState(0xF) ? 1 : 0; }).ok());
    EXPECT_EQ(fpga().ActiveMask(), 0xD);  // DUT 1 was not disabled by the algorithm
}

TEST_F(StdNandDev, MisCompareReportsAndAnswers) {
    Ready();
    // Without a failing DUT nothing is reported. The same call returns 1 at the end of the test,
    // when DUTs 1 to 3 are switched off and the host answers true.
    EXPECT_EQ(Run("none", [&] { return nand->MisCompare(AlgorithmTypes::VERIFY, 0, 0, 0); }).result, 0);
    EXPECT_TRUE(host().FailReports().empty());
    host().Config().fail_report_answer = false;
    // Here 0 means stop and 1 means go on, the reverse of BusyWait(), where 1 says that the host
    // stops.
    auto r = Run("fail", [&] { return nand->MisCompare(AlgorithmTypes::VERIFY, 0x5, 0x7003, 0xAB); });
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(host().FailReports().size(), 1u);
    EXPECT_EQ(host().FailReports()[0].op, (u32)AlgorithmTypes::VERIFY);
    EXPECT_EQ(host().FailReports()[0].dut_mask, 0x5);
    EXPECT_EQ(host().FailReports()[0].address, 0x7003u);
    EXPECT_EQ(host().FailReports()[0].data, 0xAB);
    AlgorithmTypes::DEV_OP_E op;
    u64 address = 0;
    theLM_Phapi.SocketFailStatusGet(2, &op, &address);
    EXPECT_EQ(op, AlgorithmTypes::VERIFY);
    EXPECT_EQ(address, 0x7003u);
    // While the algorithm has sockets switched off for a page the host's
    // answer still decides; without failing sockets the phase goes on.
    ASSERT_TRUE(Run("one", [&] { return nand->SetDutsState(0x1) ? 1 : 0; }).ok());
    EXPECT_EQ(Run("fail", [&] { return nand->MisCompare(AlgorithmTypes::VERIFY, 0x1, 0, 0); }).result, 0);
    host().Config().fail_report_answer = true;
    EXPECT_EQ(Run("fail", [&] { return nand->MisCompare(AlgorithmTypes::VERIFY, 0x1, 0, 0); }).result, 1);
    EXPECT_EQ(Run("none", [&] { return nand->MisCompare(AlgorithmTypes::VERIFY, 0, 0, 0); }).result, 1);
}

TEST_F(StdNandDev, PageProgramOnOneSocketAlone) {
    Ready();
    host().ClearCallLog();
    auto data = Pattern(0x21);
    u32 db[4] = {12, 12, 12, 12};
    auto r = Run("program", [&] { return nand->PageProgramDut(2, 12, db, 5, data.data(), (u32)data.size()); });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(ProtocolErrors(), 0u) << LastProtocolErrors();
    EXPECT_EQ(PageOf(2, 12, 5), data);
    for (unsigned d : {0u, 1u, 3u}) {
        EXPECT_TRUE(chip(d).PageErased(12, 5)) << d;
        EXPECT_EQ(chip(d).Counters(12).programs, 0u) << d;
    }
    EXPECT_EQ(fpga().ActiveMask(), 0xF);
    // The host logs other calls too, so the state changes are picked out before the comparison.
    std::vector<std::string> states;
    for (const auto& c : host().CallLog())
        if (c.rfind("SocketStateSet", 0) == 0) states.push_back(c);
    // DUT 2 is socket 2, the number absent from both halves: the other three are switched off
    // before the page is programmed and on again afterwards.
    std::vector<std::string> want = {"SocketStateSet(4,4)", "SocketStateSet(4,3)", "SocketStateSet(4,1)",
                                     "SocketStateSet(1,4)", "SocketStateSet(1,3)", "SocketStateSet(1,1)"};
    EXPECT_EQ(states, want);
}

TEST_F(StdNandDev, PageProgramStoppedByTheHostEnablesTheSocketsAgain) {
    Ready();
    host().Config().abort_after_polls = 0;  // every abort poll answers true
    auto data = Pattern(0x21);
    u32 db[4] = {12, 12, 12, 12};
    auto r = Run("program", [&] { return nand->PageProgramDut(0, 12, db, 5, data.data(), (u32)data.size()); });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 1);
    // The sockets must come back on this path too; otherwise later operations would reach DUT 0
    // alone.
    EXPECT_EQ(fpga().ActiveMask(), 0xF);
    EXPECT_TRUE(chip(0).PageErased(12, 5));
}

TEST_F(StdNandDev, TranslationThroughTheScheme) {
    // Logical blocks below 100 belong to the scheme, so 10 is translated and 200 is not.
    sntest::Config().num_blocks_prog = 100;
    sntest::Config().translate = [](u32 logical, u32* phys) {
        for (int d = 0; d < 3; ++d) phys[d] = logical + (u32)d;
        phys[3] = BadBlockMgr::BLOCK_UNMAPPED;
    };
    Ready();
    u32 phys[4] = {0, 0, 0, 0}, db[4], dies[4];
    // Within the scheme's range phys is output and gets overwritten; for block 200 further down,
    // the same argument is input.
    nand->BlockNumTranslate(10, phys, db, dies);
    EXPECT_EQ(phys[0], 10u);
    EXPECT_EQ(phys[2], 12u);
    EXPECT_EQ(phys[3], BadBlockMgr::BLOCK_UNMAPPED);
    EXPECT_EQ(db[1], 11u);
    EXPECT_EQ(db[3], BadBlockMgr::BLOCK_UNMAPPED);
    EXPECT_EQ(dies[1], 0u);
    EXPECT_EQ(nand->UnmappedDutMask(phys), 0x8);
    // Out of the scheme's range with physical blocks given: taken as they are.
    sntest::Log().calls.clear();
    u32 given[4] = {1, 2, 3, 9000};
    nand->BlockNumTranslate(200, given, db, nullptr);
    EXPECT_FALSE(sntest::Log().Has("BlockNumTranslate("));
    EXPECT_EQ(db[2], 3u);
    EXPECT_EQ(db[3], BadBlockMgr::BLOCK_UNMAPPED);  // beyond the device
    EXPECT_EQ(nand->UnmappedDutMask(given), 0x8);
    // Without physical blocks the block is physical: no scheme call.
    nand->BlockNumTranslate(10, nullptr, db, nullptr);
    EXPECT_FALSE(sntest::Log().Has("BlockNumTranslate("));
    for (int d = 0; d < 4; ++d) EXPECT_EQ(db[d], 10u);
}

class StdNandTwoDies : public StdNandDev {
protected:
    void SetUp() override {
        StdNandDev::SetUp();
        // Two dies of 4096 blocks that meet without a gap. Their different IDs make a switch
        // visible in parms.device_id.
        dies[0] = NandDieInfo{0xD3, 8, 0, 4095};
        dies[1] = NandDieInfo{0xD5, 8, 4096, 8191};
    }
    StdNand* Make(bool from_zero) {
        parms = *alg->GetDevParms();
        parms.option3 |= 1u << DevOpt::kOpt3DieCountShift;
        if (from_zero) parms.option3 |= DevOpt::kOpt3DieBlockFromZero;
        StdNand* obj = StdNand::CreateObj(&parms, alg->GetDevPins(), static_cast<FlashAlg*>(alg)->GetDevSectors(),
                                          const_cast<StdNandParamsPins*>(&DeviceParamsPins()), nullptr, dies, 0, 0, 0,
                                          0, 0, false);
        static_cast<FlashAlg*>(obj)->ProgApiPtrSet(&host());
        auto r = Run("Initialize", [&] { return static_cast<FlashAlg*>(obj)->Initialize(); });
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // The object is handed back even after an error, so that Drop() can release it.
        EXPECT_TRUE(r.ok()) << r.error.message;
        return obj;
    }
    void Drop(StdNand* obj) {
        Run("destroy", [&] {
            TWAlgorithm::AlgorithmDestruct(static_cast<FlashAlg*>(obj));
            return 0;
        });
    }
    NandDieInfo dies[2];
    DEVPARMS parms;
};

TEST_F(StdNandTwoDies, BlocksBelongToTheirDie) {
    Start();
    for (bool from_zero : {false, true}) {
        StdNand* obj = Make(from_zero);
        u32 db[4], idx[4];
        // Block 5000 lies in the second die, which starts at 4096. Counted from zero it is 5000 -
        // 4096 = 904. Block 4095 below is the last of the first die, where both ways of counting
        // agree.
        obj->BlockNumTranslate(5000, nullptr, db, idx);
        for (int d = 0; d < 4; ++d) {
            EXPECT_EQ(idx[d], 1u);
            EXPECT_EQ(db[d], from_zero ? 904u : 5000u);
        }
        obj->BlockNumTranslate(4095, nullptr, db, idx);
        EXPECT_EQ(idx[0], 0u);
        EXPECT_EQ(db[0], 4095u);
        Drop(obj);
    }
}

TEST_F(StdNandTwoDies, SwitchingSelectsTheSocketsOfTheDie) {
    Start();
    StdNand* obj = Make(false);
    // The wanted die for each DUT: die 1 concerns DUTs 0 and 2, which gives the active mask 0x5
    // after the switch.
    u32 per_dut[4] = {1, 0, 1, 0};
    EXPECT_TRUE(obj->CheckDieExist(1, per_dut));
    EXPECT_TRUE(obj->CheckDieExist(3, nullptr));
    u32 none[4] = {0, 0, 0, 0};
    EXPECT_FALSE(obj->CheckDieExist(1, none));
    bool ok = false;
    ASSERT_TRUE(Run("switch", [&] {
                    ok = obj->SwitchToDie(1, per_dut);
                    return 0;
                }).ok());
    EXPECT_TRUE(ok);
    EXPECT_EQ(fpga().ActiveMask(), 0x5);
    EXPECT_EQ(parms.device_id, 0xD5);  // the ID checks compare the die's ID
    // SwitchToDie() leaves chip enable low, so commands can follow at once.
    EXPECT_EQ(fpga().CePinLevel(), 0u);
    ASSERT_TRUE(Run("switch", [&] {
                    // Without a list the switch applies to all four DUTs, which also brings back
                    // those left out a moment ago.
                    ok = obj->SwitchToDie(0);
                    return 0;
                }).ok());
    EXPECT_EQ(fpga().ActiveMask(), 0xF);
    EXPECT_EQ(parms.device_id, 0xD3);
    Drop(obj);
}

TEST_F(StdNandDev, SocketNumbersAndAddresses) {
    // The block goes above bit 12 and the page below it: 0x123 << 12 | 0x3F = 0x12303F.
    EXPECT_EQ(StdNand::DeviceAddrCompute(0x123, 0x3F), 0x12303Fu);
    EXPECT_EQ(StdNand::GetSocketEnumFromWord(1), 1);
    EXPECT_EQ(StdNand::GetSocketEnumFromWord(4), 4);
    // Numbers outside 1 to 4 give 0, which is no socket.
    EXPECT_EQ(StdNand::GetSocketEnumFromWord(0), 0);
    EXPECT_EQ(StdNand::GetSocketEnumFromWord(5), 0);
    EXPECT_EQ(StdNand::SocketOfDut(0), 4u);
    EXPECT_EQ(StdNand::SocketOfDut(3), 1u);
}

}  // namespace
