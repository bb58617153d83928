// The base behaviour every scheme inherits: geometry, lists, socket checks,
// the bad-block report, the line splitter, the default page rule, the skip
// utility, byte order, user-data check, memory and destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeFixture.h"

namespace {

using bbmtest::SchemeFixture;

// A skip scheme with the base's state in view.
class Probe : public BBMgr_Skip {
public:
    Probe(const BB_SCHEME_ARGS& a) : BBMgr_Skip(a) {}
    // The odd value makes it plain that the marker offset read back from the object came from this
    // class.
    static constexpr u32 kMarkerOffset = 0x1234;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<Probe>(p); }

    using BadBlockMgr::m_bad_blk_found;
    using BadBlockMgr::m_bad_blk_list;
    using BadBlockMgr::m_bad_blk_listed;
    using BadBlockMgr::m_blk_bad_max;
    using BadBlockMgr::m_bProgSpare;
    using BadBlockMgr::m_dev_width_bits;
    using BadBlockMgr::m_dev_word_size;
    using BadBlockMgr::m_mainarea_sz_bytes;
    using BadBlockMgr::m_mainarea_sz_words;
    using BadBlockMgr::m_mainarea_sz_words_rd;
    using BadBlockMgr::m_page_sz_bytes;
    using BadBlockMgr::m_page_sz_bytes_rd;
    using BadBlockMgr::m_page_sz_words;
    using BadBlockMgr::m_post_info_cnt;
    using BadBlockMgr::m_req_good_blk_num;
    using BadBlockMgr::m_req_good_blk_start;
    using BadBlockMgr::m_spare_sz_bytes;
    using BadBlockMgr::SkipBlockGet;
};

// The buffer holds 255 characters, and snprintf cuts anything longer instead of overrunning it.
// The overload below serves the texts with two numbers.
std::string Format(const char* fmt, int a) {
    char b[256];
    std::snprintf(b, sizeof b, fmt, a);
    return b;
}
std::string Format(const char* fmt, int a, int b2) {
    char b[256];
    std::snprintf(b, sizeof b, fmt, a, b2);
    return b;
}

// A null msg does not mean "any text": it demands that the error was raised without one.
void ExpectError(const std::optional<sim::HostError>& e, u32 code, const char* file, const char* msg) {
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, code);
    EXPECT_EQ(e->file, file);
    if (msg) {
        EXPECT_TRUE(e->has_message);
        EXPECT_EQ(e->message, msg);
    } else {
        EXPECT_FALSE(e->has_message);
    }
}

TEST(BadBlockMgr, ConstructorDerivesSizesAndReadsNothing) {
    SchemeFixture f;
    f.params.mainarea_words = 1024;
    f.params.spare_words = 32;
    f.params.data_width = 16;
    // Calling Construct directly leaves Initialize out, so the test sees what the constructor
    // alone sets up.
    BadBlockMgr* s = Probe::Construct(&f.params);
    Probe& p = *dynamic_cast<Probe*>(s);
    EXPECT_EQ(p.m_mainarea_sz_words, 1024u);
    EXPECT_EQ(p.m_mainarea_sz_words_rd, 1024u);
    // 1024 main and 32 spare words make 1056. At 16 bits a word has 2 bytes, which gives 2048 + 64
    // = 2112 bytes.
    EXPECT_EQ(p.m_page_sz_words, 1056u);
    EXPECT_EQ(p.m_mainarea_sz_bytes, 2048u);
    EXPECT_EQ(p.m_spare_sz_bytes, 64u);
    EXPECT_EQ(p.m_page_sz_bytes, 2112u);
    EXPECT_EQ(p.m_page_sz_bytes_rd, 2112u);
    EXPECT_EQ(p.m_dev_word_size, 2u);
    EXPECT_EQ(p.m_dev_width_bits, 16u);
    EXPECT_EQ(p.m_bProgSpare, 0u);
    EXPECT_EQ(s->GetBadBlockMarkOffset(), 0x1234u);
    // The spare flag is still 0 here, so a page counts only its main area. Initialize sets the
    // flag, and the count then includes the spare words.
    EXPECT_EQ(s->NumWordsProgPerPageGet(0, 0), 1024u);  // spare not yet included
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 1);
    // The object lives in an aligned-buffer block, so it is released through DeleteObj and not
    // with delete; the live count going from 1 to 0 shows that the block went back.
    s->DeleteObj();
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
    EXPECT_EQ(f.Leaks(), "");
}

