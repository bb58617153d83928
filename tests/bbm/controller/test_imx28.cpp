// "Generic MPF NFC IMX28 BBT" (281): the i.MX28 BCH-8 parity against known
// answers and a bit-serial reference, the page formats (FCB parity, DBBT
// header and table, ChipID page), and the scheme: settings, selection, the
// boot area kept in place, the generated pages per socket, the FCB check,
// the ChipID window and the DBBT read-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "bbm/SchemeFixture.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/controller/Imx28BootPages.h"
#include "bbm/controller/Imx28Ref.h"
#include "bbm/mpf/QmpSettings.h"

namespace {

using bbmtest::QmpSettings;
using bbmtest::SchemeFixture;
using bbmtest::Settings;
using Bytes = std::vector<u8>;
using P13 = std::array<u8, 13>;

const u32 N = 8192;
// The tests share one page layout: 10 metadata bytes, then four chunks of 512 data bytes with 13
// parity bytes behind each. Chunk c starts its data at 525 * c + 10 and its parity at 525 * c +
// 522, so the last parity ends at 2109 and bytes 2110 and 2111 belong to no chunk.
const u32 kPage = 2112;
const u32 kBlockBytes = 64 * kPage;

P13 Encode(const Bytes& m) {
    P13 p{};
    imx28::Bch8Parity(m.data(), (u32)m.size(), p.data());
    return p;
}

// The encoder and the bit-serial reference are each held to the same fixed answers, so a mismatch
// shows which of the two is off. The later tests lean on the reference alone.
TEST(Imx28Bch, KnownAnswersAndTheBitSerialReference) {
    struct Case {
        const char* what;
        Bytes message;
        P13 parity;
    };
    Bytes ff(512, 0xFF), at463(512, 0), abc(512, 0), bit0(512, 0);
    at463[463] = 0xFF;
    abc[0] = 'a', abc[1] = 'b', abc[2] = 'c';
    bit0[0] = 0x01;
    const Case cases[] = {
        {"zeros", Bytes(512, 0), P13{}},
        {"0xFF", ff, {0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52}},
        {"0xFF at 463", at463, {0x92, 0x2A, 0xBD, 0x77, 0x36, 0x7E, 0xE7, 0xBD, 0x28, 0x20, 0x22, 0x28, 0x92}},
        {"abc", abc, {0x76, 0xFE, 0x33, 0xFB, 0x1A, 0x20, 0xC3, 0xB2, 0x6F, 0x39, 0xE8, 0xBE, 0x0D}},
        {"bit 0 of byte 0", bit0, {0x19, 0x9F, 0x9D, 0xB0, 0xD8, 0x5A, 0xEA, 0xC5, 0x3B, 0xA3, 0xE8, 0x6D, 0xF7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Encode(c.message), c.parity);
        EXPECT_EQ(imx28ref::Parity(c.message.data(), c.message.size()), c.parity);
    }
}

TEST(Imx28Bch, EachChunkOfAPageCoversItsOwnBytesChunkZeroTheMetadataToo) {
    Bytes page(kPage);
    // 37 * i repeats every 256 bytes; the i >> 7 term makes bytes 256 apart differ by 2, so parity
    // taken from a wrong offset does not match by chance of the pattern.
    for (u32 i = 0; i < kPage; ++i) page[i] = (u8)(i * 37 + (i >> 7));
    for (u32 c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        P13 p{};
        ASSERT_TRUE(imx28::BCH_8bits_m13(page.data(), kPage, c, p.data()));
        EXPECT_EQ(p, imx28ref::ChunkParity(page, c));
    }
    // A page has chunks 0 to 3, so index 4 is refused with false.
    P13 p{};
    EXPECT_FALSE(imx28::BCH_8bits_m13(page.data(), kPage, 4, p.data()));
    // The 10 bytes in front of chunk 0's data count.
    EXPECT_NE(imx28ref::ChunkParity(page, 0), imx28ref::Parity(page.data() + 10, 512));
    imx28::AddParity(page.data(), kPage);
    for (u32 c = 0; c < 4; ++c) EXPECT_EQ(imx28ref::StoredParity(page, c), imx28ref::ChunkParity(page, c)) << c;
}

TEST(Imx28Pages, FcbParityPageCountAndTableCapacity) {
    const std::pair<u8, u8> parity[] = {{0x00, 0x00}, {0xFF, 0x06}, {0x01, 0x1C}};
    for (const auto& c : parity) EXPECT_EQ(imx28::FcbParity(c.first), c.second) << (int)c.first;
    // A count that is an exact multiple of 512 already opens another page: 511 gives 1, 512 gives
    // 2 and 1024 gives 3.
    const std::pair<u32, u32> pages[] = {{0, 1}, {511, 1}, {512, 2}, {1024, 3}};
    for (const auto& c : pages) EXPECT_EQ(imx28::DbbtPageCount(c.first), c.second) << c.first;
    // Entries 0..125 fill chunk 0's data from byte 18; 126 opens chunk 1's.
    EXPECT_EQ(imx28::DbbtEntryOffset(0), 18u);
    // 18 + 4 * 125 = 518, so entry 125 ends at 521, right before chunk 0's parity at 522..534.
    // Entry 126 has to jump over those 13 bytes to 535.
    EXPECT_EQ(imx28::DbbtEntryOffset(125), 518u);
    EXPECT_EQ(imx28::DbbtEntryOffset(126), 535u);
    // The list ends before the bad-block mark byte 2048.
    EXPECT_EQ(imx28::DbbtCapacity(kPage, 2048), 497u);
    // Chunk 0 holds 126 entries and chunks 1 and 2 hold 128 each, so entry 382 opens chunk 3 at
    // 1585. Entry 496 then sits at 1585 + 4 * 114 = 2041 and ends at 2044; one more would cover
    // 2045..2048 and overwrite the mark byte.
    EXPECT_LT(imx28::DbbtEntryOffset(496) + 3, 2048u);
}

TEST(Imx28Pages, AFullTablePageKeepsItsParityAndTheMarkByte) {
    std::vector<BadBlockMgr::BadBlkTable> list(498);
    // Each entry gets its own value, so one that is lost, shifted or overwritten by a chunk's
    // parity shows in the read-back below.
    for (u32 k = 0; k < list.size(); ++k) list[k] = {0x01020300u + k, 0};
    Bytes page(kPage, 0x5A);
    // One entry too many is refused before anything is written: the page must keep its 0x5A fill.
    EXPECT_FALSE(imx28::BuildDbbtTable(page.data(), kPage, 2048, list.data(), 498));
    EXPECT_EQ(page, Bytes(kPage, 0x5A));
    ASSERT_TRUE(imx28::BuildDbbtTable(page.data(), kPage, 2048, list.data(), 497));
    EXPECT_EQ(page[2048], 0xFF);
    EXPECT_EQ(imx28::DbbtTableCount(page.data()), 497u);
    for (u32 k = 0; k < 497; ++k) ASSERT_EQ(imx28::DbbtTableEntry(page.data(), k), list[k].blk) << k;
    for (u32 c = 0; c < 4; ++c) EXPECT_EQ(imx28ref::StoredParity(page, c), imx28ref::ChunkParity(page, c)) << c;
    // These two bytes follow the last chunk's parity. The builder has to clear them, since the
    // page came in filled with 0x5A.
    EXPECT_EQ(page[2110], 0);
    EXPECT_EQ(page[2111], 0);
}

// ------------------------------------------------------------ the scheme

// An image of 16 blocks of 0xFF whose block 4 page 0 is the DBBT page.
Bytes Image16() {
    // Block 4 is the first block of the second default partition, where the scheme looks for the
    // DBBT page when it has to create the tables.
    Bytes img(16 * kBlockBytes, 0xFF);
    u8* dbbt = img.data() + 4 * kBlockBytes;
    for (u32 i = 0; i < kPage; ++i) dbbt[i] = 0;
    dbbt[14] = 'D', dbbt[15] = 'B', dbbt[16] = 'B', dbbt[17] = 'T';
    dbbt[2048] = 0xFF;
    return img;
}

// A page whose FCB matches: checksum at 12..15, parity bytes 524..1035.
Bytes FcbPage() {
    // The order of the steps matters: the checksum at 12..15 is the complement of the byte sum
    // over 16..523, and the parity covers 12..523, so the checksum must be in place before the
    // parity bytes are computed.
    Bytes p(kPage, 0xFF);
    u32 sum = 0;
    for (u32 i = 16; i < 524; ++i) sum += p[i] = (u8)(i * 11);
    PutLE32(p.data() + 12, ~sum);
    for (u32 k = 0; k < 512; ++k) p[524 + k] = imx28::FcbParity(p[12 + k]);
    return p;
}

// Copies count single bytes starting at from; the caller keeps the range inside the buffer.
Bytes Bytes32(const u8* p, u32 from, u32 count) { return Bytes(p + from, p + from + count); }

class Imx28 : public ::testing::Test {
protected:
    // Sets up the scheme with all four sockets active. The default parts are 0..3 and 4..7, both
    // filled completely by four image blocks each, and 8 up to the device end with 8 image blocks
    // and plenty of spares.
    void Build(Settings extra = {}, std::vector<bbmtest::QmpPart> parts = {{0, 3, 4}, {4, 7, 4}, {8, N - 1, 8}}) {
        // Image16 is only the fallback, so a test that needs other contents must put its image on
        // the host before calling Build.
        if (f.host().Image().empty()) f.host().Image() = Image16();
        Settings s = QmpSettings(parts);
        // Pushed before the extra settings, so a value for the same key in extra comes later and
        // wins.
        s.push_back({ImxNfcText::kSettingBbtEnabled, 1});  // unless extra says 0
        s.insert(s.end(), extra.begin(), extra.end());
        f.Build(281, s);
        f.SetActive(0xF);
    }
    std::optional<sim::HostError> BuildRaised(Settings extra) {
        return SchemeFixture::Raised([&] { Build(extra); });
    }
    // Compares whole lines, so a text with arguments has to be formatted completely before the
    // lookup.
    bool EventHas(const std::string& line) {
        for (const auto& e : f.Events())
            if (e == line) return true;
        return false;
    }
    // A one-page window holding `page` (kept while the test runs).
    ImagePageInfo& PageWindow(const Bytes& page, u32 block, u32 bytes = kPage) {
        // The copy is resized before its address is taken, because resizing may move the buffer. A
        // size below a page cuts the contents, a larger one pads them with 0xFF.
        m_pages.push_back(page);
        m_pages.back().resize(bytes, 0xFF);
        ImagePageInfo w{};
        w.beg_data_p = m_pages.back().data();
        // The end pointer is inclusive: it addresses the last byte, not the one after it.
        w.end_data_p = w.beg_data_p + bytes - 1;
        w.first_block = block;
        w.num_blocks = 1;
        m_infos.push_back(w);
        return m_infos.back();
    }
    // PageDataGet of block 0 page 0 holding `fcb`.
    void FcbPageGet(const Bytes& fcb) {
        // Fetching block 0 page 0 is what runs the FCB check. The ChipID tests call this first,
        // because the ChipID page is generated only once an FCB has matched.
        ImagePageInfo& w = f.Window(0, 1);
        std::copy(fcb.begin(), fcb.end(), w.beg_data_p);
        f.Page(0, 0, w);
    }
    SchemeFixture f;
    // Deques, because adding at the end leaves earlier elements in place. Windows handed out
    // before, and the page buffers they point into, stay valid when a test makes another window.
    std::deque<Bytes> m_pages;
    std::deque<ImagePageInfo> m_infos;
};

TEST_F(Imx28, SettingsAndImageRefusals) {
    struct Case {
        const char* what;
        Settings settings;
        bool shortImage;
        u32 code;
        std::string message;
    };
    const Case cases[] = {
        {"ChipID block past the device", {{Imx28Text::kSettingChipIdBlock, N}}, false, 553,
         "ChipID-Sector 8192 lies beyond the device."},
        {"BBT Enabled 2", {{ImxNfcText::kSettingBbtEnabled, 2}}, false, 553, ImxNfcText::kBbtEnabledRange},
        {"image DBBT page not in the image", {{Imx28Text::kSettingDbbtCreate, 1}}, true, 553,
         Imx28Text::kImageBufGetFailed},
        {"image DBBT page without its signature", {{Imx28Text::kSettingDbbtCreate, 1}, {Imx28Text::kSettingFcbCopies, 5}},
         false, 553, Imx28Text::kImageDbbtSignature},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The short image has blocks 0..3 only, so the DBBT page in block 4 lies past its end.
        // With 5 FCB copies the signature check fails on the full image too, as Image16 carries
        // the signature in block 4 alone.
        f.host().Image() = c.shortImage ? Bytes(4 * kBlockBytes, 0xFF) : Image16();
        const auto e = BuildRaised(c.settings);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->message, c.message);
        EXPECT_EQ(e->file, bbmtest::UnitFile(281));
        // The host outlives the scheme, so settings of this case are removed by hand; otherwise
        // they would still apply to the next one.
        f.Destroy();
        f.host().EraseSetting(Imx28Text::kSettingChipIdBlock);
        f.host().EraseSetting(ImxNfcText::kSettingBbtEnabled);
        f.host().EraseSetting(Imx28Text::kSettingDbbtCreate);
        f.host().EraseSetting(Imx28Text::kSettingFcbCopies);
    }
    // A DBBT page whose last chunk is not the known answer's content is fine.
    Bytes img = Image16();
    // 1585..2096 is the data of chunk 3, filled here with something other than zeros.
    for (u32 i = 1585; i < 2097; ++i) img[4 * kBlockBytes + i] = (u8)(i * 7);
    f.host().Image() = img;
    EXPECT_FALSE(BuildRaised({{Imx28Text::kSettingDbbtCreate, 1}}));
    EXPECT_FALSE(f.Scan({{0, {7}}}));
    const auto p = f.Page(4, 0);
    ASSERT_NE(p.data[0], nullptr);
    // The header page is built on top of the image's page: byte 1600 must still be 0xC0, the low
    // byte of 1600 * 7, and not zero.
    EXPECT_EQ(p.data[0][1600], img[4 * kBlockBytes + 1600]);
}

TEST_F(Imx28, BbtDisabledSelectsTheLastPartitionsTopBlocks) {
    Build({{ImxNfcText::kSettingBbtEnabled, 0},
           {Imx28Text::kSettingChipIdProg, 1},
           {Imx28Text::kSettingChipIdBlock, 300}},
          {{0, 3, 4}, {4, 7, 4}, {100, 199, 10}});
    for (u32 b = 0; b < 400; ++b) {
        // Ten image blocks in partition 100..199 select its top ten, 190..199. Blocks 0..7 belong
        // to the first two partitions and 300 is the ChipID block.
        const bool in = b < 8 || (b >= 190 && b <= 199) || b == 300;
        EXPECT_EQ(f.host().Selected(1, b), in) << b;
    }
    EXPECT_TRUE(EventHas("iMX28 - Enabled CHIP_ID Block: 300"));
    // The top blocks go on the partition's top good blocks.
    EXPECT_FALSE(f.Scan({{1, {150, 195}}}));
    EXPECT_TRUE(f.host().FailReports().empty());
    // Counting down from 199, DUT 1 meets its bad block 195 and moves it to 194, so every later
    // block sits one lower, 190 on 189. Bad block 150 lies below the blocks in use and changes
    // nothing. DUT 0 has no bad blocks and maps each block to itself.
    const std::pair<u32, u32> cases[] = {{199, 199}, {196, 196}, {195, 194}, {190, 189}};
    for (const auto& c : cases) {
        EXPECT_EQ(f.Translate(c.first)[1], c.second) << c.first;
        EXPECT_EQ(f.Translate(c.first)[0], c.first) << c.first;
    }
}

TEST_F(Imx28, BootAreaKeepsItsBlocksAndTheDbbtListsEverySocketsBadBlocks) {
    Build({{Imx28Text::kSettingDbbtCreate, 1}});
    EXPECT_EQ(f->GetNumBlocksPreProg(), 0u);
    EXPECT_TRUE(f->BBMDisturbBlankCheck());
    // 25 pages are five blocks, 4 to 8, with five pages each; the read-back test walks the same
    // list.
    EXPECT_EQ(f->BB_TableGetNumPages(), 25);
    EXPECT_FALSE(f.Scan({{0, {7, 300}}, {1, {1, 9}}}));
    EXPECT_TRUE(f.host().FailReports().empty());
    // Boot blocks stay; firmware blocks skip.
    EXPECT_EQ(f.Translate(1), (std::array<u32, 4>{1, 1, 1, 1}));
    EXPECT_EQ(f.Translate(7), (std::array<u32, 4>{7, 7, 7, 7}));
    EXPECT_EQ(f.Translate(9), (std::array<u32, 4>{9, 10, 9, 9}));
    // Block 1 is bad in DUT 1 but keeps its place, so the page turns per-DUT and that socket gets
    // a null pointer instead of data.
    const auto b1 = f.Page(1, 0);
    EXPECT_EQ(b1.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    EXPECT_EQ(b1.data[1], nullptr);
    EXPECT_NE(b1.data[0], nullptr);

    struct Case {
        unsigned dut;
        std::vector<u32> bad;
        // Bytes 10..13 are the complement of the header's byte sum, low byte first. For a count of
        // 2 the letters DBBT add up to 0x11C, plus 2 and 1 makes 0x11F, whose complement is
        // 0xFFFFFEE0. A count of 0 gives 0xFFFFFEE2. The count stands at 22.
        Bytes header10to29;
    };
    const Case cases[] = {
        {0, {7, 300}, {0xE0, 0xFE, 0xFF, 0xFF, 'D', 'B', 'B', 'T', 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}},
        {1, {1, 9}, {0xE0, 0xFE, 0xFF, 0xFF, 'D', 'B', 'B', 'T', 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}},
        {2, {}, {0xE2, 0xFE, 0xFF, 0xFF, 'D', 'B', 'B', 'T', 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
    };
    // Each block of the second partition carries its own copy, the header in page 0 and the table
    // in page 4.
    for (u32 blk = 4; blk < 8; ++blk) {
        const auto hdr = f.Page(blk, 0);
        const auto tbl = f.Page(blk, 4);
        EXPECT_EQ(hdr.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "block " << blk << " DUT " << c.dut);
            // Block 7 is bad in DUT 0, so that socket gets neither page there, while the others
            // still do.
            if (blk == 7 && c.dut == 0) {
                EXPECT_EQ(hdr.data[0], nullptr);
                EXPECT_EQ(tbl.data[0], nullptr);
                continue;
            }
            ASSERT_NE(hdr.data[c.dut], nullptr);
            ASSERT_NE(tbl.data[c.dut], nullptr);
            const Bytes h(hdr.data[c.dut], hdr.data[c.dut] + kPage), t(tbl.data[c.dut], tbl.data[c.dut] + kPage);
            EXPECT_EQ(Bytes32(h.data(), 10, 20), c.header10to29);
            EXPECT_EQ(h[2048], 0xFF);
            // The expected table page is built from scratch and compared whole, so stray bytes
            // between the fields show up too. The count at 14 fits one byte because the lists here
            // are short.
            Bytes want(kPage, 0);
            for (u32 k = 1; k < 10; ++k) want[k] = 0xFF;
            want[2048] = 0xFF;
            want[14] = (u8)c.bad.size();
            for (u32 k = 0; k < c.bad.size(); ++k) PutLE32(want.data() + 18 + 4 * k, c.bad[k]);
            for (u32 ch = 0; ch < 4; ++ch) {
                EXPECT_EQ(imx28ref::StoredParity(h, ch), imx28ref::ChunkParity(h, ch)) << ch;
                EXPECT_EQ(imx28ref::StoredParity(t, ch), imx28ref::ChunkParity(t, ch)) << ch;
                // A chunk's parity covers only its own data, so writing it into the page does not
                // change what the following chunks are computed from.
                const P13 p = imx28ref::ChunkParity(want, ch);
                for (u32 k = 0; k < 13; ++k) want[525 * ch + 522 + k] = p[k];
            }
            EXPECT_EQ(t, want);
        }
        // Other pages of the block are the image's.
        EXPECT_EQ(f.Page(blk, 1).offset[2], (long long)f.PageOffset(blk, 1));
    }
}

TEST_F(Imx28, BootPartitionsKeepTheirBlocksOthersNeedSpares) {
    struct Case {
        const char* what;
        u32 dbbtCreate;
        std::vector<u32> bad;  // DUT 1
        const char* line;      // the failing line, or none
        u32 partition;
    };
    // Both boot partitions have exactly as many blocks as image blocks. A partition that is kept
    // tolerates bad blocks as long as one good block is left; one that skips has no spare, so a
    // single bad block is enough to fail it.
    const Case cases[] = {
        {"DBBT partition kept, one bad", 1, {5}, nullptr, 1},
        {"DBBT partition kept, all bad", 1, {4, 5, 6, 7}, ImxNfcText::kNoGoodInBoot, 1},
        {"partition 1 skips without DBBT pages", 0, {5}, ImxNfcText::kNotEnoughBlocks, 1},
        {"FCB partition kept without DBBT pages", 0, {2}, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.host().ClearFailReports();
        Build({{Imx28Text::kSettingDbbtCreate, c.dbbtCreate}});
        EXPECT_FALSE(f.Scan({{1, c.bad}}));
        const bool fails = c.line != nullptr;
        ASSERT_EQ(f.host().FailReports().size(), fails ? 1u : 0u);
        if (fails) {
            // Fail masks have one bit per DUT, so DUT 1 alone is 2.
            EXPECT_EQ(f.host().FailReports()[0].dut_mask, 2u);
            // Event lines count the sockets the other way round, DUT d being printed as 4 - d. DUT
            // 1 therefore appears as 3.
            EXPECT_TRUE(EventHas(bbmtest::Fmt2(c.line, (int)c.partition, 3)));
        } else {
            EXPECT_EQ(f.Translate(c.bad[0])[1], c.bad[0]);
            EXPECT_EQ(f.Page(c.bad[0], 0).data[1], nullptr);
        }
        f.Destroy();
    }
}

TEST_F(Imx28, KeptBlocksPastTheBootAreaStayBlankAndChipIdOffLeavesItsBlockToTheImage) {
    // Partition 0 runs past the firmware start: its bad block gets no data.
    Build({{Imx28Text::kSettingChipIdBlock, 12}}, {{0, 15, 16}, {16, N - 1, 8}});
    EXPECT_FALSE(f.Scan({{3, {12}}}));
    const auto p = f.Page(12, 0);
    EXPECT_EQ(p.data[3], nullptr);
    EXPECT_EQ(p.offset[0], (long long)f.PageOffset(12, 0));
}

TEST_F(Imx28, SixteenBitBusPagesGoOutWordSwapped) {
    f.params.data_width = 16;
    // 1024 + 32 words are the same 2112 bytes as an 8-bit page, so only the byte order differs.
    f.params.mainarea_words = 1024;
    f.params.spare_words = 32;
    Build({{Imx28Text::kSettingDbbtCreate, 1}});
    EXPECT_FALSE(f.Scan({{0, {7, 300}}}));
    const auto h = f.Page(4, 0), t = f.Page(4, 4);
    ASSERT_NE(h.data[0], nullptr);
    ASSERT_NE(t.data[0], nullptr);
    EXPECT_EQ(Bytes32(h.data[0], 10, 4), Bytes({0xFE, 0xE0, 0xFF, 0xFF}));
    // The two bytes of every word trade places: the count 2 at 14 moves to 15, block 7 at 18 moves
    // to 19, and block 300, stored as 2C 01, appears as 01 2C.
    EXPECT_EQ(Bytes32(t.data[0], 0, 26), Bytes({0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,
                                               0x00, 0x02, 0, 0, 0, 0x07, 0, 0, 0x01, 0x2C, 0, 0}));
    // The mark byte of a 16-bit page is the one after the main words.
    EXPECT_EQ(t.data[0][1025], 0xFF);
}

TEST_F(Imx28, ASocketWithMoreBadBlocksThanTheTableHoldsFails) {
    // Raised above the 498 bad blocks of DUT 2, so that the table's capacity of 497 is the limit
    // under test.
    f.params.blk_bad_max = 600;
    Build({{Imx28Text::kSettingDbbtCreate, 1}});
    std::vector<u32> many;
    for (u32 b = 1000; b < 1498; ++b) many.push_back(b);
    EXPECT_FALSE(f.Scan({{2, many}, {0, {9}}}));
    ASSERT_EQ(f.host().FailReports().size(), 1u);
    EXPECT_EQ(f.host().FailReports()[0].dut_mask, 4u);
    char line[96];
    std::snprintf(line, sizeof line, Imx28Text::kTableTooSmall, 497, 2, 498);
    EXPECT_TRUE(EventHas(line));
    // The socket that failed gets no table, but DUT 0 still receives its own with one entry.
    const auto p = f.Page(5, 4);
    EXPECT_EQ(p.data[2], nullptr);
    ASSERT_NE(p.data[0], nullptr);
    EXPECT_EQ(p.data[0][14], 1);
}

TEST_F(Imx28, FcbCheckOfImageBlockZero) {
    struct Case {
        const char* what;
        int corrupt;  // -1 none; else the byte made wrong
        bool matched;
        bool raises;
    };
    // The checksum decides whether the page counts as an FCB at all, the parity whether that FCB
    // is sound. A wrong parity byte raises an error, while a changed byte in the summed range,
    // such as 20, only means there is no match and passes quietly.
    const Case cases[] = {
        {"valid FCB", -1, true, false},
        {"parity byte wrong", 524 + 100, true, true},
        {"checksum wrong", 20, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes fcb = FcbPage();
        if (c.corrupt >= 0) fcb[(size_t)c.corrupt] ^= 0x01;
        Build({{Imx28Text::kSettingChipIdProg, 1}, {Imx28Text::kSettingChipIdBlock, 20}});
        f.Scan({});
        // Remembers where the log stood, so that lines from Build and Scan are not taken for the
        // FCB check's.
        const size_t before = f.Events().size();
        const auto e = SchemeFixture::Raised([&] { FcbPageGet(fcb); });
        EXPECT_EQ((bool)e, c.raises);
        if (e) {
            EXPECT_EQ(e->code, 552u);
            EXPECT_EQ(e->message, Imx28Text::kFcbEccError);
        }
        bool matchedLine = false;
        for (size_t i = before; i < f.Events().size(); ++i)
            matchedLine = matchedLine || f.Events()[i].find("recalculated & matched image") != std::string::npos;
        EXPECT_EQ(matchedLine, c.matched);
        // Without a matched FCB the ChipID block keeps the window's page.
        Bytes id(kPage, 0x33);
        const auto p = f.Page(20, 0, PageWindow(id, 20));
        // With the wrong parity byte the FCB still counts as matched, so the ChipID page is
        // generated even though the check raised an error.
        EXPECT_EQ(p.mode == BadBlockMgr::DATA_MODE_PER_DUT, c.matched);
        f.Destroy();
    }
}

TEST_F(Imx28, ChipIdPageFromAOnePageWindow) {
    f.host().SetSetting(Imx28Text::kSettingSignature, std::string("AB"));
    // The signature by itself turns ChipID on here; the programming flag is not set.
    Build({{Imx28Text::kSettingChipIdBlock, 20}});
    EXPECT_TRUE(f.host().Selected(1, 20));
    // Block 20 is bad in DUT 1, yet all four sockets are expected to receive the ChipID page
    // below.
    f.Scan({{1, {20}}});
    FcbPageGet(FcbPage());
    Bytes id(kPage, 0xFF);
    id[100] = 0x42;
    ImagePageInfo& w = PageWindow(id, 20);
    const auto p = f.Page(20, 0, w);
    EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        ASSERT_NE(p.data[d], nullptr);
        const Bytes got(p.data[d], p.data[d] + kPage);
        Bytes want = id;
        // The signature goes to the start of chunk 0's data, behind the 10 metadata bytes, so the
        // parity must be computed after it is in place.
        want[10] = 'A';
        want[11] = 'B';
        for (u32 ch = 0; ch < 4; ++ch) {
            const P13 par = imx28ref::ChunkParity(want, ch);
            for (u32 k = 0; k < 13; ++k) want[525 * ch + 522 + k] = par[k];
        }
        EXPECT_EQ(got, want);
    }
    // Further pages of the block are the window's one page.
    EXPECT_EQ(f.Page(20, 3, w).data[0], w.beg_data_p);
    // A window of two pages, or of less than one, is refused.
    for (u32 bytes : {2 * kPage, kPage - 1}) {
        const auto e = SchemeFixture::Raised([&] { f.Page(20, 0, PageWindow(id, 20, bytes)); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 32u);
        EXPECT_EQ(e->message, bytes > kPage ? Imx28Text::kAssertPageSize : Imx28Text::kAssertPageShort);
    }
}

TEST_F(Imx28, ChipIdWithoutSignatureOnABlankPageStaysAsItIs) {
    Build({{Imx28Text::kSettingChipIdProg, 1}, {Imx28Text::kSettingChipIdBlock, 20}});
    f.Scan({});
    FcbPageGet(FcbPage());
    Bytes id(kPage, 0xFF);
    // Byte 600 lies in chunk 1. The page must come back byte for byte, so neither a signature nor
    // parity is put in.
    id[600] = 0x12;
    const auto p = f.Page(20, 0, PageWindow(id, 20));
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(Bytes(p.data[d], p.data[d] + kPage), id) << d;
}

// The read-back: header and table pages as the scheme writes them.
TEST_F(Imx28, ReadBackFollowsTheWriterAndFailsSocketsWithoutATable) {
    Build({{Imx28Text::kSettingDbbtCreate, 1}});
    // Only the signature and the count are filled in. The reader accepts the page without checksum
    // or parity, so it does not depend on them.
    auto header = [](u32 count) {
        Bytes p(kPage, 0);
        p[14] = 'D', p[15] = 'B', p[16] = 'B', p[17] = 'T';
        PutLE32(p.data() + 22, count);
        return p;
    };
    auto table = [](std::vector<u32> blocks) {
        Bytes p(kPage, 0);
        PutLE32(p.data() + 14, (u32)blocks.size());
        for (u32 k = 0; k < blocks.size(); ++k) PutLE32(p.data() + 18 + 4 * k, blocks[k]);
        return p;
    };
    const Bytes blank(kPage, 0xFF);
    // DUT 0: header, table {7, 9000 (past the device)}; DUT 1: header with
    // count 0; DUT 2: nothing; DUT 3: a count the page cannot hold.
    std::array<std::vector<Bytes>, 4> pages;
    // Each socket has 25 slots in query order: slot i is page i % 5 of block 4 + i / 5. Slot 4 is
    // thus the table page of block 4 and slot 5 the header page of block 5.
    for (auto& v : pages) v.assign(25, blank);
    pages[0][0] = header(2);
    pages[0][4] = table({7, 9000});
    pages[1][5] = header(0);
    pages[3][0] = header(498);
    // The calls have a fixed order: this one first, then query and analyze for each index, and the
    // bad-block mask last.
    ASSERT_EQ(f->BB_InitialHandleBBMark(), 1);
    for (int i = 0; i < f->BB_TableGetNumPages(); ++i) {
        int blk = 0, pg = 0;
        ASSERT_EQ(f->BB_TableQueryPage(i, blk, pg), 1);
        EXPECT_EQ(blk, 4 + i / 5);
        EXPECT_EQ(pg, i % 5);
        std::array<std::vector<u16>, 4> words;
        u16* data[4];
        for (unsigned d = 0; d < 4; ++d) {
            // Each page byte is widened to a word of its own, the form in which the scheme takes
            // read data.
            words[d].assign(pages[d][(size_t)i].begin(), pages[d][(size_t)i].end());
            data[d] = words[d].data();
        }
        ASSERT_EQ(f->BB_TableAnalyzeResult(i, data), 1);
    }
    int blk = 0, pg = 0;
    // An index past the last page returns 0.
    EXPECT_EQ(f->BB_TableQueryPage(25, blk, pg), 0);
    // The 0xA5 fill proves that the scheme writes every entry: good blocks must become 0 and not
    // merely be left alone.
    std::vector<u8> mask(N, 0xA5);
    ASSERT_TRUE(f->BB_GetBadBlockInfo(mask.data()));
    // The mask has one bit per DUT, so DUT 0's block 7 reads 1. Its second entry, 9000, lies past
    // the 8192 blocks and must not mark anything.
    for (u32 b = 0; b < N; ++b) ASSERT_EQ(mask[b], b == 7 ? 1 : 0) << b;
    std::vector<std::string> reports;
    // DUT 2 has no header and DUT 3 a count that is refused, so both fail, with masks 4 and 8. DUT
    // 1's count of 0 is a valid empty table and passes.
    for (const auto& r : f.host().FailReports()) reports.push_back(std::to_string(r.dut_mask) + "/" + std::to_string(r.address));
    EXPECT_EQ(reports, (std::vector<std::string>{"4/16962", "8/16962"}));
    char line[96];
    std::snprintf(line, sizeof line, Imx28Text::kFreshMixed, 2u, 4u, 1u);
    EXPECT_TRUE(EventHas(line));
    // 498 is the count found in DUT 3, 497 what a table page can hold, and 1 the printed socket
    // number for DUT 3.
    std::snprintf(line, sizeof line, Imx28Text::kDbbtCountRefused, 498u, 1, 497u, 0);
    EXPECT_TRUE(EventHas(line));
}

TEST_F(Imx28, NoHeaderAnywhereLeavesTheScanToTheFactoryMarks) {
    Build();
    f->BB_InitialHandleBBMark();
    std::vector<u16> blank(kPage, 0xFF);
    // All four sockets read the same blank buffer, so none of them can show a header.
    u16* data[4] = {blank.data(), blank.data(), blank.data(), blank.data()};
    for (int i = 0; i < 25; ++i) f->BB_TableAnalyzeResult(i, data);
    std::vector<u8> mask(N, 0);
    // False tells the caller that no bad-block list came from the tables. Unlike the mixed case
    // above, where some sockets have a table, no socket is failed for lacking one.
    EXPECT_FALSE(f->BB_GetBadBlockInfo(mask.data()));
    EXPECT_TRUE(f.host().FailReports().empty());
}

TEST_F(Imx28, DestructorLine) {
    Build();
    f.Destroy();
    // The log belongs to the fixture, so it can still be read after the scheme is gone.
    EXPECT_TRUE(EventHas("IMX28 dtor 40"));
    EXPECT_EQ(f.Leaks(), "");
}

}  // namespace
