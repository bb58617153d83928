// "Multiple Partition Uboot" on the simulated programmer: jobs programmed
// and verified through the engine. Page 0 of each socket's last block must
// hold the main bad-block table ("Bbt0") and page 0 of the block before it
// the mirror ("1tbB"), with exactly that socket's bad blocks, the version
// byte and the sector parity; the rest of the two blocks stays blank. A bad
// block in the table area fails only its socket; a second job on the first
// job's chips verifies the tables it finds there.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "MtdBbtRef.h"
#include "TWAlgorithm.h"
#include "bbm/mpf/BBMgr_MPF_Uboot.h"
#include "bbm/mpf/QmpPartitionModel.h"
#include "sim/programmer.h"

namespace {

typedef std::vector<u8> Bytes;
typedef std::map<unsigned, std::vector<u32>> BadMap;  // DUT index -> factory bad blocks
// Per DUT: (block, page) -> raw page.
typedef std::map<unsigned, std::map<std::pair<u32, u32>, Bytes>> ChipsSnapshot;

const u32 N = 8192;
const u32 P = 64;
const u32 kPage = 2112;
const u32 kImageBlocks = 40;
const u32 kPartEnd = 49, kPartLen = 30;  // partition 1: blocks 0..49, 30 of data

u8 ImageByte(u32 block, u32 page, u32 i) {
    if (i == 2048) return 0xFF;  // no bad-block mark in the image's spare area
    return (u8)(block * 3 + page * 17 + i * 7 + (i >> 9));
}

u32 Expected(const std::vector<u32>& bad, u32 l) {
    u32 k = 0;
    for (u32 phys = 0;; ++phys) {
        if (std::find(bad.begin(), bad.end(), phys) != bad.end()) continue;
        if (k == l) return phys;
        ++k;
    }
}

class Job {
public:
    explicit Job(const BadMap& bad, const ChipsSnapshot* start = nullptr) : m_bad(bad) {
        prog.Load();
        alg = prog.HandOver();
        sim::Host& h = prog.host();
        h.SetSetting(BadBlockMgr::m_spec_func_BB_type, 184);
        char name[48];
        for (unsigned j = 0; j < QmpPartitionModel::kMaxPartitions; ++j) {
            const bool used = j == 0;
            std::snprintf(name, sizeof name, QmpText::kSettingStart, j + 1);
            h.SetSetting(name, used ? 0u : 0xFFFFFFFFu);
            std::snprintf(name, sizeof name, QmpText::kSettingEnd, j + 1);
            h.SetSetting(name, used ? kPartEnd : 0xFFFFFFFFu);
            std::snprintf(name, sizeof name, QmpText::kSettingLength, j + 1);
            h.SetSetting(name, used ? kPartLen : 0u);
        }
        auto& img = h.Image();
        img.resize((size_t)kImageBlocks * P * kPage);
        for (u32 b = 0; b < kImageBlocks; ++b)
            for (u32 pg = 0; pg < P; ++pg)
                for (u32 i = 0; i < kPage; ++i) img[((size_t)b * P + pg) * kPage + i] = ImageByte(b, pg, i);
        m_table_window.assign((size_t)2 * P * kPage, 0xA5);
        if (start) {
            for (const auto& dut : *start)
                for (const auto& pg : dut.second)
                    prog.chip(dut.first)->LoadPageRaw(pg.first.first, pg.first.second, pg.second.data());
        } else {
            for (const auto& s : bad)
                for (u32 b : s.second) prog.chip(s.first)->MarkFactoryBad(b);
        }
    }
    ~Job() {
        if (prog.algorithm()) prog.Destroy();
    }

    // The image window and the window over the two table blocks.
    ImagePageInfo Window(bool table) {
        ImagePageInfo w{};
        if (table) {
            w.beg_data_p = m_table_window.data();
            w.end_data_p = m_table_window.data() + m_table_window.size() - 1;
            const u64 off = (u64)(N - 2) * P * kPage;
            w.beg_data_offset_lo = (u32)off;
            w.beg_data_offset_hi = (u32)(off >> 32);
            w.first_block = N - 2;
            w.num_blocks = 2;
        } else {
            auto& img = prog.host().Image();
            w.beg_data_p = img.data();
            w.end_data_p = img.data() + img.size() - 1;
            w.first_block = 0;
            w.num_blocks = kImageBlocks;
        }
        w.req_type = 0;
        w.stream_offset = ~0ull;
        return w;
    }