TEST(BadBlockMgr, InitializeSetsUpListsAndRegistersWithThePlatform) {
    SchemeFixture f;
    f.BuildFrom(&Probe::Construct);
    Probe& p = f.As<Probe>();
    // With the flag set, the program and read counts both cover main area and spare, whatever
    // block and page are asked for.
    EXPECT_EQ(p.m_bProgSpare, 1u);
    EXPECT_EQ(p.NumWordsProgPerPageGet(3, 4), 2112u);
    EXPECT_EQ(p.NumWordsReadPerPageGet(3, 4), 2112u);
    EXPECT_EQ(p.m_post_info_cnt, 0u);
    EXPECT_EQ(LM_Phapi::m_BBMgr_p, f.scheme());
    EXPECT_NE(f.Debug().find(BBText::kParamChecksOn), std::string::npos);
    f.Destroy();
    // The platform holds a plain global pointer to the scheme. The destructor must clear it, or it
    // would point at freed memory.
    EXPECT_EQ(LM_Phapi::m_BBMgr_p, nullptr);
}

// The required-good area: start + count must lie within the device, without
// the sum wrapping around.
TEST(BadBlockMgr, RequiredGoodAreaMustFitTheDevice) {
    struct Case {
        u32 start, num;
        bool ok;
    } cases[] = {
        {0, 0, true},          {8192, 0, true},   {8193, 0, false},     {8000, 192, true},
        {8000, 193, false},    {1, 0xFFFFFFFFu, false}, {0xFFFFFFFFu, 2, false},
    };
    // 8000 + 192 = 8192 just fits and one more block fails. 8193 fails even with a count of 0. 1 +
    // 0xFFFFFFFF wraps to 0 in 32 bits, so a check of the plain sum would let it pass.
    for (const Case& c : cases) {
        SchemeFixture f;
        auto e = f.Raised([&] {
            f.Build(1, {{BadBlockMgr::m_setting_needed_good_blk_start, c.start},
                        {BadBlockMgr::m_setting_needed_good_blk_size, c.num}});
        });
        if (c.ok) {
            EXPECT_FALSE(e.has_value()) << c.start << "+" << c.num;
        } else {
            ExpectError(e, 553, BBText::kFile, BBText::kNeededGoodAreaTooLarge);
        }
        // Destroy is called after a failed Build as well, and nothing may be left behind in either
        // case.
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST(BadBlockMgr, SpareAreaSettingIsNamedInTheEventLog) {
    const std::pair<u32, const char*> cases[] = {
        {0, "unused"},    {1, "enabled"},          {2, "ecc"},       {3, "ecc linux"},
        {4, "update ecc field"}, {5, "ecc imx31"}, {6, "unkonw option"}, {99, "unkonw option"},
    };
    for (const auto& c : cases) {
        SchemeFixture f;
        f.Build(1, {{BadBlockMgr::m_setting_spare_area_type, c.first}});
        std::vector<std::string> want = {std::string("Bad blocking scheme = Skip Bad Blocks"),
                                         std::string(BBText::kSpareAreaSettings) + c.second};
        // The scheme name comes first because it is posted before the object is initialized; the
        // spare area line follows it.
        EXPECT_EQ(f.Events(), want);
        EXPECT_NE(f.Debug().find(BBText::kSpareAreaNote), std::string::npos);
    }
    // Without the setting there is neither an event nor a debug note, so an absent value differs
    // from the value 0, which is reported as "unused".
    SchemeFixture f;
    f.Build(1);
    EXPECT_EQ(f.Events().size(), 1u);
    EXPECT_EQ(f.Debug().find(BBText::kSpareAreaNote), std::string::npos);
}

TEST(BadBlockMgr, ListsNeedInitialize) {
    SchemeFixture f;
    // The object is constructed but not initialized, so its lists do not exist yet. Both calls
    // must raise error 32 rather than touch them, and the object must still be deletable
    // afterwards.
    BadBlockMgr* s = Probe::Construct(&f.params);
    ExpectError(f.Raised([&] { s->ReportBadBlock(1, 5); }), 32, BBText::kFile, BBText::kNotInitialized);
    ExpectError(f.Raised([&] { s->NewDevicesNotify(); }), 32, BBText::kFile, BBText::kNotInitialized);
    s->DeleteObj();
}

TEST(BadBlockMgr, ReportBadBlockListsPerSocketAndCountsBeyondTheList) {
    SchemeFixture f;
    // A maximum of 2 gives a list of 3 entries. The extra entry lets the later check tell "exactly
    // the maximum" from "too many".
    f.params.blk_bad_max = 2;
    f.BuildFrom(&Probe::Construct);
    Probe& p = f.As<Probe>();
    p.NewDevicesNotify();
    // The low four bits of 0xFFF5 are 0101, which selects DUT 0 and DUT 2.
    EXPECT_EQ(p.ReportBadBlock(0xFFF5, 10), 0);  // DUT 0 and 2; bits 4..15 ignored
    p.ReportBadBlock(0x1, 20);
    p.ReportBadBlock(0x1, 30);
    p.ReportBadBlock(0x1, 40);  // fourth on DUT 0: beyond the list of max + 1
    EXPECT_EQ(p.m_bad_blk_listed[0], 3u);
    // The found count goes on past the end of the list: four reports, three entries. Block 40 is
    // counted but not stored.
    EXPECT_EQ(p.m_bad_blk_found[0], 4u);
    EXPECT_EQ(p.m_bad_blk_listed[2], 1u);
    EXPECT_EQ(p.m_bad_blk_listed[1], 0u);
    EXPECT_EQ(p.m_bad_blk_list[0][2].blk, 30u);
    EXPECT_EQ(p.m_bad_blk_list[0][2].replace_blk, 0u);

    u32* table = nullptr;
    EXPECT_EQ(p.GetBadBlockTable(0, &table), 3u);
    EXPECT_EQ(std::vector<u32>(table, table + 3), (std::vector<u32>{10, 20, 30}));
    EXPECT_EQ(p.GetBadBlockTable(2, &table), 1u);
    // The return value is the number of valid entries; the places after it read 0. A caller must
    // go by the count, since 0 is also a block number.
    EXPECT_EQ(std::vector<u32>(table, table + 3), (std::vector<u32>{10, 0, 0}));
    ExpectError(f.Raised([&] { p.GetBadBlockTable(0, nullptr); }), 32, BBText::kFile, BBText::kAssertTableNull);
    // DUT indexes run from 0 to 3, so 4 is the first one refused.
    ExpectError(f.Raised([&] { p.GetBadBlockTable(4, &table); }), 32, BBText::kFile, BBText::kAssertDutRange);

    // New devices start with empty lists: both counts and the stored blocks return to 0.
    p.NewDevicesNotify();
    EXPECT_EQ(p.m_bad_blk_listed[0], 0u);
    EXPECT_EQ(p.m_bad_blk_found[0], 0u);
    EXPECT_EQ(p.m_bad_blk_list[0][0].blk, 0u);
}

TEST(BadBlockMgr, ExactlyTheMaximumPassesOneMoreFailsTheSocket) {
    SchemeFixture f;
    f.params.blk_bad_max = 3;
    f.BuildFrom(&Probe::Construct);
    Probe& p = f.As<Probe>();
    f.host().ClearEventLog();
    // DUT 0 has exactly the maximum of 3 and passes. DUT 1 has five, so it alone is reported, with
    // mask 0x2.
    EXPECT_FALSE(f.Scan({{0, {1, 2, 3}}, {1, {4, 5, 6, 7, 8}}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    const sim::FailReport& r = f.host().FailReports()[0];
    EXPECT_EQ(r.op, 6u);
    EXPECT_EQ(r.dut_mask, 0x2);
    EXPECT_EQ(r.address, 0u);
    EXPECT_EQ(r.data, 1u);
    // DUT 1 is socket 3; the list is full at max + 1 = 4; the text says 5.
    EXPECT_EQ(f.Events().back(), Format(BBText::kTooManyBadBlocks, 3, 5));
    // The check cuts the failed socket's list from 4 entries to the maximum of 3, so a later
    // translation steps over no more blocks than the device reserve allows for.
    EXPECT_EQ(p.m_bad_blk_listed[1], 3u);
    EXPECT_EQ(p.m_bad_blk_listed[0], 3u);
}

TEST(BadBlockMgr, Block0AndRequiredGoodAreaFailTheSocket) {
    SchemeFixture f;
    // The area covers blocks 100 to 109, first block included and start plus count excluded.
    f.BuildFrom(&Probe::Construct, {{BadBlockMgr::m_setting_needed_good_blk_start, 100},
                                    {BadBlockMgr::m_setting_needed_good_blk_size, 10}});
    f.host().ClearEventLog();
    // DUT 0: block 0 (then 50); DUT 1: 109 is the area's last block; DUT 2:
    // 110 just after it; DUT 3: block 0 first, then 99 just before the area.
    EXPECT_FALSE(f.Scan({{0, {0, 50}}, {1, {20, 109}}, {2, {110}}, {3, {0, 99}}}));
    std::vector<u8> masks;
    for (const auto& r : f.host().FailReports()) masks.push_back(r.dut_mask);
    // Reports come in DUT order with at most one per socket here; block 110 on DUT 2 is outside
    // the area and causes none.
    EXPECT_EQ(masks, (std::vector<u8>{0x1, 0x2, 0x8}));
    // The failure texts are the last events of the scan. They name socket numbers 4, 3 and 1,
    // which are DUT 0, 1 and 3.
    std::vector<std::string> fails(f.Events().end() - 3, f.Events().end());
    EXPECT_EQ(fails, (std::vector<std::string>{Format(BBText::kBlock0Bad, 4), Format(BBText::kBadInRequiredArea, 3),
                                               Format(BBText::kBlock0Bad, 1)}));
}

TEST(BadBlockMgr, HostAskingToStopMakesTheCheckStopButEverySocketIsJudged) {
    sim::HostConfig cfg;
    // A false answer from the host to a fail report is its request to stop.
    cfg.fail_report_answer = false;
    SchemeFixture f(cfg);
    f.Build(1);
    f.SetActive(0x1);  // the check does not look at the active sockets
    // Scan passes the request on by returning true. The second report shows that the loop did not
    // end at DUT 1, so DUT 3 was still judged.
    EXPECT_TRUE(f.Scan({{1, {0}}, {3, {0}}}));
    ASSERT_EQ(f.host().FailReports().size(), 2u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 0x2);
    EXPECT_EQ(f.host().FailReports()[1].dut_mask, 0x8);
}

TEST(BadBlockMgr, ShortReportsArePostedWhole) {
    SchemeFixture f;
    f.Build(1);
    // 0xD is 1101 in binary, so bit 1 is the one left out.
    f.SetActive(0xD);  // DUT 1 (socket 3) disabled
    f.host().ClearEventLog();
    // One line per DUT is expected in index order, which is socket 4 down to 1. A disabled socket
    // shows its blocks without a count, and an empty list shows a count of 0.
    f.Scan({{0, {5, 1000, 8000}}, {1, {7}}, {3, {}}});
    const std::vector<std::string> want = {
        "Skt4 bad blocks= < 3> 5, 1000, 8000,",
        "Skt3 bad blocks= <disabled>  7,",
        "Skt2 bad blocks= < 0>",
        "Skt1 bad blocks= < 0>",
    };
    EXPECT_EQ(f.Events(), want);
}

TEST(BadBlockMgr, LongReportsAreCutAfterCommas) {
    SchemeFixture f;
    // The list holds 19 + 1 = 20 entries while 25 blocks are reported, so the text has to say that
    // only 20 are listed.
    f.params.blk_bad_max = 19;
    f.Build(1);
    f.host().ClearEventLog();
    std::vector<u32> bad;
    // The numbers have four digits, so 20 entries of six characters each already exceed one
    // 85-character line.
    for (u32 i = 0; i < 25; ++i) bad.push_back(1000 + 37 * i);
    f.Scan({{2, bad}});
    // Socket 2's text, rebuilt from its lines (between socket 3's and socket 1's).
    std::string want = "Skt2 bad blocks= <25> found(only 20 listed)";
    for (u32 i = 0; i < 20; ++i) want += " " + std::to_string(bad[i]) + ",";
    const auto& ev = f.Events();
    // rfind with position 0 tests for a prefix. Continuation lines carry no socket prefix, so all
    // lines from "Skt2" up to "Skt1" belong to socket 2.
    auto first = std::find_if(ev.begin(), ev.end(), [](const std::string& e) { return e.rfind("Skt2", 0) == 0; });
    auto last = std::find_if(ev.begin(), ev.end(), [](const std::string& e) { return e.rfind("Skt1", 0) == 0; });
    ASSERT_LT(first, last);
    std::string got;
    for (auto it = first; it != last; ++it) {
        EXPECT_LE(it->size(), 85u) << *it;
        EXPECT_EQ(it->back(), ',') << *it;
        got += *it;
    }
    EXPECT_GT(last - first, 1);
    // Joining the pieces must give the exact text, so the splitter may neither drop nor add a
    // character at a cut.
    EXPECT_EQ(got, want);
    // The number in the text is one more than the full list, 20 + 1 = 21, and not the 25 blocks
    // found.
    EXPECT_EQ(f.Events().back(), Format(BBText::kTooManyBadBlocks, 2, 21));
}

TEST(BadBlockMgr, ReportCountsItsCalls) {
    SchemeFixture f;
    f.BuildFrom(&Probe::Construct);
    f.Scan({});
    f.Scan({});
    // The counter rises once per scan, even when no bad block was reported.
    EXPECT_EQ(f.As<Probe>().m_post_info_cnt, 2u);
}

// MgrLogMsg: texts of up to 85 characters are one line; longer ones are cut
// after the last comma within each 85 characters.
TEST(BadBlockMgr, LineSplitter) {
    SchemeFixture f;
    f.Build(1);
    BadBlockMgr& s = *f.scheme();
    // MgrLogMsg takes a writable char buffer, so the text is copied and terminated first. The log
    // is cleared so that the result holds only the lines of this call.
    auto split = [&](std::string text, int len) {
        f.host().ClearEventLog();
        std::vector<char> buf(text.begin(), text.end());
        buf.push_back('\0');
        s.MgrLogMsg(buf.data(), len);
        return f.Events();
    };
    // 40 + 1 + 44 = 85 characters, the longest text that stays on one line; its comma must not
    // cause a cut.
    const std::string s85 = std::string(40, 'a') + "," + std::string(44, 'b');
    EXPECT_EQ(split(s85, 200), std::vector<std::string>{s85});
    // 86 characters: the cut is at the last comma at or before the 85th.
    const std::string s86 = std::string(10, 'a') + "," + std::string(72, 'b') + "," + "cc";
    ASSERT_EQ(s86.size(), 86u);
    // The commas are the 11th and the 84th character. The later one wins, so the first line has 84
    // characters and "cc" goes to the next.
    EXPECT_EQ(split(s86, 200), (std::vector<std::string>{s86.substr(0, 84), s86.substr(84)}));
    const std::string comma85 = std::string(84, 'x') + "," + "y";
    // A comma that is itself the 85th character still belongs to the first line.
    EXPECT_EQ(split(comma85, 200), (std::vector<std::string>{comma85.substr(0, 85), "y"}));
    // No comma in a window: cut after 85 characters; nothing is lost.
    const std::string plain(200, 'z');
    EXPECT_EQ(split(plain, 300), (std::vector<std::string>{plain.substr(0, 85), plain.substr(85, 85), plain.substr(170)}));
    // len bounds the text.
    EXPECT_EQ(split("abc,def", 3), std::vector<std::string>{"abc"});
    // A length of 0 still posts one line, an empty one.
    EXPECT_EQ(split("abc", 0), std::vector<std::string>{""});
    // A list of numbers is never cut inside a number.
    std::string list;
    // Each entry takes six characters, so 14 of them, 84 characters, fit in a line and the cut
    // falls on an entry's comma.
    for (int i = 0; i < 60; ++i) list += " " + std::to_string(1000 + i * 7) + ",";
    std::string joined;
    for (const std::string& l : split(list, (int)list.size() + 1)) {
        EXPECT_LE(l.size(), 85u);
        EXPECT_EQ(l.back(), ',');
        joined += l;
    }
    EXPECT_EQ(joined, list);
}

// ---------------------------------------------------------------- page rule

TEST(BadBlockMgr, PageDataPointsIntoTheWindow) {
    SchemeFixture f;
    f.Build(1);
    // The window covers three blocks from block 10 on, so offsets within the image and positions
    // within the window differ.
    ImagePageInfo& w = f.Window(10, 3);
    for (u32 blk = 10; blk < 13; ++blk)
        for (u32 page : {0u, 1u, 63u}) {
            auto r = f.Page(blk, page, w);
            EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
            for (int d = 0; d < 4; ++d) {
                EXPECT_EQ(r.offset[d], (long long)f.PageOffset(blk, page));
                // In common mode the four DUTs share one data pointer.
                EXPECT_EQ(r.data[d], r.data[0]);
            }
            // Comparing image content shows that the pointer leads to the right page, which the
            // offset alone would not prove.
            EXPECT_EQ(r.data[0][5], SchemeFixture::ImageByte(f.PageOffset(blk, page) + 5));
        }
    u8* data = nullptr;
    f->PageDataGetRead(11, 2, data, w);
    // The read form returns the same address as the program form for the same page and window.
    EXPECT_EQ(data, f.Page(11, 2, w).data[0]);
}

TEST(BadBlockMgr, PageDataRangeChecksAreError40) {
    SchemeFixture f;
    f.Build(1);
    const u32 n = f->NumBlocksProgGet();  // 8032
    ASSERT_EQ(n, 8032u);
    auto err40 = [&](std::function<void()> fn) {
        // Range errors carry code 40 and no text, hence the null message.
        ExpectError(SchemeFixture::Raised(fn), 40, BBText::kFile, nullptr);
    };
    // The last page of the last block is served; the block after it is not.
    EXPECT_EQ(f.Page(n - 1, 63).offset[0], (long long)f.PageOffset(n - 1, 63));
    err40([&] { f.Page(n, 0); });
    err40([&] { f.Page(5, 64); });
    // Beyond the image.
    f.params.img_blocks = 100;
    // Scheme 0 counts the smaller of device and image, so with 100 image blocks block 100 is the
    // first one refused.
    f.Build(0);
    err40([&] { f.Page(100, 0); });
    f.params.img_blocks = 8192;
    f.Build(1);
    // A window one byte short of the page's last spare byte.
    ImagePageInfo& w = f.Window(7, 1);
    // The window is copied, so that the full one stays available for the checks further down.
    ImagePageInfo shortw = w;
    shortw.end_data_p -= 1;
    // Page 62 ends a whole page earlier and still fits; only page 63 needs the byte that was taken
    // away.
    EXPECT_NO_THROW(f.Page(7, 62, shortw));
    err40([&] { f.Page(7, 63, shortw); });
    // Pages before the window's start, past its end, and far past it.
    err40([&] { f.Page(6, 63, w); });
    // The window holds block 7 alone, 64 pages, so this is the first page after its end. The two
    // calls below try distances far outside on either side.
    err40([&] { f.Page(8, 0, w); });
    err40([&] { f.Page(2000, 0, w); });
    err40([&] { f.Page(0, 0, w); });
}

// ---------------------------------------------------------------- skip utility

TEST(BadBlockMgr, SkipUtilityStepsOverListedBlocksFromStart) {
    SchemeFixture f;
    f.Build(1);
    f.Scan({{0, {5, 6}}, {1, {3, 4}}, {2, {3, 4, 5}}});
    // This calls the base's utility directly and not the scheme's virtual translation, so the base
    // behaviour is tested by itself.
    auto skip = [&](u32 l, u32 start) {
        std::array<u32, 4> p{};
        f->BlockNumTranslate_Skip(l, p.data(), start);
        return p;
    };
    // Bad blocks reached on the way count too. On DUT 2, with 3, 4 and 5 bad, logical 5 moves on
    // by three to 8; on DUT 0, with 5 and 6 bad, it moves by two to 7.
    EXPECT_EQ(skip(5, 0), (std::array<u32, 4>{7, 7, 8, 5}));
    EXPECT_EQ(skip(3, 0), (std::array<u32, 4>{3, 5, 6, 3}));
    EXPECT_EQ(skip(3, 4), (std::array<u32, 4>{3, 3, 3, 3}));  // below start: as it is, bad or not
    // Bad blocks below the start are left out of the count: DUT 1 steps over 4 but not 3, so
    // logical 4 becomes 5.
    EXPECT_EQ(skip(4, 4), (std::array<u32, 4>{4, 5, 6, 4}));
    EXPECT_EQ(skip(6, 7), (std::array<u32, 4>{6, 6, 6, 6}));
}

TEST(BadBlockMgr, SkipUtilityFailsOnlyForActiveSocketsBeyondTheDevice) {
    SchemeFixture f;
    f.Build(1);
    f.Scan({{2, {8000, 8001}}});
    std::array<u32, 4> p{};
    // DUT 2 has two bad blocks before the target, so 8190 becomes 8192, one past the last block
    // 8191.
    ExpectError(f.Raised([&] { f->BlockNumTranslate_Skip(8190, p.data(), 0); }), 40, BBText::kFile, nullptr);
    f.SetActive(0xB);  // DUT 2 inactive: it may end beyond the device
    f->BlockNumTranslate_Skip(8190, p.data(), 0);
    // The inactive socket's entry still holds 8192, which is out of range, so a caller must not
    // use the result of a disabled socket.
    EXPECT_EQ(p, (std::array<u32, 4>{8190, 8190, 8192, 8190}));
}

// The one-walk translation gives what counting again over each newly covered
// range gives, for lists in order and out of order.
TEST(BadBlockMgr, SkipWalkMatchesRecounting) {
    SchemeFixture f;
    f.params.blk_bad_max = 60;
    f.BuildFrom(&Probe::Construct);
    Probe& p = f.As<Probe>();
    // The reference method counts the bad blocks between lo and phys, moves phys on by that number
    // and repeats over the newly covered part until it finds none. For the list 3, 4 and logical
    // 3: one hit moves it to 4, one more to 5, then none, so 5. A logical block below start gives
    // an empty range and stays as it is.
    auto recount = [&](const std::vector<u32>& list, u32 logical, u32 start) {
        u32 phys = logical, lo = start;
        for (;;) {
            u32 k = 0;
            for (u32 b : list)
                if (b >= lo && b <= phys) ++k;
            if (k == 0) return phys;
            lo = phys + 1;
            phys += k;
        }
    };
    // A fixed seed makes each run use the same lists, so the values printed on a failure can be
    // reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<u32> list;
        const u32 n = rng() % 60;
        // Up to 59 draws from 200 blocks can repeat a number. A repeated entry counts twice in the
        // reference, and the walk must agree.
        for (u32 i = 0; i < n; ++i) list.push_back(rng() % 200);
        // Even rounds are sorted and odd ones keep the random order, so the walk may not depend on
        // an ascending list.
        if (round % 2 == 0) std::sort(list.begin(), list.end());
        for (u32 i = 0; i < n; ++i) p.m_bad_blk_list[1][i].blk = list[i];
        // The entries are written past ReportBadBlock, so the count has to be set by hand. It also
        // hides what longer lists of earlier rounds left behind.
        p.m_bad_blk_listed[1] = n;
        for (u32 start : {0u, 17u, 150u})
            for (u32 l = 0; l < 220; l += 3)
                ASSERT_EQ(p.SkipBlockGet(1, l, start), recount(list, l, start)) << round << " " << l << " " << start;
    }
}

// ---------------------------------------------------------------- byte order

TEST(BadBlockMgr, ByteOrderOperationsRaise553) {
    SchemeFixture f;
    f.params.data_width = 16;
    f.params.mainarea_words = 1024;
    f.params.spare_words = 32;
    f.Build(1);
    u8 buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The length is in bytes: the first four are swapped in pairs and the last four stay as they
    // were.
    f->BBMgr_SwapEndian(buf, 4, nullptr, 0);  // bus width 16, in place
    EXPECT_EQ(std::vector<u8>(buf, buf + 8), (std::vector<u8>{2, 1, 4, 3, 5, 6, 7, 8}));
    // Three bytes do not make whole 16-bit words, so the call is refused.
    ExpectError(f.Raised([&] { f->BBMgr_SwapEndian(buf, 3, nullptr, 16); }), 553, BBText::kFile,
                kMsgWrongParametersA);
    ExpectError(f.Raised([&] { f->BBMgr_SwapEndian(nullptr, 4, nullptr, 8); }), 553, BBText::kFile,
                kMsgWrongParameters1);
    // 12 is not a width the function accepts, even though the buffer and length are valid.
    ExpectError(f.Raised([&] { f->BBMgr_SwapEndian(buf, 4, nullptr, 12); }), 553, BBText::kFile,
                kMsgWrongParameters2);
    u8 words[4] = {0x00, 0x12, 0x00, 0x34}, bytes[2] = {0, 0};
    // On a 16-bit device each table byte sits in the second byte of its word, so the words 00 12
    // and 00 34 pack into 12 34.
    f->BBTable_Flexmemcpy(bytes, words, 2, 8);
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[1], 0x34);
    ExpectError(f.Raised([&] { f->BBTable_Flexmemcpy(bytes, words, 2, 32); }), 553, BBText::kFile,
                kMsgBBTableFlexmemcpyError);
}

// ---------------------------------------------------------------- settings and sizes

TEST(BadBlockMgr, RequiredSettingNamesTheCallersSource) {
    SchemeFixture f;
    f.Build(1, {{"Some setting", 42}});
    u32 v = 0;
    f->SFValueGetPrivate("Some setting", &v, 10, "..\\BBMgr_Caller");
    EXPECT_EQ(v, 42u);
    // The source name passed by the caller, and not the base's own, must appear in the error, so
    // that a missing setting is traced to the scheme that asked for it.
    auto e = f.Raised([&] { f->SFValueGetPrivate("Absent setting", &v, 10, "..\\BBMgr_Caller"); });
    ExpectError(e, 553, "..\\BBMgr_Caller", "Missing parameter: Absent setting");
}

TEST(BadBlockMgr, UserDataSizeCheck) {
    struct Case {
        const char* size;
        u32 dev_user_max, avail_beg, img_beg, avail_end, img_end, max;
        const char* text;  // null: passes
        int a, b;
    } cases[] = {
        {"1000", 0, 0, 0, 0, 0, 1000, nullptr, 0, 0},
        {"1001", 0, 0, 0, 0, 0, 1000, BBText::kUserDataTooLarge, 1001, 1000},
        {"5000", 4000, 0, 0, 100, 50, 9000, BBText::kUserDataWholeTooLarge, 5000, 4000},
        {"3000", 4000, 0, 10, 100, 200, 9000, BBText::kUserDataDieTooLarge, 190, 100},
        {"3000", 4000, 0, 10, 500, 200, 400, BBText::kUserDataSchemeTooLarge, 500, 400},
        {"3000", 4000, 0, 10, 500, 200, 500, nullptr, 0, 0},
    };
    // With dev_user_max 0 the file size is held against max, and 1000 of 1000 passes. Otherwise
    // the size must fit dev_user_max, then the die image the available range, 200 - 10 = 190
    // against 100, and last that range must fit max, 500 against 400. Equal values pass.
    for (const Case& c : cases) {
        SchemeFixture f;
        // The host supplies the size as text, which the check has to turn into a number.
        f.host().Config().properties[0x12] = c.size;
        f.params.dev_user_max = c.dev_user_max;
        f.params.die_avail_beg = c.avail_beg;
        f.params.die_img_beg = c.img_beg;
        f.params.die_avail_end = c.avail_end;
        f.params.die_img_end = c.img_end;
        f.Build(1);
        auto e = f.Raised([&] { f->UserDataSizeCheck(c.max); });
        if (!c.text) {
            EXPECT_FALSE(e.has_value()) << c.size;
            // Passing cases have no message to compare.
            continue;
        }
        char msg[300];
        std::snprintf(msg, sizeof msg, BBText::kUserDataFormat, c.text, c.a, c.b);
        ExpectError(e, 41, BBText::kFile, msg);
    }
}

// ---------------------------------------------------------------- defaults

TEST(BadBlockMgr, DefaultsSchemesRelyOn) {
    SchemeFixture f;
    f.Build(1);
    BadBlockMgr& s = *f.scheme();
    // The outputs start with values the defaults would not write, so the checks below can tell
    // "left alone" from "set to zero".
    int counts[4] = {9, 9, 9, 9};
    u32* blocks[4] = {nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(s.GetBlocksToMarkBad(counts, blocks, nullptr, nullptr), 2);
    EXPECT_EQ(counts[0], 9);
    EXPECT_FALSE(s.FillBadBlocksWithZeros());
    EXPECT_FALSE(s.EraseBadBlockBeforeFillWithZeros());
    EXPECT_FALSE(s.HasSpecialBBmark());
    EXPECT_EQ(s.GetSpecialBBmark(), nullptr);
    EXPECT_EQ(s.GetNumBlocksPreProg(), 0u);
    u32 phys[4] = {7, 7, 7, 7};
    // -1 says that there is no such block, and the caller's array stays unchanged.
    EXPECT_EQ(s.GetPreProgBlock(0, phys), -1);
    EXPECT_EQ(phys[0], 7u);
    EXPECT_FALSE(s.BBMDisturbBlankCheck());
    EXPECT_EQ(s.BB_QueryStyle(), BBMARK_DEFAULT);
    EXPECT_EQ(s.BB_InitialHandleBBMark(), 1);
    int page = 5;
    // The null pointers in these calls show that the defaults answer without using their
    // arguments.
    EXPECT_EQ(s.BB_MarkQueryPage(0, 1, page, nullptr, nullptr), 0);
    EXPECT_EQ(page, 5);
    EXPECT_EQ(s.BB_MarkAnalyzePageResult(0, 1, nullptr), 0xFF00);
    EXPECT_EQ(s.BB_MarkGetNumPages(1), 0);
    int block = 3;
    EXPECT_EQ(s.BB_TableQueryPage(0, block, page), 0);
    EXPECT_EQ(block, 3);
    EXPECT_EQ(s.BB_TableAnalyzeResult(0, nullptr), 0);
    EXPECT_EQ(s.BB_TableGetNumPages(), 0);
    EXPECT_FALSE(s.BB_GetBadBlockInfo(nullptr));
    EXPECT_EQ(s.GetPIValue(nullptr, 0), 0u);
    EXPECT_EQ(s.QueryExpOnChipECCState(4), 0);
    EXPECT_FALSE(s.NeedBBMStyleErase());
    EXPECT_EQ(s.ErrorBitsAllowedPerSector(4), -1);
    EXPECT_EQ(s.TotallyErrorBitsAllowedInBlock(4), -1);
    EXPECT_EQ(s.ReportBackBadBlock(nullptr), 0);
    // Socket numbers mirror the DUT order: 1 becomes 4 and 4 becomes 1.
    EXPECT_EQ(BadBlockMgr::SocketNumChange(1), 4u);
    EXPECT_EQ(BadBlockMgr::SocketNumChange(4), 1u);
}

// ---------------------------------------------------------------- memory

// A scheme whose Initialize takes host memory and then raises: the memory
// is still given back by the destructor.
class Grabber : public BBMgr_Skip {
public:
    Grabber(const BB_SCHEME_ARGS& a) : BBMgr_Skip(a) {}
    ~Grabber() override = default;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<Grabber>(p); }
    void Initialize() override {
        // The base must be initialized first, so that the error below is raised from a scheme that
        // is already set up.
        BadBlockMgr::Initialize();
        m_buf.TryTake(m_api_p, 100);
        // The scratch buffer is a local, so unwinding gives it back when the error is raised;
        // m_buf is a member and lives until the object is destroyed.
        HostArray<u8> scratch;
        scratch.TryTake(m_api_p, 64);
        MgrErrorRaise(553, __LINE__, "..\\Grabber", "late failure");
    }
    HostArray<u8> m_buf;
};

TEST(BadBlockMgr, HostErrorsLeaveNothingBehind) {
    SchemeFixture f;
    ExpectError(f.Raised([&] { f.BuildFrom(&Grabber::Construct); }), 553, "..\\Grabber", "late failure");
    // Only m_buf remains. A count of 2 would mean that the local buffer was not released during
    // unwinding.
    EXPECT_EQ(f.host().LiveBuffers(), 1u);  // the scheme's own, until it is destroyed
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

// A constructor that raises gives its aligned-buffer block back.
class FailingCtor : public BBMgr_Skip {
public:
    // When this body raises, C++ destroys the base part that is already complete but does not run
    // a destructor for FailingCtor. The caller gets no pointer, so BBSchemeNew has to return the
    // memory block itself.
    FailingCtor(const BB_SCHEME_ARGS& a) : BBMgr_Skip(a) {
        MgrErrorRaise(553, __LINE__, "..\\FailingCtor", "no");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<FailingCtor>(p); }
};

TEST(BadBlockMgr, ConstructorErrorsGiveTheObjectMemoryBack) {
    SchemeFixture f;
    ASSERT_TRUE(f.Raised([&] { FailingCtor::Construct(&f.params); }).has_value());
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
    BadBlockMgr* a = Probe::Construct(&f.params);
    BadBlockMgr* b = Probe::Construct(&f.params);
    // Two schemes can exist at once, each in its own block, and each DeleteObj gives back just
    // one.
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 2);
    b->DeleteObj();
    a->DeleteObj();
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
}

TEST(BadBlockMgr, DestructorLine) {
    SchemeFixture f;
    f.BuildFrom(&Probe::Construct);
    f.DebugClear();
    f.Destroy();
    // Probe prints no line of its own, so only the skip scheme and the base appear.
    EXPECT_EQ(f.Debug(), std::string(BBText::kDtorSkip) + BBText::kDtor);
    EXPECT_EQ(f.Leaks(), "");
}

}  // namespace
