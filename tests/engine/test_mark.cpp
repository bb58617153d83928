// Bad-block marking and filling in the first program request after power-up:
// the scheme's new bad blocks, the zero fill of bad blocks, the mark of
// scheme 88 and the re-marking operation, on the simulated programmer with
// the chips' bytes and per-block counters checked.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BBSchemeUnit.h"
#include "engine/stdnand_marktext.h"
#include "engine/stdnand_optext.h"
#include "engine/stdnand_text.h"
#include "own_nand.h"
#include "prog_fixture.h"

using namespace dataop;
using namespace StdNandMarkText;

namespace {

// The number under which the scheme registers itself. Writing it into the bad-block handling
// setting makes the engine choose MarkScheme.
constexpr u32 kMarkSchemeID = 0x7E8;
constexpr char kSchemeChoice[] = "Mark test scheme choice";

// What the test scheme answers.
struct MarkConfig {
    // With 2 the scheme leaves the outputs untouched and asks for no marks; with 0 it hands over
    // the lists, the page pattern and the page count.
    int result = 2;                         // GetBlocksToMarkBad
    std::array<std::vector<u32>, 4> lists;  // per DUT
    int pages = 2;                          // mark pages
    bool fill = false;                      // FillBadBlocksWithZeros
    bool erase_first = false;               // EraseBadBlockBeforeFillWithZeros
    std::vector<std::pair<u16, u32>> reported;  // ReportBadBlock calls
};
// The engine constructs the scheme itself from its own parameters, so a test can reach it just
// through this global. The scheme also hands out pointers into the lists, so they must not change
// while a request runs.
MarkConfig g_mark;

// The scheme's mark page: "NEWB" at the start, the maker's mark byte 0x00.
void MarkPattern(u8* page) {
    std::memcpy(page, "NEWB", 4);
    // Column 2048 is the first spare byte of a 2048-byte page. A later scan reads the 0x00 there
    // as a bad-block mark.
    page[2048] = 0x00;
}
// The pattern sets five bytes in all, and the rest of the page is expected to stay 0xFF.
std::vector<u8> MarkPage() {
    std::vector<u8> p(kPageBytes, 0xFF);
    MarkPattern(p.data());
    return p;
}

// A skip scheme that asks for blocks to be marked bad and for the zero fill.
class MarkScheme : public BadBlockMgr {
public:
    MarkScheme(const BB_SCHEME_ARGS& a) : BadBlockMgr(a) {}
    void BlockNumTranslate(u32 logical, u32* phys) override { BlockNumTranslate_Skip(logical, phys, 0); }
    u32 NumBlocksProgGet() override { return m_img_blocks; }
    u32 NumBlocksReadGet() override { return m_img_blocks; }
    // The four entries of each array stand for the four DUTs. The block pointers refer to the
    // vectors in g_mark, which keep ownership, and an empty list is passed as null with a count of
    // 0.
    int GetBlocksToMarkBad(int* counts, u32** blocks, u8* page, int* pages) override {
        if (g_mark.result == 2) return 2;
        for (int d = 0; d < 4; ++d) {
            counts[d] = (int)g_mark.lists[d].size();
            blocks[d] = g_mark.lists[d].empty() ? nullptr : g_mark.lists[d].data();
        }
        MarkPattern(page);
        *pages = g_mark.pages;
        return g_mark.result;
    }
    // There is nothing to free, because the lists belong to g_mark; clearing the entries just ends
    // the engine's view of them.
    void CleanUpGetBlocksToMarkBad(int* counts, u32** blocks) override {
        for (int d = 0; d < 4; ++d) {
            counts[d] = 0;
            blocks[d] = nullptr;
        }
    }
    bool FillBadBlocksWithZeros() override { return g_mark.fill; }
    bool EraseBadBlockBeforeFillWithZeros() override { return g_mark.erase_first; }
    // The call is recorded for the test and then passed to the base class, so that the normal
    // handling of a bad block still takes place.
    int ReportBadBlock(u16 mask, u32 block) override {
        g_mark.reported.emplace_back(mask, block);
        return BadBlockMgr::ReportBadBlock(mask, block);
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return new (ALIGNED_BUF) MarkScheme(BB_SCHEME_ARGS{*p, 0});
    }
};

bool Query(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {
    // The strings are static because the answer may still be used after this function has
    // returned.
    static const char kName[] = "Mark test scheme";
    static const char kFileName[] = "..\\MarkTestScheme";
    return BBSchemeAnswer(q, answer, kName, kMarkSchemeID, kFileName, &MarkScheme::Construct);
}
// The initializer runs during static initialization, so the scheme is registered once per test
// program, before the first test builds an algorithm.
const int g_registered = BadBlockMgr::AddBBScheme(&Query);

class MarkTest : public DataOpTest {
protected:
    void SetUp() override {
        (void)g_registered;
        DataOpTest::SetUp();
        // g_mark outlives a test, so it goes back to its defaults here. A test changes it
        // afterwards and before the program request that reads it.
        g_mark = MarkConfig();
        Set(StdNandText::kSetBBHandlingType, kMarkSchemeID);
    }
    u32 Programs(unsigned d, u32 b) { return chip(d).Counters(b).programs; }
    u32 Erases(unsigned d, u32 b) { return chip(d).Counters(b).erases; }
    static std::vector<u8> Zeros() { return std::vector<u8>(kPageBytes, 0x00); }
    // The image blocks hold the image on every socket.
    void ExpectImageProgrammed() {
        // Page 7 stands for its block: one page in each image block is compared on the four
        // sockets.
        for (unsigned d = 0; d < 4; ++d)
            for (u32 b = 0; b < image_blocks; ++b) EXPECT_EQ(ChipPage(d, b, 7), Image(b, 7)) << d << " " << b;
    }
};

// ------------------------------------------------------------ new bad blocks

TEST_F(MarkTest, NewBadBlocksAreMarkedOnTheirSocketOnly) {
    g_mark.result = 0;
    // The lists differ per DUT on purpose, so that a mark written to the wrong socket shows up:
    // block 20 belongs to DUT 1 and block 5 is new on DUT 3 alone.
    g_mark.lists[1] = {20, 5};  // block 5 was bad on DUT 1 at power-up already
    g_mark.lists[3] = {5};
    g_mark.lists[0] = {9000};  // no block of the device
    Build(4);
    // Chips exist after Build, and the power-up scan runs in Ready, so a factory mark has to be
    // planted between the two.
    chip(1).MarkFactoryBad(5);
    Ready();
    auto r = Program(0, 4);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    for (u32 p = 0; p < 2; ++p) {
        EXPECT_EQ(ChipPage(1, 20, p), MarkPage()) << p;
        EXPECT_EQ(ChipPage(3, 5, p), MarkPage()) << p;
    }
    // The scheme asked for two mark pages, so page 2 is the first that must still be erased.
    EXPECT_TRUE(chip(1).PageErased(20, 2));
    EXPECT_EQ(Programs(1, 20), 2u);
    EXPECT_EQ(Programs(3, 5), 2u);
    EXPECT_EQ(Programs(1, 5), 0u) << "already bad at power-up";
    for (unsigned d : {0u, 2u}) {
        EXPECT_EQ(Programs(d, 5), 0u) << d;
        EXPECT_EQ(Programs(d, 20), 0u) << d;
    }
    EXPECT_EQ(Programs(3, 20), 0u);
    ExpectImageProgrammed();
    const std::string dbg = Debug();
    // The items are expected directly after one another, in DUT order, so an extra entry between
    // them would break the match too. Block 9000 is thus shown to be left out.
    EXPECT_NE(dbg.find(std::string(kMarkingNew) + Fmt(kMarkingItem, 1, 20) + Fmt(kMarkingItem, 3, 5) + kMarkingEnd),
              std::string::npos);
    EXPECT_EQ(dbg.find(Fmt(kMarkingItem, 1, 5)), std::string::npos);
    EXPECT_TRUE(host().FailReports().empty());
    // The host numbers its sockets from 4 down: DUT 0 is socket 4 and DUT 3 is socket 1.
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(host().SocketState(4 - d), 1u) << "every socket is on again";

    // Once per power-up: the next request marks nothing.
    r = Program(0, 4);
    ASSERT_TRUE(r.ok());
    // The counters still stand at the 2 programs of the first request, so the second one wrote no
    // marks.
    EXPECT_EQ(Programs(1, 20), 2u);
    EXPECT_EQ(Programs(3, 5), 2u);

    // The power-down scan finds the marks where the power-up table has them.
    host().ClearEventLog();
    // The scan at power-down compares the chips with the table from power-up. The freshly written
    // marks must be part of that table, or they would be reported as inconsistent.
    r = prog->Call("PowerDown", [&] { return alg->PowerDown(); });
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_TRUE(host().FailReports().empty());
    for (const auto& e : host().EventLog()) EXPECT_EQ(e.find("Inconsistent"), std::string::npos) << e;
}

struct PagesCase {
    const char* name;
    int pages;
    // The requested count is limited to the block: 0 writes nothing, 1 writes one page, and 100
    // stops at kPages and does not run into block 21.
    u32 written;  // pages written in the block
};

class MarkPagesTest : public MarkTest, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(MarkPagesTest, MarkPageCountWritesThatManyPagesOfTheBlockOnly) {
    g_mark.result = 0;
    g_mark.pages = GetParam().pages;
    g_mark.lists[2] = {20};
    Start(4);
    auto r = Program(0, 4);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(Programs(2, 20), GetParam().written);
    for (u32 p = 0; p < kPages; ++p)
        EXPECT_EQ(ChipPage(2, 20, p), p < GetParam().written ? MarkPage() : Erased()) << p;
    // A count that ran past the end of block 20 would show up here first.
    EXPECT_EQ(Programs(2, 21), 0u) << "the next block is never reached";
    EXPECT_NE(Debug().find(std::string(kMarkingNew) + Fmt(kMarkingItem, 2, 20) + kMarkingEnd), std::string::npos);
    ExpectImageProgrammed();
}

INSTANTIATE_TEST_SUITE_P(Mark, MarkPagesTest,
                         ::testing::Values(PagesCase{"none", 0, 0}, PagesCase{"one", 1, 1},
                                           PagesCase{"beyond_the_block", 100, kPages}),
                         [](const ::testing::TestParamInfo<PagesCase>& i) { return std::string(i.param.name); });

// A block marked in one job is found bad by the next job's power-up scan, on
// that socket only.
TEST_F(MarkTest, MarkedBlockIsBadInTheNextJob) {
    g_mark.result = 0;
    g_mark.lists[2] = {20};
    Start(4);
    auto r = Program(0, 4);
    ASSERT_TRUE(r.ok() && r.result == 0) << r.error.message << r.fault;

    // The chips' contents go to the next job.
    std::array<std::map<std::pair<u32, u32>, std::vector<u8>>, 4> saved;
    // The pages are copied out while the chips still exist, because they go away with the
    // programmer. Blank blocks are left out, as a new chip is erased anyway.
    for (unsigned d = 0; d < 4; ++d)
        for (u32 b : chip(d).NonBlankBlocks())
            for (u32 p = 0; p < kPages; ++p) saved[d][{b, p}] = ChipPage(d, b, p);
    EXPECT_TRUE(prog->Destroy());
    EXPECT_EQ(Leaks(), "");
    prog.reset();

    // The second job asks for no marks and starts with an empty report list, so the result below
    // can come just from the bytes carried over.
    g_mark = MarkConfig();
    Build(4);
    // The pages must be loaded before Ready, whose scan has to see them.
    for (unsigned d = 0; d < 4; ++d)
        for (const auto& e : saved[d]) chip(d).LoadPageRaw(e.first.first, e.first.second, e.second.data());
    Ready();
    // 0x4 is the mask bit of DUT 2. A single entry means that the block was reported once and that
    // the image blocks, which were carried over as well, are not taken for bad ones.
    EXPECT_EQ(g_mark.reported, (std::vector<std::pair<u16, u32>>{{0x4, 20}}));
}

// ----------------------------------------------------------------- zero fill

struct FillCase {
    const char* name;
    // Either source is enough to turn the fill on, so each case sets one of them and leaves the
    // other off.
    bool setting;  // "Fill bad block with zero" 1
    bool scheme;   // the scheme's FillBadBlocksWithZeros
};

class FillTest : public MarkTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillTest, BadBlockIsZeroedOnItsBadSocketsOnly) {
    if (GetParam().setting) Set(StdNandOpText::kSetFillBadBlockZero, 1);
    g_mark.fill = GetParam().scheme;
    Build(4);
    // The block is bad on DUTs 0 and 2 and good on 1 and 3, so one fill has to tell the sockets
    // apart within the same block.
    chip(0).MarkFactoryBad(30);
    chip(2).MarkFactoryBad(30);
    Ready();
    auto r = Program(0, 4);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    for (unsigned d : {0u, 2u}) {
        EXPECT_EQ(ChipPage(d, 30, 0), Zeros()) << d;
        EXPECT_EQ(ChipPage(d, 30, 1), Zeros()) << d;
        EXPECT_TRUE(chip(d).PageErased(30, 2)) << d;
        // Two programs match the two zeroed pages, and page 2 is still blank. No erase comes
        // first, because the scheme did not ask for one.
        EXPECT_EQ(Programs(d, 30), 2u) << d;
        EXPECT_EQ(Erases(d, 30), 0u) << d;
    }
    for (unsigned d : {1u, 3u}) {
        EXPECT_TRUE(chip(d).BlockErased(30)) << d;
        EXPECT_EQ(Programs(d, 30), 0u) << d;
    }
    ExpectImageProgrammed();
    EXPECT_TRUE(host().FailReports().empty());
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(host().SocketState(4 - d), 1u);
}

INSTANTIATE_TEST_SUITE_P(Mark, FillTest,
                         ::testing::Values(FillCase{"setting", true, false}, FillCase{"scheme", false, true}),
                         [](const ::testing::TestParamInfo<FillCase>& i) { return std::string(i.param.name); });

TEST_F(MarkTest, NoFillWithoutSettingOrScheme) {
    Build(4);
    chip(0).MarkFactoryBad(30);
    Ready();
    auto r = Program(0, 4);
    ASSERT_TRUE(r.ok() && r.result == 0);
    // Without the setting and with the scheme's default answer the bad block is left as it was,
    // with no page written.
    EXPECT_EQ(Programs(0, 30), 0u);
}

// The erase before the fill reaches only the sockets on which the block is
// bad, and it is over before the fill addresses the chips.
TEST_F(MarkTest, EraseBeforeFillTakesOnlyTheBadSockets) {
    g_mark.fill = true;
    g_mark.erase_first = true;
    Build(4);
    std::vector<u8> data(kPageBytes);
    // The pattern repeats every 256 bytes, so byte 2048 is 0x00 (6144 mod 256). It lies in page 5,
    // and the checks below expect that the block still counts as good on DUTs 0, 2 and 3.
    for (u32 i = 0; i < kPageBytes; ++i) data[i] = (u8)(i * 3);
    // Page 5 is not one of the two pages that the fill writes, so its contents tell whether the
    // block was erased. The same data goes to the four chips before DUT 1 gets its factory mark.
    for (unsigned d = 0; d < 4; ++d) chip(d).LoadPageRaw(30, 5, data.data());
    chip(1).MarkFactoryBad(30);
    Ready();
    auto r = Program(0, 4);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(Erases(1, 30), 1u);
    EXPECT_EQ(ChipPage(1, 30, 0), Zeros());
    EXPECT_EQ(ChipPage(1, 30, 1), Zeros());
    // The data loaded above is gone, which proves the erase on DUT 1; the two zeroed pages prove
    // that the fill came after it.
    EXPECT_TRUE(chip(1).PageErased(30, 5));
    for (unsigned d : {0u, 2u, 3u}) {
        EXPECT_EQ(Erases(d, 30), 0u) << d;
        EXPECT_EQ(Programs(d, 30), 0u) << d;
        EXPECT_EQ(ChipPage(d, 30, 5), data) << d << ": a good block keeps its data";
    }
    EXPECT_TRUE(host().FailReports().empty()) << Reports()[0];
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(host().SocketState(4 - d), 1u);
}

// -------------------------------------------------------------- scheme 88

class Scheme88Test : public MarkTest {
protected:
    void TearDown() override {
        // The test's own algorithm has to go first, as the base class takes down the programmer it
        // runs on. prog is null when the set-up failed early.
        if (prog) ownnand::Drop(*prog, own);
        MarkTest::TearDown();
    }
    // An algorithm of the test's own whose scheme comes from another setting,
    // so that "Bad block handling type" 88 only asks for the marks.
    void StartOwn(u32 main_words, u32 spare_words) {
        Set(kSchemeChoice, kMarkSchemeID);
        // The engine looks up 88 under the usual setting name, while the scheme comes from the
        // setting named in the records. The marks can so be tested together with MarkScheme.
        Set(StdNandText::kSetBBHandlingType, 88);
        Build(4);
        // A fatal assertion leaves just the function it is in, so a failed Build must be checked
        // for here, and a failed StartOwn by the tests that call it.
        if (HasFatalFailure()) return;
        // The records are filled from the algorithm that Build created. They are kept in a member
        // because CreateObj is given pointers into them.
        records.reset(new ownnand::Records(alg));
        records->params.scheme_setting_name = kSchemeChoice;
        records->params.main_words = main_words;
        records->params.spare_words = spare_words;
        ownnand::Records& rec = *records;
        own = ownnand::Make(*prog, [&] {
            return StdNand::CreateObj(&rec.parms, rec.pins, rec.sectors.data(), &rec.params, 0, 0, 0, 0, 0, false);
        });
        ASSERT_NE(own, nullptr);
    }
    sim::CallResult OwnProgram() {
        host().SetCurrentOp(3);
        ImagePageInfo w = Window(0, 4);
        return prog->Call("Program", [&] { return own->Program(w); });
    }
    std::unique_ptr<ownnand::Records> records;
    StdNand* own = nullptr;
};

TEST_F(Scheme88Test, EveryPageOfABadBlockTakesTheMarkOnItsBadSocketsOnly) {
    StartOwn(2048, 64);
    if (HasFatalFailure()) return;
    // The test powers up its own algorithm by itself, so the mark can still be planted after
    // StartOwn and be found by the scan in PowerUp.
    chip(3).MarkFactoryBad(40);
    auto r = ownnand::PowerUp(*prog, own);
    ASSERT_TRUE(r.ok()) << r.error.message;
    // The reports from power-up are dropped so that the check at the end covers the program
    // request alone.
    host().ClearFailReports();
    r = OwnProgram();
    ASSERT_TRUE(r.ok()) << r.error.code << " " << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    std::vector<u8> mark(kPageBytes, 0xFF);
    // The 64 spare bytes are four groups of 16, and the mark is byte 5 of each group: 2048 + 5 =
    // 2053, then 16 further each time.
    for (u32 off : {2053u, 2069u, 2085u, 2101u}) mark[off] = 0x00;
    for (u32 p = 0; p < kPages; ++p) {
        std::vector<u8> want = mark;
        // The pattern has 0xFF at column 2048. Programming NAND can clear bits but not set them,
        // so the 0x00 of the factory mark in pages 0 and 1 remains.
        if (p < 2) want[2048] = 0x00;  // the maker's mark stays
        EXPECT_EQ(ChipPage(3, 40, p), want) << p;
    }
    EXPECT_EQ(Programs(3, 40), kPages);
    for (unsigned d = 0; d < 3; ++d) {
        EXPECT_EQ(Programs(d, 40), 0u) << d;
        EXPECT_TRUE(chip(d).BlockErased(40)) << d;
    }
    EXPECT_EQ(Programs(3, 41), 0u);
    ExpectImageProgrammed();
    EXPECT_TRUE(host().FailReports().empty());
}

TEST_F(Scheme88Test, OnlyLargePageDevicesTakeTheMark) {
    // The configuration keeps a pointer to this description, so it is static and outlives the test
    // body.
    static sim::ChipDescription big = [] {
        sim::ChipDescription d = sim::K9K8G08U0A();
        d.main_bytes = 4096;
        d.spare_bytes = 128;
        d.bad_mark_column = 4096;
        return d;
    }();
    // Build reads the configuration, so the chip must be chosen before StartOwn.
    cfg.chip = &big;
    StartOwn(4096, 128);
    if (HasFatalFailure()) return;
    auto r = ownnand::PowerUp(*prog, own);
    ASSERT_TRUE(r.ok()) << r.error.message;
    r = OwnProgram();
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 552u);
    EXPECT_EQ(r.error.file, StdNandText::kFile);
    EXPECT_EQ(r.error.message, kMarkLargePageOnly);
    // The error comes before the first page is written: the four chips are still blank, image
    // blocks included.
    for (unsigned d = 0; d < 4; ++d) EXPECT_TRUE(chip(d).NonBlankBlocks().empty()) << d;
}