    // Initialize and PowerUp; false (with the reason) when the engine cannot.
    bool Start(std::string& why) {
        a = FlashAlg64::FromRoot(alg);
        auto init = prog.Call("Initialize", [&] { return a->Initialize(); });
        if (!init.ok()) {
            why = "Initialize: " + std::to_string(init.error.code) + " " + init.error.message;
            return false;
        }
        auto up = prog.Call("PowerUp", [&] { return a->PowerUp(); });
        if (up.raised && up.error.code == 33) {
            why = "skip";
            return false;
        }
        if (!up.ok() || up.result != 0) {
            why = "PowerUp: " + std::to_string(up.error.code) + " " + up.error.message;
            return false;
        }
        return true;
    }

    // Program (when asked) and Verify over both windows; "skip" while the
    // engine has no such path, else "" or the failure.
    std::string Run(bool program) {
        sim::Host& h = prog.host();
        for (bool table : {false, true}) {
            if (program) {
                ImagePageInfo w = Window(table);
                h.SetCurrentOp(3);
                auto pr = prog.Call("Program", [&] { return a->Program(w); });
                if (pr.raised && pr.error.code == 33) return "skip";
                if (!pr.ok() || pr.result != 0)
                    return "Program: " + std::to_string(pr.result) + " " + pr.error.message;
            }
            ImagePageInfo w = Window(table);
            h.SetCurrentOp(10);
            auto vr = prog.Call("Verify", [&] { return a->Verify(w); });
            if (vr.raised && vr.error.code == 33) return program ? "" : "skip";
            if (!vr.ok() || vr.result != 0) return "Verify: " + std::to_string(vr.result) + " " + vr.error.message;
        }
        prog.Call("PowerDown", [&] { return a->PowerDown(); });
        return "";
    }

    Bytes Read(unsigned d, u32 block, u32 page) {
        Bytes b(kPage);
        EXPECT_TRUE(prog.chip(d)->ReadPageRaw(block, page, b.data()));
        return b;
    }

    ChipsSnapshot Snapshot() {
        ChipsSnapshot s;
        for (unsigned d = 0; d < 4; ++d)
            for (u32 b : prog.chip(d)->NonBlankBlocks())
                for (u32 pg = 0; pg < P; ++pg)
                    if (!prog.chip(d)->PageErased(b, pg)) s[d][{b, pg}] = Read(d, b, pg);
        return s;
    }

    // The two table blocks of DUT d hold its tables and nothing else.
    void ExpectTables(unsigned d, const std::vector<u32>& bad) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        const Bytes main = Read(d, N - 1, 0), mirror = Read(d, N - 2, 0);
        EXPECT_EQ(main, bbmtest::MtdBbtRefPage("Bbt0", bad));
        EXPECT_EQ(mirror, bbmtest::MtdBbtRefPage("1tbB", bad));
        EXPECT_EQ(std::string(main.begin() + 512, main.begin() + 516), "Bbt0");
        EXPECT_EQ(std::string(mirror.begin() + 512, mirror.begin() + 516), "1tbB");
        EXPECT_EQ(main[516], 0x01);
        // Sectors 1..3 carry no bad block of these sockets: all 0xFF.
        EXPECT_EQ(Bytes(main.begin() + 528, main.end()), Bytes(kPage - 528, 0xFF));
        EXPECT_EQ(Bytes(mirror.begin() + 528, mirror.end()), Bytes(kPage - 528, 0xFF));
        for (u32 b : {N - 2, N - 1})
            for (u32 pg = 1; pg < P; ++pg) EXPECT_TRUE(prog.chip(d)->PageErased(b, pg)) << b << " page " << pg;
    }

