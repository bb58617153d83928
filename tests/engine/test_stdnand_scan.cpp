// The power-on bad-block scan of the NAND algorithm in its three styles,
// the mark descriptor codes, zeros for initial bad blocks, the stop answer,
// and the check that image data carries no bad-block mark.
#include <cstring>

#include "engine/devopts.h"
#include "stdnand_fixture.h"

using namespace StdNandText;
using A = StdNandTestAccess;

namespace {

// SetSpare plants marks in the raw pages, a power-up scans them, and Reported then shows which
// blocks reached the scheme. Tests that shape the scan through the scheme's Config fill it in
// before the power-up, which is when its callbacks run.
class StdNandScan : public StdNandTest {
protected:
    void Ready() {
        Start();
        auto r = Init();
        ASSERT_TRUE(r.ok()) << r.error.message;
    }
    // Returns a copy of the raw page, main and spare bytes together; changing it does not touch
    // the chip until it is loaded back.
    std::vector<u8> Page(unsigned dut, u32 block, u32 page) {
        std::vector<u8> p(2112);
        chip(dut).ReadPageRaw(block, page, p.data());
        return p;
    }
    // Counts spare bytes from 0, so spare_byte 5 is page offset 2053. The rest of the page is read
    // first and written back as it was.
    void SetSpare(unsigned dut, u32 block, u32 page, u32 spare_byte, u8 value) {
        auto p = Page(dut, block, page);
        p[2048 + spare_byte] = value;
        chip(dut).LoadPageRaw(block, page, p.data());
    }
    bool HasEvent(const std::string& text) {
        return std::find(Events().begin(), Events().end(), text) != Events().end();
    }
    std::vector<std::string> Reported() { return sntest::Log().Only({"ReportBadBlock("}); }
};

TEST_F(StdNandScan, ReadsOnlyTheMarkPagesOfEveryBlock) {
    Ready();
    chip(1).MarkFactoryBad(3);
    // The port counter runs on from Start and Init, so the power-up's share is the difference to
    // this value.
    const u64 reads_before = fpga().GangReads();
    ASSERT_TRUE(PowerUp().ok());
    // Two page loads per block (block 0 is also read by every reset).
    for (u32 b : {1u, 3u, 4000u, 8191u})
        for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(chip(d).Counters(b).reads, 2u) << b << " " << d;
    // Linear in blocks: a bounded number of port reads per block.
    const u64 reads = fpga().GangReads() - reads_before;
    // The bound is 655360 port reads for 8192 blocks, with the ID check loop included. A scan that
    // read whole pages of 2112 bytes would go far beyond it.
    EXPECT_LT(reads, 8192u * 80u);
    std::vector<std::string> want = {"ReportBadBlock(0x2,3)"};
    EXPECT_EQ(Reported(), want);
    EXPECT_EQ(ProtocolErrors(), 0u) << LastProtocolErrors();
}

struct MarkPagesCase {
    // Bits that are or-ed into the device's option word; pages lists the resulting mark pages in
    // the order in which they are returned.
    u32 option3;
    std::vector<int> pages;
};

class StdNandMarkPages : public StdNandScan, public ::testing::WithParamInterface<MarkPagesCase> {};

TEST_P(StdNandMarkPages, FromTheOptionWord) {
    Start();
    DEVPARMS* p = alg->GetDevParms();
    const u32 saved = p->option3;
    p->option3 |= GetParam().option3;
    const int n = nand->GetBBMarkPages(0);
    std::vector<int> pages;
    for (int i = 0; i < n; ++i) pages.push_back(nand->GetRealBBMarkPage(0, i));
    // The word is restored before the last check on purpose. With kOpt3MarkLastPage the count was
    // 1, and the restored word would give the default 2 if it were worked out again, so an
    // unchanged count proves that it is kept.
    p->option3 = saved;
    EXPECT_EQ(pages, GetParam().pages);
    // Computed once: the count stays.
    EXPECT_EQ(nand->GetBBMarkPages(1), n);
}

// Without an option bit the marks lie in the first two pages; with any of these bits just the
// chosen pages count. A block has 64 pages, so the last is 63 and the second last 62.
INSTANTIATE_TEST_SUITE_P(Pages, StdNandMarkPages,
                         ::testing::Values(MarkPagesCase{0, {0, 1}}, MarkPagesCase{DevOpt::kOpt3MarkFirstPage, {0}},
                                           MarkPagesCase{DevOpt::kOpt3MarkLastPage, {63}},
                                           MarkPagesCase{DevOpt::kOpt3MarkFirstPage | DevOpt::kOpt3MarkSecondLastPage,
                                                         {0, 62}},
                                           MarkPagesCase{DevOpt::kOpt3MarkFirstPage | DevOpt::kOpt3MarkSecondLastPage |
                                                             DevOpt::kOpt3MarkLastPage,
                                                         {0, 62, 63}}));

TEST_F(StdNandScan, LastPageMarksAreReadThere) {
    Start();
    // The page list is computed once and then kept, so the option has to be set before Init and
    // the power-up can ask for it.
    alg->GetDevParms()->option3 |= DevOpt::kOpt3MarkLastPage;
    ASSERT_TRUE(Init().ok());
    SetSpare(2, 12, 63, 0, 0x00);
    SetSpare(2, 13, 0, 0, 0x00);  // not a mark page here
    auto r = PowerUp();
    alg->GetDevParms()->option3 &= ~DevOpt::kOpt3MarkLastPage;
    ASSERT_TRUE(r.ok()) << r.error.message;
    std::vector<std::string> want = {"ReportBadBlock(0x4,12)"};
    EXPECT_EQ(Reported(), want);
    // A single mark page means a single page load, against two with the default pages.
    EXPECT_EQ(chip(2).Counters(12).reads, 1u);
}

TEST_F(StdNandScan, ZeroMeansBadWhenTheDeviceSaysSo) {
    Ready();
    SetSpare(0, 30, 0, 0, 0x5A);  // neither erased nor zero
    chip(1).MarkFactoryBad(31);
    ASSERT_TRUE(PowerUp().ok());
    std::vector<std::string> want = {"ReportBadBlock(0x1,30)", "ReportBadBlock(0x2,31)"};
    EXPECT_EQ(Reported(), want);
    EXPECT_NE(Debug().find(Fmt(kScanReadMark, 0x5A, 30, 0, 1)), std::string::npos);
    // The chips keep their contents over the power cycle, so the second scan judges the same two
    // marks by the other rule.
    ASSERT_TRUE(PowerDown().ok());

    // Resetting the scheme also empties its log; otherwise the reports of the first scan would
    // show up in the second comparison.
    sntest::ResetScheme();
    alg->GetDevParms()->option3 |= DevOpt::kOpt3MarkZeroMeansBad;
    auto r = PowerUp();
    alg->GetDevParms()->option3 &= ~DevOpt::kOpt3MarkZeroMeansBad;
    ASSERT_TRUE(r.ok());
    want = {"ReportBadBlock(0x2,31)"};
    EXPECT_EQ(Reported(), want);
}

struct DescriptorCase {
    const char* name;
    // One code per spare word, in order: 0 skips the word, 1 makes it part of an AND, 2 part of an
    // OR, and 0x000F ends the list.
    std::vector<u16> descriptor;
    // Spare bytes 0 and 1 of block 40's first page per DUT (0xFF = erased).
    std::array<std::array<u8, 2>, 4> spare;
    u16 bad;  // DUTs whose block 40 counts as bad
};

class StdNandDescriptor : public StdNandScan, public ::testing::WithParamInterface<DescriptorCase> {};

TEST_P(StdNandDescriptor, MarkedSockets) {
    sntest::Config().special_mark = true;
    sntest::Config().descriptor = GetParam().descriptor;
    Ready();
    // Bytes given as 0xFF are not written, as the page is erased already. Blocks other than 40
    // stay unmarked, so a report for one of them would also fail the comparison.
    for (unsigned d = 0; d < 4; ++d)
        for (u32 k = 0; k < 2; ++k)
            if (GetParam().spare[d][k] != 0xFF) SetSpare(d, 40, 0, k, GetParam().spare[d][k]);
    ASSERT_TRUE(PowerUp().ok());
    std::vector<std::string> want;
    if (GetParam().bad) want.push_back(Fmt("ReportBadBlock(0x%X,40)", GetParam().bad));
    EXPECT_EQ(Reported(), want);
    EXPECT_EQ(ProtocolErrors(), 0u) << LastProtocolErrors();
}

// In the first case DUT 0 is marked in the ignored word and stays good, while DUTs 1 and 3 are
// marked in the second word: bits 1 and 3 give 0xA. In the third, 0x00 on DUT 0 and 0x7F on DUT 2
// both count, giving 0x5. The 80 codes of the last case outnumber the 64 spare bytes.
INSTANTIATE_TEST_SUITE_P(
    Codes, StdNandDescriptor,
    ::testing::Values(
        // {0, 2}: the first word is ignored; a socket whose second word is not erased is bad.
        DescriptorCase{"IgnoreThenOr", {0, 2, 0x000F}, {{{0x00, 0xFF}, {0xFF, 0x12}, {0xFF, 0xFF}, {0xFF, 0x00}}}, 0xA},
        // {1, 1}: AND needs both words.
        DescriptorCase{"AndNeedsBoth", {1, 1, 0x000F}, {{{0x00, 0xFF}, {0x00, 0x00}, {0xFF, 0x00}, {0xFF, 0xFF}}}, 0x2},
        // An OR of the first word alone.
        DescriptorCase{"OrFirst", {2, 0x000F}, {{{0x00, 0xFF}, {0xFF, 0x00}, {0x7F, 0xFF}, {0xFF, 0xFF}}}, 0x5},
        // No terminator within the spare words: the walk ends with them.
        DescriptorCase{
            "Unterminated", std::vector<u16>(80, 2), {{{0xFF, 0xFF}, {0xFF, 0x01}, {0xFF, 0xFF}, {0xFF, 0xFF}}}, 0x2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StdNandScan, FlagTypeComparesAgainstTheSpecialFlag) {
    sntest::Config().special_mark = true;
    sntest::Config().descriptor = {2, 0x000F};
    cfg.host.settings[kSetBBFlagType] = sim::Setting::Num(1);
    cfg.host.settings[kSetSpecialBBFlag] = sim::Setting::Num(0xFFA5);  // an 8-bit chip drives the low byte only
    Ready();
    // The rule is turned round here: a block is bad when its mark equals the flag, so 0xA5 is
    // reported and the erased 0xFF of the other blocks is not. The upper byte of the flag must not
    // take part in the comparison.
    SetSpare(3, 44, 0, 0, 0xA5);
    ASSERT_TRUE(PowerUp().ok());
    std::vector<std::string> want = {"ReportBadBlock(0x8,44)"};
    EXPECT_EQ(Reported(), want);
}

TEST_F(StdNandScan, FlagTypeWithoutTheFlagRaises) {
    sntest::Config().special_mark = true;
    sntest::Config().descriptor = {2, 0x000F};
    cfg.host.settings[kSetBBFlagType] = sim::Setting::Num(1);
    Ready();
    auto r = PowerUp();
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 552u);
    EXPECT_EQ(r.error.message, kNoSpecialBBFlag);
    // Although the scan ended by a raise, the host has left the scanning state and the compare
    // mask reads 0xFF00, the same end state as after a stop by the host.
    EXPECT_EQ(host().ScanState(), 1u);
    EXPECT_EQ(fpga().CompareMask(), 0xFF00);
}

TEST_F(StdNandScan, SchemeStyleFallsBackToTheDefaultScan) {
    // The scheme names a style but supplies no pages for it. Setting 2 then allows the default
    // scan as a fallback; setting 1, in the next test, turns the same situation into a failed
    // power-up.
    cfg.host.settings[kSetBBDetection] = sim::Setting::Num(2);
    sntest::Config().style = BBMARK_TABLE;
    Ready();
    chip(0).MarkFactoryBad(6);
    ASSERT_TRUE(PowerUp().ok());
    EXPECT_TRUE(HasEvent(kFallBackDefault));
    std::vector<std::string> want = {"ReportBadBlock(0x1,6)"};
    EXPECT_EQ(Reported(), want);
}

TEST_F(StdNandScan, SchemeStyleErrorWithDetectionOneFailsThePowerUp) {
    cfg.host.settings[kSetBBDetection] = sim::Setting::Num(1);
    sntest::Config().style = BBMARK_PAGECHECK;
    Ready();
    auto r = PowerUp();
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.message, kErrBadBlockMemUpdate);
    EXPECT_TRUE(HasEvent(kStyleErrorMet));
    ASSERT_FALSE(host().FailReports().empty());
    EXPECT_EQ(host().FailReports().back().op, (u32)AlgorithmTypes::BB_SCAN);
    EXPECT_EQ(host().FailReports().back().dut_mask, 0xF);
    EXPECT_EQ(host().ScanState(), 1u);
}

TEST_F(StdNandScan, TableStyleReadsTheSchemesPages) {
    cfg.host.settings[kSetBBDetection] = sim::Setting::Num(1);
    sntest::Config().style = BBMARK_TABLE;
    sntest::Config().table_pages = 2;
    // The scheme is asked for page i of its table and answers with a block and a page: here page 0
    // and then page 1 of block 100.
    sntest::Config().table_query = [](int i, int& block, int& page) {
        block = 100;
        page = i;
        return 1;
    };
    std::vector<std::array<u16, 4>> first_words;
    sntest::Config().table_analyze = [&](int, u16** data) {
        first_words.push_back({data[0][0], data[1][0], data[2][0], data[3][0]});
        return 1;
    };
    // The scheme fills in the bad blocks itself, one byte per block with one bit per DUT. 0x3
    // marks block 77 on DUTs 0 and 1 and leads to one report for both.
    sntest::Config().get_bad_block_info = [](u8* table) {
        table[77] = 0x3;
        return true;
    };
    Ready();
    for (unsigned d = 0; d < 4; ++d) {
        std::vector<u8> p(2112, 0xFF);
        // Each chip gets its own first byte, 0x4E to 0x51, so data handed over under the wrong DUT
        // would be noticed. Page 0 stays erased and has to read as 0xFF.
        p[0] = (u8)(0x4E + d);
        chip(d).LoadPageRaw(100, 1, p.data());
    }
    ASSERT_TRUE(PowerUp().ok());
    ASSERT_EQ(first_words.size(), 2u);
    EXPECT_EQ(first_words[0][0] & 0xFF, 0xFF);
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(first_words[1][d] & 0xFF, 0x4E + d);
    EXPECT_TRUE(Debug().find(kSchemeTableTrue) != std::string::npos);
    std::vector<std::string> want = {"ReportBadBlock(0x3,77)"};
    EXPECT_EQ(Reported(), want);
    // Two loads are the two table pages, so block 100 was not scanned for marks in addition.
    EXPECT_EQ(chip(0).Counters(100).reads, 2u);
    EXPECT_EQ(ProtocolErrors(), 0u) << LastProtocolErrors();
}

TEST_F(StdNandScan, PageCheckStyleComparesTheNamedPages) {
    cfg.host.settings[kSetBBDetection] = sim::Setting::Num(1);
    cfg.host.settings[kSetSafetyIDCheckOff] = sim::Setting::Num(1);
    sntest::Config().style = BBMARK_PAGECHECK;
    // Limits the work to blocks 0 to 2 with two pages each; for the remaining blocks the scheme
    // asks for nothing.
    sntest::Config().mark_pages = [](int block) { return block < 3 ? 2 : 0; };
    sntest::Config().mark_query = [](int i, int, int& page, u16* data, u16* mask) {
        page = i;
        for (int w = 0; w < 2112; ++w) {
            data[w] = 0xFFFF;
            // Set mask bits are left out of the comparison. 0xFFFF skips a word, while 0xFF00
            // still compares the low byte, the one an 8-bit chip drives.
            mask[w] = w == 2048 ? 0xFF00 : 0xFFFF;  // only spare byte 0 compared
        }
        return 1;
    };
    std::vector<std::string> results;
    // The result holds, for each word, the DUTs that differ from the expected data. The mark on
    // DUT 2 in block 1, page 1 therefore appears as "1:1:4", in the form block, index, mask.
    sntest::Config().mark_analyze = [&](int i, int block, u16* result) {
        results.push_back(Fmt("%d:%d:%X", block, i, result[2048]));
        return 0x0000;  // more pages wanted
    };
    sntest::Config().get_bad_block_info = [](u8*) { return true; };
    Ready();
    SetSpare(2, 1, 1, 0, 0x00);
    ASSERT_TRUE(PowerUp().ok());
    std::vector<std::string> want = {"0:0:0", "0:1:0", "1:0:0", "1:1:4", "2:0:0", "2:1:0"};
    EXPECT_EQ(results, want);
    EXPECT_EQ(ProtocolErrors(), 0u) << LastProtocolErrors();
}

TEST_F(StdNandScan, PageCheckStopsTheBlockWhenNoFurtherPageIsNeeded) {
    cfg.host.settings[kSetBBDetection] = sim::Setting::Num(1);
    cfg.host.settings[kSetSafetyIDCheckOff] = sim::Setting::Num(1);
    sntest::Config().style = BBMARK_PAGECHECK;
    sntest::Config().mark_pages = [](int block) { return block < 4 ? 3 : 0; };
    sntest::Config().mark_query = [](int i, int, int& page, u16* data, u16* mask) {
        page = i;
        for (int w = 0; w < 2112; ++w) data[w] = 0xFFFF, mask[w] = 0xFFFF;
        return 1;
    };
    int calls = 0;
    sntest::Config().mark_analyze = [&](int, int, u16*) {
        ++calls;
        // With this answer the block is finished after its first page. The four blocks offer three
        // pages each, so going on would have led to 12 calls and not 4.
        return 0xFF00;
    };
    sntest::Config().get_bad_block_info = [](u8*) { return true; };
    Ready();
    ASSERT_TRUE(PowerUp().ok());
    EXPECT_EQ(calls, 4);  // one page of each of the four blocks
}

TEST_F(StdNandScan, ZerosForInitialBadBlocksOnTheirSocketOnly) {
    cfg.host.settings[kSetFill00InitialBB] = sim::Setting::Num(1);
    Ready();
    chip(2).MarkFactoryBad(40);
    host().ClearCallLog();
    ASSERT_TRUE(PowerUp().ok());
    // Both mark pages are filled with zeros over their full length, spare bytes included, while
    // page 2 stays erased. The same pages on the other three chips must not change.
    for (u32 page : {0u, 1u}) {
        EXPECT_EQ(Page(2, 40, page), std::vector<u8>(2112, 0x00)) << page;
        for (unsigned d : {0u, 1u, 3u}) EXPECT_TRUE(chip(d).PageErased(40, page)) << d;
    }
    EXPECT_TRUE(chip(2).PageErased(40, 2));
    std::vector<std::string> states;
    for (const auto& c : host().CallLog())
        if (c.rfind("SocketStateSet", 0) == 0) states.push_back(c);
    // While a page is programmed for DUT 2, sockets 4, 3 and 1 are put into state 4 and afterwards
    // back into state 1. The second argument is the socket number, 4 - d, so the absent 2 is the
    // bad chip's own. The sequence occurs twice, once per mark page.
    std::vector<std::string> once = {"SocketStateSet(4,4)", "SocketStateSet(4,3)", "SocketStateSet(4,1)",
                                     "SocketStateSet(1,4)", "SocketStateSet(1,3)", "SocketStateSet(1,1)"};
    std::vector<std::string> want;
    for (int i = 0; i < 2; ++i) want.insert(want.end(), once.begin(), once.end());
    EXPECT_EQ(states, want);
    EXPECT_EQ(fpga().ActiveMask(), 0xF);
    std::vector<std::string> reported = {"ReportBadBlock(0x4,40)"};
    EXPECT_EQ(Reported(), reported);
    EXPECT_EQ(ProtocolErrors(), 0u) << LastProtocolErrors();
}

TEST_F(StdNandScan, TheHostsStopEndsTheScan) {
    cfg.host.settings[kSetSafetyIDCheckOff] = sim::Setting::Num(1);
    Start();
    sntest::TestHost& h = UseTestHost();
    ASSERT_TRUE(Init().ok());
    // The chip of DUT 1 stays busy from its first reset on; the host lets
    // the resets go on (address 0) and stops on the first mark read.
    h.answer = [](const sim::FailReport& f) { return !(f.op == AlgorithmTypes::READ && f.address != 0); };
    chip(1).InjectStuckBusy(false);
    // The scan is called directly and not through PowerUp, so the supply and the first reset have
    // to be provided by hand.
    auto r = Run("scan", [&] {
        h.Supply1Set(330, 1);
        nand->ResetDevice();
        return 0;
    });
    ASSERT_TRUE(r.ok());
    r = Run("scan", [&] { return nand->BadBlockMemUpdate(A::Primary(*nand)); });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, 1);
    size_t mark_reports = 0;
    // Reports from the resets carry address 0 and are left out. One remaining report shows that
    // the scan ended at the first mark read and did not ask the host again.
    for (const auto& f : h.FailReports())
        if (f.op == AlgorithmTypes::READ && f.address != 0) ++mark_reports;
    EXPECT_EQ(mark_reports, 1u);
    EXPECT_EQ(chip(0).Counters(1).reads, 0u);  // block 1 was never read
    EXPECT_EQ(h.ScanState(), 1u);
    EXPECT_EQ(fpga().CompareMask(), 0xFF00);
}