// --------------------------------------------------------- re-marking

// The re-marking operation scans again, reports the bad blocks to the scheme,
// erases the device around them and writes no page.
TEST_F(MarkTest, SetBadBlockMarksRescansAndErasesAroundTheBadBlocks) {
    Build(4);
    std::vector<u8> data(kPageBytes, 0x12);
    // Block 41 gets data on DUTs 0 and 1 so that its erase can be seen on both the socket with the
    // bad block and one without.
    chip(0).LoadPageRaw(41, 3, data.data());
    chip(1).LoadPageRaw(41, 3, data.data());
    Ready();
    host().Select(0, 41, true);
    // The mark is planted after Ready, so the table from power-up does not have it.
    chip(1).MarkFactoryBad(40);  // found by the new scan only
    // Reports from the scan in Ready are removed, so what is compared below comes from the new
    // scan.
    g_mark.reported.clear();
    const size_t buffers = host().LiveBuffers();
    int result = -1;
    auto r = prog->Call("SetBadBlockMarks", [&] { return result = nand->SetBadBlockMarks(); });
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_mark.reported, (std::vector<std::pair<u16, u32>>{{0x2, 40}}));
    EXPECT_TRUE(chip(0).BlockErased(41));
    EXPECT_TRUE(chip(1).BlockErased(41));
    // Block 40 is not blank because of its factory mark, which an erase would have wiped out.
    EXPECT_EQ(chip(1).NonBlankBlocks(), std::vector<u32>{40});
    EXPECT_EQ(Erases(1, 40), 0u);
    for (unsigned d = 0; d < 4; ++d)
        for (u32 b : {40u, 41u}) EXPECT_EQ(Programs(d, b), 0u) << d << " " << b;
    // The count was taken just before the call, so a page buffer that was not returned would make
    // it higher.
    EXPECT_EQ(host().LiveBuffers(), buffers) << "the page buffer went back";
}

}  // namespace