    // The partition's image part on DUT d's good blocks.
    void ExpectData(unsigned d, const std::vector<u32>& bad) {
        SCOPED_TRACE(testing::Message() << "DUT " << d);
        Bytes want(kPage);
        for (u32 l = 0; l < kPartLen; l += 7) {
            const u32 phys = Expected(bad, l);
            for (u32 pg : {0u, 63u}) {
                for (u32 i = 0; i < kPage; ++i) want[i] = ImageByte(l, pg, i);
                EXPECT_EQ(Read(d, phys, pg), want) << "logical " << l << " on " << phys;
            }
        }
    }

    sim::Programmer prog;
    TWAlgorithm* alg = nullptr;
    FlashAlg64* a = nullptr;

private:
    BadMap m_bad;
    Bytes m_table_window;
};

const BadMap kBad = {{0, {5, 700}}};

std::vector<u32> BadOf(const BadMap& m, unsigned d) { return m.count(d) ? m.at(d) : std::vector<u32>(); }

TEST(MtdBbtOnChips, EachSocketHoldsItsMainTableAndMirror) {
    Job job(kBad);
    ASSERT_NE(job.alg, nullptr);
    std::string why;
    if (!job.Start(why)) {
        if (why == "skip") GTEST_SKIP() << "the engine has no power-up yet";
        FAIL() << why;
    }
    const std::string r = job.Run(true);
    if (r == "skip") GTEST_SKIP() << "the engine has no program path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(job.prog.host().FailReports().empty());
    for (unsigned d = 0; d < 4; ++d) {
        job.ExpectTables(d, BadOf(kBad, d));
        job.ExpectData(d, BadOf(kBad, d));
    }
    // DUT 0's table marks blocks 5 and 700 bad (bytes 1 and 175).
    const Bytes t = job.Read(0, N - 1, 0);
    EXPECT_EQ(t[1], 0xF3);
    EXPECT_EQ(t[175], 0xFC);
    EXPECT_EQ(job.Read(1, N - 1, 0)[1], 0xFF);
}

TEST(MtdBbtOnChips, BadBlockInTheTableAreaFailsOnlyThatSocket) {
    const BadMap bad = {{0, {5}}, {1, {N - 3}}};
    Job job(bad);
    ASSERT_NE(job.alg, nullptr);
    std::string why;
    if (!job.Start(why)) {
        if (why == "skip") GTEST_SKIP() << "the engine has no power-up yet";
        FAIL() << why;
    }
    sim::Host& h = job.prog.host();
    char line[96];
    std::snprintf(line, sizeof line, UbootText::kTableAreaBad, 1, (int)(N - 3));
    EXPECT_EQ(std::count(h.EventLog().begin(), h.EventLog().end(), std::string(line)), 1);
    std::vector<sim::FailReport> scan;
    for (const auto& f : h.FailReports())
        if (f.op == 7) scan.push_back(f);
    ASSERT_EQ(scan.size(), 1u);
    EXPECT_EQ(scan[0].dut_mask, 2u);

    const std::string r = job.Run(true);
    if (r == "skip") GTEST_SKIP() << "the engine has no program path yet";
    for (unsigned d : {0u, 2u, 3u}) job.ExpectTables(d, BadOf(bad, d));
}

TEST(MtdBbtOnChips, SecondJobOnTheFirstJobsChipsVerifiesTheTables) {
    ChipsSnapshot chips;
    {
        Job first(kBad);
        ASSERT_NE(first.alg, nullptr);
        std::string why;
        if (!first.Start(why)) {
            if (why == "skip") GTEST_SKIP() << "the engine has no power-up yet";
            FAIL() << why;
        }
        const std::string r = first.Run(true);
        if (r == "skip") GTEST_SKIP() << "the engine has no program path yet";
        ASSERT_EQ(r, "");
        chips = first.Snapshot();
    }
    Job second(kBad, &chips);
    ASSERT_NE(second.alg, nullptr);
    std::string why;
    ASSERT_TRUE(second.Start(why)) << why;
    const std::string r = second.Run(false);
    if (r == "skip") GTEST_SKIP() << "the engine has no verify path yet";
    ASSERT_EQ(r, "");
    EXPECT_TRUE(second.prog.host().FailReports().empty());
    for (unsigned d = 0; d < 4; ++d) second.ExpectTables(d, BadOf(kBad, d));
}

}  // namespace