// ------------------------------------------------------------ image marks

struct ImageCase {
    const char* name;
    std::vector<u16> descriptor;  // empty: none
    bool per_dut;
    // In common mode just entry 0 is handed over, so a mark in another entry takes effect with
    // per_dut set.
    int bad_entry;   // entry whose spare carries the mark (-1: none)
    u32 spare_byte;  // where
    u8 value;
    std::string error;  // empty: passes
};

class StdNandImageMark : public StdNandScan, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(StdNandImageMark, CheckedBeforeProgramming) {
    Ready();
    const ImageCase& c = GetParam();
    std::array<std::vector<u8>, 4> pages;
    u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int e = 0; e < 4; ++e) {
        pages[e].assign(2112, 0xFF);
        if (e == c.bad_entry) pages[e][2048 + c.spare_byte] = c.value;
        // Entries that are not used stay null; in common mode the check has to manage with the
        // first pointer.
        if (c.per_dut || e == 0) data[e] = pages[e].data();
    }
    std::vector<u16> desc = c.descriptor;
    auto r = Run("check", [&] {
        // The 3 and the 1 are the block and the page that the expected messages quote.
        nand->CheckImageBadBlkmark(2112, data,
                                   c.per_dut ? BadBlockMgr::DATA_MODE_PER_DUT : BadBlockMgr::DATA_MODE_COMMON, 3, 1,
                                   desc.empty() ? nullptr : desc.data());
        return 0;
    });
    if (c.error.empty()) {
        EXPECT_TRUE(r.ok()) << r.error.message;
        return;
    }
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 553u);
    EXPECT_EQ(r.error.file, kFile);
    EXPECT_EQ(r.error.message, c.error);
    // The same text must reach the event list as its last entry, besides being raised.
    EXPECT_EQ(Events().back(), c.error);
}

// The code decides what 0x12 or 0x00 means: under {0, 2} it fails in word 1 and passes in word 0,
// which is ignored. Under {1, 1} a zero in word 0 passes because word 1 is erased. A list that
// begins with the terminator fails even for an erased image. The per-DUT message also names the
// entry, skt=2.
INSTANTIATE_TEST_SUITE_P(
    Pages, StdNandImageMark,
    ::testing::Values(
        ImageCase{"Erased", {}, false, -1, 0, 0, ""},
        ImageCase{"ZeroAtTheMark",
                  {},
                  false,
                  0,
                  0,
                  0x00,
                  "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 0\n"},
        ImageCase{"ElsewhereInTheSpare", {}, false, 0, 5, 0x00, ""},
        ImageCase{"OrCodeFails",
                  {0, 2, 0x000F},
                  false,
                  0,
                  1,
                  0x12,
                  "Datafile has invalid bad block mark: blk=3, page=1 BBmark != NULL i =  1\n"},
        ImageCase{"OrCodePasses", {0, 2, 0x000F}, false, 0, 0, 0x12, ""},
        ImageCase{"AndPassesOnAnErasedWord", {1, 1, 0x000F}, false, 0, 0, 0x00, ""},
        ImageCase{"PerDutEntry",
                  {2, 0x000F},
                  true,
                  2,
                  0,
                  0x00,
                  "Datafile has invalid bad block mark: blk=3, page=1 skt=2 BBmark != NULL i =  0\n"},
        ImageCase{"EmptyDescriptorFails",
                  {0x000F},
                  false,
                  -1,
                  0,
                  0,
                  "Datafile has invalid bad block mark: blk=3, page=1 BBmark != NULL i =  0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StdNandScan, ImageCheckSkippedAfterAPassOrWithoutSpareData) {
    Ready();
    std::vector<u8> page(2112, 0xFF);
    page[2048] = 0;
    u8* data[4] = {page.data(), nullptr, nullptr, nullptr};
    // The same marked page is used for each call, so the outcome depends on the word count and the
    // done flag alone. The final call raises, which proves that the mark would have been found in
    // the earlier ones.
    auto check = [&](u32 words) {
        return Run("check", [&] {
            nand->CheckImageBadBlkmark(words, data, BadBlockMgr::DATA_MODE_COMMON, 0, 0, nullptr);
            return 0;
        });
    };
    EXPECT_TRUE(check(2048).ok());  // main area only
    A::ImageMarkCheckDone(*nand) = 1;
    EXPECT_TRUE(check(2112).ok());
    A::ImageMarkCheckDone(*nand) = 0;
    EXPECT_TRUE(check(2112).raised);
}

TEST_F(StdNandScan, ImageCheckStaysWithinTheSpareDataHandedOver) {
    Ready();
    A::BadBlkmarkOffset(*nand) = 40;  // beyond the 4 spare bytes below
    // The buffer ends with the 2052 words announced to the check. The mark offset would lead to
    // index 2088 and the 64 codes to index 2111, both past its end, so the check has to stop at
    // the count it is given.
    std::vector<u8> page(2048 + 4, 0xFF);
    u8* data[4] = {page.data(), nullptr, nullptr, nullptr};
    std::vector<u16> desc(64, 2);  // no terminator within the spare words
    auto r = Run("check", [&] {
        nand->CheckImageBadBlkmark(2052, data, BadBlockMgr::DATA_MODE_COMMON, 0, 0, nullptr);
        nand->CheckImageBadBlkmark(2052, data, BadBlockMgr::DATA_MODE_COMMON, 0, 0, desc.data());
        return 0;
    });
    EXPECT_TRUE(r.ok()) << r.error.message;
}

// ------------------------------------------------------------ small ops

TEST_F(StdNandScan, BlockBadQueryIsBounded) {
    Ready();
    // Blocks run from 0 to 8191, so 8192 is the first number outside; it raises an error and does
    // not answer false.
    auto r = Run("bad", [&] { return nand->IsBlockBad(0, 8192) ? 1 : 0; });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 32u);
    EXPECT_EQ(r.error.message, kAssertBlockNum);
}

TEST_F(StdNandScan, OnChipEccStateOfABlock) {
    sntest::Config().ecc_state = [](int block) { return block == 2 ? 0x30 : 0; };
    Ready();
    EXPECT_EQ(nand->QueryExpOnChipECCState(2), 0x30);
    EXPECT_EQ(nand->QueryExpOnChipECCState(3), 0x00);
    // With the hardware ECC flag set, the low four bits are added to the scheme's value: 0x30 |
    // 0x0F = 0x3F.
    A::HardwareECC(*nand) = 1;
    EXPECT_EQ(nand->QueryExpOnChipECCState(2), 0x3F);
    nand->SetChipECC(0x5);
    EXPECT_EQ(A::ChipECCState(*nand), 0x5);
}

}  // namespace
