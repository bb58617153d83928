// The ICERA header-copy schemes (152 and 240): their codes, the layout their
// settings give, the header and bitmap pages, the bad-block judgement and
// the read-back of the bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "bbm/EccGen.h"
#include "bbm/SchemeFixture.h"
#include "bbm/remap/AllocFailHost.h"
#include "bbm/remap/BBMgr_ICERA.h"
#include "bbm/remap/RemapText.h"

using bbmtest::SchemeFixture;
using Bytes = std::vector<u8>;

namespace {

const u32 kMain = 2048;
const u32 kPage = 2112;

// Gives access to the layout getters of the concrete scheme. Call it after Build(152) or
// Build(240), when the fixture holds such a scheme.
BBMgr_ICERA& I(SchemeFixture& f) { return f.As<BBMgr_ICERA>(); }

// Looks for an exact, whole-line match anywhere in the event log, so later events do not matter.
bool HasEvent(SchemeFixture& f, const std::string& line) {
    for (const auto& e : f.Events())
        if (e == line) return true;
    return false;
}

// Copies n bytes starting at offset from; the caller keeps the range inside the page.
Bytes Of(const u8* p, u32 from, u32 n) { return Bytes(p + from, p + from + n); }

// A page as the engine reads it: one bus word per byte.
std::vector<u16> Words(const u8* page) {
    std::vector<u16> w(kPage);
    for (u32 k = 0; k < kPage; ++k) w[k] = page[k];
    return w;
}

// Feeds the bitmap pages (page 1 of blocks 0..H-1) to the read-back as the
// engine does, stopping at the first page refused; `spoil` may change a page
// of a socket first. Answers whether the scheme handed over a map.
using Spoil = void (*)(u32 block, u32 d, std::vector<u16>& words);
// The order matters: the read-back is started first, then the pages are fed in, and only then is
// the map asked for. The bad-block map comes back through `map`.
bool ReadBack(SchemeFixture& f, std::vector<u8>& map, Spoil spoil = nullptr) {
    f->BB_InitialHandleBBMark();
    const int n = f->BB_TableGetNumPages();
    for (int i = 0; i < n; ++i) {
        int block = -1, page = -1;
        EXPECT_EQ(f->BB_TableQueryPage(i, block, page), 1);
        EXPECT_EQ(block, i);
        EXPECT_EQ(page, 1);
        auto r = f.Page((u32)block, 1);
        std::vector<u16> words[4];
        u16* data[4];
        for (u32 d = 0; d < 4; ++d) {
            // The words are a widened copy, so `spoil` alters what the scheme reads back and not
            // the page it supplied.
            words[d] = Words(r.data[d]);
            if (spoil) spoil((u32)block, d, words[d]);
            data[d] = words[d].data();
        }
        if (f->BB_TableAnalyzeResult(i, data) == 0) break;
    }
    int q = 0, p = 0;
    // An index just past the last page must be answered with 0, even when the loop stopped early.
    EXPECT_EQ(f->BB_TableQueryPage(n, q, p), 0);
    // One byte per chip block, in which bit d stands for DUT d. It is cleared first so that any
    // bit found later came from the scheme.
    map.assign(f.params.dev_blocks, 0);
    return f->BB_GetBadBlockInfo(map.data());
}

}  // namespace

// ------------------------------------------------------------ the codes

TEST(IceraCodes, FragmentCodeKnownAnswers) {
    struct Case {
        u32 at;
        u8 value, rest;
        u32 code;
    } cases[] = {
        {0, 0xFF, 0xFF, 0x0000}, {0, 0x00, 0x00, 0x0000}, {0, 0x01, 0x00, 0x000D},
        {5, 0x80, 0x00, 0x0053}, {1, 0xFF, 0x00, 0x0005}, {527, 0x01, 0x00, 0x20FD},
    };
    for (const Case& c : cases) {
        // A fragment of equal bytes with a single one changed. Uniform 0xFF and uniform 0x00 both
        // give code 0, and index 527 checks that the last byte of the fragment counts.
        Bytes b(528, c.rest);
        b[c.at] = c.value;
        EXPECT_EQ(mphalnand_ECCCalculate(b.data(), 528), c.code) << c.at << " " << (int)c.value;
    }
}

TEST(IceraCodes, BchParityKnownAnswers) {
    struct Case {
        u32 len;
        u8 fill, first;
        Bytes out;
    } cases[] = {
        {528, 0xFF, 0xFF, {0xF8, 0x1F, 0x48, 0x9E, 0xF8, 0x77, 0x0C, 0x00}},
        {520, 0xFF, 0xFF, {0xB5, 0x1F, 0x3D, 0x12, 0x0A, 0x4C, 0x05, 0x00}},
        {528, 0x00, 0x01, {0x08, 0x20, 0xD4, 0xB9, 0xFA, 0x70, 0x06, 0x00}},
        {528, 0x00, 0x00, Bytes(8, 0x00)},
    };
    for (const Case& c : cases) {
        Bytes b(c.len, c.fill);
        b[0] = c.first;
        // Filled with 0xAA so that a byte the function leaves unwritten shows, including the
        // eighth, which is expected to be 0.
        Bytes out(8, 0xAA);
        CalculateParity(b.data(), c.len, out.data());
        EXPECT_EQ(out, c.out) << c.len << " " << (int)c.fill;
    }
}

// A partial last word reads as zero bytes; a message beyond the code's 8139
// bits is cut there.
TEST(IceraCodes, BchParityOfPartialWordsAndLongMessages) {
    Bytes b(1100, 0x00);
    for (u32 i = 0; i < b.size(); ++i) b[i] = (u8)(i * 37 + 11);
    Bytes a(8), w(8);
    // 523 bytes are 130 whole words and 3 bytes. The byte after them in b is 162, not zero, so a
    // function that read the full last word would give a different parity from the padded copy.
    Bytes padded(b.begin(), b.begin() + 523);
    padded.resize(524, 0x00);
    CalculateParity(b.data(), 523, a.data());
    CalculateParity(padded.data(), 524, w.data());
    EXPECT_EQ(a, w);

    // Bits beyond 8139 (byte 1017 bit 3 on) change nothing; bit 2 does.
    Bytes x = b;
    CalculateParity(x.data(), 1100, a.data());
    // Bit 8139 is byte 1017, bit 3, as 1017 * 8 + 3 = 8139. The mask 0xF8 flips bits 3..7, all
    // beyond the limit, and 0x04 below flips bit 8138, the last one covered.
    x[1017] = (u8)(x[1017] ^ 0xF8);
    for (u32 i = 1018; i < x.size(); ++i) x[i] = (u8)~x[i];
    CalculateParity(x.data(), 1100, w.data());
    EXPECT_EQ(a, w);
    x[1017] = (u8)(x[1017] ^ 0x04);
    CalculateParity(x.data(), 1100, w.data());
    EXPECT_NE(a, w);
}

TEST(IceraCodes, HeaderChecksum) {
    // 56 bytes is the length the header page sums, its bytes 4..59.
    const Bytes zeros(56, 0x00), ones(56, 0xFF);
    EXPECT_EQ(BBMgr_ICERA::CalculateChecksumI4(zeros.data(), 56), 0xFFFFFFFFu);
    EXPECT_EQ(BBMgr_ICERA::CalculateChecksumI4(ones.data(), 56), 0xFFFF0000u);
}

// ------------------------------------------------------------ settings and layout

TEST(Icera, DefaultLayout) {
    SchemeFixture f;
    f.Build(152);
    BBMgr_ICERA& s = I(f);
    // 160 of the 8192 blocks are held back for bad blocks, which leaves 8032 to program and read.
    const u32 P = 8192 - 160;
    EXPECT_EQ(f->NumBlocksProgGet(), P);
    EXPECT_EQ(f->NumBlocksReadGet(), P);
    EXPECT_EQ(s.HeaderCopies(), 4u);
    EXPECT_EQ(s.BootSpareBlocks(), 8u);
    EXPECT_TRUE(s.PartPresent(0));
    // Blocks 0..3 are the header copies and 4..15 the boot area, four copies and eight spares, so
    // the file system starts at 16.
    EXPECT_EQ(s.PartStart(0), 16u);
    EXPECT_EQ(s.PartBlocks(0), P - 16);
    EXPECT_EQ(s.PartMaxBB(0), 160);
    for (u32 p = 1; p < 5; ++p) EXPECT_FALSE(s.PartPresent(p)) << p;
    // The boot spares 8..15 are not selected, because logical blocks 4..7 reach them only through
    // translation.
    for (u32 b = 0; b < 20; ++b) EXPECT_EQ(f.host().Selected(1, b), b < 8 || b >= 16) << b;
    EXPECT_EQ(f->BB_QueryStyle(), 2);
    EXPECT_EQ(f->BB_TableGetNumPages(), 4);
    EXPECT_FALSE(f->BBMDisturbBlankCheck());
    EXPECT_NE(f.Debug().find("FS partition[#0], start blok = #16, used data blocks = #8016, bb max = #160\n"),
              std::string::npos);
    // The line looked for next is written while the scheme is destroyed, so the search has to come
    // after this call.
    f.Destroy();
    EXPECT_NE(f.Debug().find(IceraText::kDtor), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

TEST(Icera, SettingErrors) {
    // Each case breaks one rule. A file system at 7 collides with the boot copies in 4..7.
    // 0x80000000 boot blocks times 2 copies wraps to 0 in 32 bits and must still be refused. A
    // first partition of 90 blocks from 16 ends at 106, past the second one's start at 100;
    // without a size it also runs into the second.
    struct Case {
        bbmtest::Settings settings;
        std::string message;
    } cases[] = {
        {{{IceraText::kSettingMaxBBHeader, 3}}, IceraText::kTooManyBBHeader},
        {{{IceraText::kSettingHeaderCopies, 1}}, IceraText::kTooFewHeaderCopies},
        {{{IceraText::kSettingHeaderCopies, 0}}, IceraText::kTooFewHeaderCopies},
        {{{IceraText::kSettingFsStart, 7}}, IceraText::kFsStartError},
        {{{IceraText::kSettingBootCodeBlocks, 0x80000000u}, {IceraText::kSettingBootCodeCopies, 2}},
         IceraText::kFsStartError},
        {{{"ICERA: Filesystem 2nd Partition Start Block", 100}, {"ICERA: Filesystem 1st Partition Blocks", 90}},
         IceraText::kOverlapped},
        {{{"ICERA: Filesystem 2nd Partition Start Block", 100}}, IceraText::kOverlapped},
    };
    for (u32 id : {152u, 240u}) {
        for (const Case& c : cases) {
            SchemeFixture f;
            auto e = f.Raised([&] { f.Build(id, c.settings); });
            ASSERT_TRUE(e.has_value()) << id << " " << c.message;
            EXPECT_EQ(e->code, 553u);
            EXPECT_EQ(e->message, c.message);
            EXPECT_EQ(e->file, bbmtest::UnitFile(id));
            f.Destroy();
            EXPECT_EQ(f.Leaks(), "");
        }
    }
    SchemeFixture ok;
    // The limit's upper edge: two bad header blocks are accepted for four copies, where three are
    // refused. BBMDisturbBlankCheck then answers true, unlike in the default layout.
    EXPECT_FALSE(ok.Raised([&] { ok.Build(152, {{IceraText::kSettingMaxBBHeader, 2}}); }).has_value());
    EXPECT_TRUE(ok->BBMDisturbBlankCheck());
}

TEST(Icera, GeometryErrors) {
    // One limit is broken per case: an image one block larger than the chip, a chip whose 160
    // blocks are all held back for bad ones, and the two page-size limits.
    struct Case {
        u32 blocks, img, bad, main, spare;
        std::string message;
    } cases[] = {
        {8192, 8193, 160, 2048, 64, IceraText::kImageTooLarge},
        {160, 100, 160, 2048, 64, IceraText::kUbaInRba},
        // The bitmap of a 512-byte main area holds 4096 blocks.
        {8192, 8192, 160, 512, 16, "ICERA: the bad block bitmap cannot hold 8192 blocks"},
        // No spare area: the code fields would lie behind the page.
        {8192, 8192, 160, 2048, 0, "ICERA: a page of 2048 bytes has no room for its code fields"},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.params.dev_blocks = c.blocks;
        f.params.img_blocks = c.img;
        f.params.blk_bad_max = c.bad;
        f.params.mainarea_words = c.main;
        f.params.spare_words = c.spare;
        auto e = f.Raised([&] { f.Build(152); });
        ASSERT_TRUE(e.has_value()) << c.message;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->message, c.message);
    }
    // The edge of the bitmap limit: 512 bytes hold 512 * 8 = 4096 bits, exactly one for each block
    // here.
    SchemeFixture small;
    small.params.dev_blocks = 4096;
    small.params.img_blocks = 4096;
    small.params.mainarea_words = 512;
    small.params.spare_words = 16;
    EXPECT_FALSE(small.Raised([&] { small.Build(152); }).has_value());
}

TEST(Icera, Partitions) {
    {
    SchemeFixture f;
    f.Build(152, {{"ICERA: Filesystem 2nd Partition Start Block", 100}, {"ICERA: Filesystem 1st Partition Blocks", 80}});
    BBMgr_ICERA& s = I(f);
    // The first partition uses 16 + 80 = 96 as its end, so the gap 96..99 before the second one
    // gives it 4 spare blocks.
    EXPECT_EQ(s.PartMaxBB(0), 4);
    EXPECT_EQ(s.PartStart(1), 100u);
    EXPECT_EQ(s.PartBlocks(1), 8032u - 100);
    EXPECT_EQ(s.PartMaxBB(1), 160);
    for (u32 b = 94; b < 102; ++b) EXPECT_EQ(f.host().Selected(1, b), b < 96 || b >= 100) << b;
    EXPECT_EQ(s.FindFSPartition(95), 0);
    // Block 97 lies in the gap and belongs to no partition's logical range, hence -1.
    EXPECT_EQ(s.FindFSPartition(97), -1);
    EXPECT_EQ(s.FindFSPartition(100), 1);

    // Bad 20 and 97 (partition 0's reserve) on DUT 3: each region skips from
    // its own start.
    ASSERT_FALSE(f.Scan({{3, {20, 97, 150}}}));
    // Bad block 20 shifts the first partition by one from there on, so 95 lands on 96. The shift
    // ends with the partition: 100 stays at 100, and the second one starts to shift only at its
    // own bad block 150.
    EXPECT_EQ(f.Translate(19)[3], 19u);
    EXPECT_EQ(f.Translate(20)[3], 21u);
    EXPECT_EQ(f.Translate(95)[3], 96u);
    EXPECT_EQ(f.Translate(100)[3], 100u);
    EXPECT_EQ(f.Translate(150)[3], 151u);
    EXPECT_EQ(f.Translate(150)[2], 150u);
    }

    // One fixture at a time: each owns the platform layer's state.
    for (u32 start : {16u, 10u, 8032u, 9000u}) {
        SchemeFixture g;
        g.Build(152, {{"ICERA: Filesystem 2nd Partition Start Block", start}});
        for (u32 p = 1; p < 5; ++p) EXPECT_FALSE(I(g).PartPresent(p)) << start;
    }
}

TEST(Icera, BootCopiesTranslateFromTheHeaderArea) {
    SchemeFixture f;
    f.Build(152);
    ASSERT_FALSE(f.Scan({{3, {5, 20}}}));
    // With block 5 bad, the boot copies skip it and move into the spares: logical 4, 5, 6, 7 go to
    // 4, 6, 7, 8. Block 16 further down stays put, so the boot area's shift does not reach the
    // file system.
    const u32 want[] = {4, 6, 7, 8};
    for (u32 k = 0; k < 4; ++k) {
        EXPECT_EQ(f.Translate(4 + k)[3], want[k]);
        EXPECT_EQ(f.Translate(4 + k)[2], 4 + k);
    }
    EXPECT_EQ(f.Translate(2)[3], 2u);
    EXPECT_EQ(f.Translate(16)[3], 16u);
    EXPECT_EQ(f.Translate(20)[3], 21u);
}

// ------------------------------------------------------------ the pages

// N 1024, header block 2, an image page of 0xFF.
TEST(Icera, HeaderPageFields) {
    struct Case {
        u32 id;
        Bytes first4;
    } cases[] = {{152, {0x03, 0xE0, 0xFF, 0xFF}}, {240, {0x02, 0xE0, 0xFF, 0xFF}}};
    for (const Case& c : cases) {
        SchemeFixture f;
        f.params.dev_blocks = 1024;
        f.params.img_blocks = 1024;
        f.Build(c.id);
        ASSERT_FALSE(f.Scan({}));
        std::vector<u8> image(64 * kPage, 0xFF);
        // Describes a buffer that holds just image block 2. The offset is that of the block in the
        // whole image, 2 * 64 * 2112 = 270336, and end_data_p points at the last byte, not behind
        // it.
        ImagePageInfo info{};
        info.beg_data_p = image.data();
        info.end_data_p = image.data() + image.size() - 1;
        info.beg_data_offset_lo = 2 * 64 * kPage;
        info.first_block = 2;
        info.num_blocks = 1;
        auto r = f.Page(2, 0, info);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        for (u32 d = 0; d < 4; ++d) {
            const u8* pg = r.data[d];
            Bytes want = c.first4;
            want.resize(16, 0xFF);
            // Little-endian words from byte 16: 0x400 is the chip's 1024 blocks, 2 the header
            // block itself, and 4..7 the physical blocks of the boot copies. Bytes 4..15 keep the
            // image's 0xFF.
            const Bytes fields = {0x00, 0x04, 0, 0, 0x02, 0, 0, 0, 0x04, 0, 0, 0,
                                  0x05, 0,    0, 0, 0x06, 0, 0, 0, 0x07, 0, 0, 0};
            want.insert(want.end(), fields.begin(), fields.end());
            EXPECT_EQ(Of(pg, 0, 40), want) << c.id << " DUT " << d;
            // Scheme 240 also writes a word at byte 56, where 152 leaves the image's bytes.
            EXPECT_EQ(Of(pg, 56, 4), c.id == 240 ? Bytes({7, 0, 0, 0}) : Bytes(4, 0xFF));
            // The checksum in bytes 0..3 covers bytes 4..59, so it does not include itself but
            // does include the word at 56.
            EXPECT_EQ(GetLE32(pg), BBMgr_ICERA::CalculateChecksumI4(pg + 4, 56));
        }
    }
}

// Each fragment's code covers the codes of earlier fragments inside it and
// reads 0 in its own field while it is computed.
TEST(Icera, CodeFieldsOfBothPages) {
    SchemeFixture f;
    f.Build(152);
    ASSERT_FALSE(f.Scan({{3, {5, 20}}}));
    for (u32 page : {0u, 1u}) {
        auto r = f.Page(1, page);
        Bytes pg(r.data[3], r.data[3] + kPage);
        for (u32 j = 0; j < 4; ++j) {
            // Fragments are 528 consecutive bytes of the page, while the fields sit at 2056, 2072,
            // 2088 and 2104. All four are inside the last fragment, 1584..2111.
            const u32 at = kMain + 16 * j + 8;
            const u16 stored = GetLE16(pg.data() + at);
            pg[at] = pg[at + 1] = 0;
            EXPECT_EQ(stored, mphalnand_ECCCalculate(pg.data() + 528 * j, 528)) << page << " " << j;
            // Put back before the next round, because the last fragment's code is computed over
            // the stored codes of the first three.
            PutLE16(pg.data() + at, stored);
        }
    }
    auto bitmap = f.Page(3, 1);
    // Bit b % 8 of byte b / 8 marks block b: block 5 gives 0x20 in byte 0, and block 20 gives 0x10
    // in byte 2.
    EXPECT_EQ(Of(bitmap.data[3], 0, 4), Bytes({0x20, 0x00, 0x10, 0x00}));
    EXPECT_EQ(Of(bitmap.data[3], 4, kMain - 4), Bytes(kMain - 4, 0x00));
    EXPECT_EQ(Of(bitmap.data[2], 0, kMain), Bytes(kMain, 0x00));
    EXPECT_EQ(Of(bitmap.data[3], kMain, 8), Bytes(8, 0xFF));
    EXPECT_EQ(bitmap.data[3][kMain + 63], 0xFF);
    // Pages 2.. of a header block and blocks from H on are the image's.
    auto other = f.Page(1, 2);
    EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(other.offset[0], (long long)f.PageOffset(1, 2));
    // Block 4 is the first one behind the four header copies, so even its page 0 is taken from the
    // image.
    EXPECT_EQ(f.Page(4, 0).offset[3], (long long)f.PageOffset(4, 0));
    f.Destroy();
}

TEST(Icera, ParityFieldsOf240) {
    SchemeFixture g;
    g.Build(240);
    ASSERT_FALSE(g.Scan({}));
    auto r = g.Page(0, 1);
    Bytes pg(r.data[0], r.data[0] + kPage);
    for (u32 j = 0; j < 4; ++j) {
        u8 parity[8];
        // The last parity field starts at 2104 = 1584 + 520 and takes the final eight bytes of the
        // page. The last fragment is therefore cut to 520 bytes, so that the parity does not cover
        // itself.
        CalculateParity(pg.data() + 528 * j, j == 3 ? 520 : 528, parity);
        EXPECT_EQ(Of(pg.data(), kMain + 16 * j + 8, 8), Bytes(parity, parity + 8)) << j;
    }
}

TEST(Icera, BadHeaderBlockGetsNoData) {
    SchemeFixture f;
    // The default allows no bad header block and would fail the socket; a limit of 1 lets this one
    // pass.
    f.Build(152, {{IceraText::kSettingMaxBBHeader, 1}});
    ASSERT_FALSE(f.Scan({{3, {2}}}));
    EXPECT_TRUE(f.host().FailReports().empty());
    // Page 5 would normally come from the image for all DUTs. In a bad header block it too must be
    // supplied per DUT, so that DUT 3 can be left out.
    for (u32 page : {0u, 1u, 5u}) {
        auto r = f.Page(2, page);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        EXPECT_EQ(r.data[3], nullptr) << page;
        EXPECT_NE(r.data[2], nullptr) << page;
    }
    EXPECT_NE(f.Page(1, 0).data[3], nullptr);
    // Header copies are not moved to a replacement; a bad one is simply unmapped on that DUT.
    EXPECT_EQ(f.Translate(2)[3], BadBlockMgr::BLOCK_UNMAPPED);
    EXPECT_EQ(f.Translate(2)[2], 2u);
}

// ------------------------------------------------------------ the judgement

TEST(Icera, TooManyBadBlocks) {
    // The bad lists are DUT 3's. The boot area 4..15 has 8 spares for its 4 copies, so nine bad
    // blocks are one too many. In the last case 96 and 99 lie in the first partition's gap and
    // still count towards its limit of 4.
    struct Case {
        bbmtest::Settings settings;
        std::vector<u32> bad;
        std::string line;
    } cases[] = {
        // The header message only, though the boot area is over its limit too.
        {{}, {1, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         "There are too many bad blocks(1) within header copy area on DUT1, only #0 BB allowed\n"},
        {{}, {4, 5, 6, 7, 8, 9, 10, 11, 12},
         "There are too many bad blocks(9) within boot code copy area on DUT1, only #8 BB allowed\n"},
        {{{"ICERA: Filesystem 2nd Partition Start Block", 100}, {"ICERA: Filesystem 1st Partition Blocks", 80}},
         {20, 30, 40, 96, 99},
         "There are too many bad blocks(5) within FS partition(0) on DUT1, only #4 BB allowed\n"},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.Build(152, c.settings);
        // DUT 2 has a single bad block, within every limit, and must not appear in the failure
        // report.
        EXPECT_FALSE(f.Scan({{3, c.bad}, {2, {20}}}));
        EXPECT_TRUE(HasEvent(f, c.line)) << c.line;
        ASSERT_EQ(f.host().FailReports().size(), 1u) << c.line;
        // Mask 8 is bit 3, DUT index 3, which the event line prints as DUT1.
        EXPECT_EQ(f.host().FailReports()[0].dut_mask, 8u);
    }
}

// ------------------------------------------------------------ read-back

TEST(Icera, ReadBackOfAGoodCopySet) {
    for (u32 id : {152u, 240u}) {
        SchemeFixture f;
        f.SetActive(0xF);
        f.Build(id);
        ASSERT_FALSE(f.Scan({{3, {5, 20}}, {0, {8191}}}));
        std::vector<u8> map;
        ASSERT_TRUE(ReadBack(f, map)) << id;
        for (u32 b = 0; b < map.size(); ++b) {
            // DUT 3 is bit 3, value 8, and DUT 0 is bit 0, value 1. Block 8191 checks the far end
            // of the bitmap, the top bit of byte 1023.
            const u8 want = b == 5 || b == 20 ? 8 : b == 8191 ? 1 : 0;
            ASSERT_EQ(map[b], want) << id << " block " << b;
        }
    }
}

TEST(Icera, ReadBackRefusesAWrongCode) {
    struct Case {
        u32 id;
        Spoil spoil;
    } cases[] = {
        // A bit of copy 2's third code field on DUT 1.
        {152, [](u32 block, u32 d, std::vector<u16>& w) { w[kMain + 40] ^= (block == 2 && d == 1) ? 1 : 0; }},
        {240, [](u32 block, u32 d, std::vector<u16>& w) { w[kMain + 44] ^= (block == 2 && d == 1) ? 0x80 : 0; }},
        // A data bit of a fragment.
        {152, [](u32 block, u32 d, std::vector<u16>& w) { w[700] ^= (block == 0 && d == 0) ? 4 : 0; }},
        // An erased chip.
        {152, [](u32, u32, std::vector<u16>& w) { w.assign(w.size(), 0xFF); }},
        {240, [](u32, u32, std::vector<u16>& w) { w.assign(w.size(), 0xFF); }},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.SetActive(0xF);
        f.Build(c.id);
        ASSERT_FALSE(f.Scan({{3, {5}}}));
        // Clears the text of Build and Scan, so that the search below sees only what the read-back
        // wrote.
        f.DebugClear();
        std::vector<u8> map;
        EXPECT_FALSE(ReadBack(f, map, c.spoil)) << c.id;
        EXPECT_TRUE(HasEvent(f, IceraText::kEvtMismatch));
        // Both schemes log the mismatch event, but only 152 also writes this debug line.
        EXPECT_EQ(f.Debug().find("ecc mismatch") != std::string::npos, c.id == 152);
    }
}

// The read-back of a socket that is not active is not needed.
TEST(Icera, ReadBackOfActiveSocketsOnly) {
    SchemeFixture f;
    f.SetActive(0x8);
    f.Build(152);
    ASSERT_FALSE(f.Scan({{3, {7}}}));
    std::vector<u8> map;
    // DUTs 0..2 read as erased, which would be refused if they were active; with mask 0x8 only DUT
    // 3's pages decide.
    ASSERT_TRUE(ReadBack(f, map, [](u32, u32 d, std::vector<u16>& w) {
        if (d != 3) w.assign(w.size(), 0xFF);
    }));
    EXPECT_EQ(map[7], 8);
}

// 240's read-back needs a buffer for the spare area it compares: a host that
// has none gets a clear error, and nothing stays taken.
TEST(Icera, ReadBackWithoutMemoryForTheSavedSpare) {
    u32 taken = 0;
    {
        // A trial build counts the buffers that the scheme holds once built. Its own scope ends
        // this fixture before the next one is created.
        SchemeFixture f;
        f.Build(240);
        taken = f.host().LiveBuffers();
    }
    SchemeFixture f;
    // Grants just the counted number of buffers, so Build succeeds and the first further request,
    // made during the read-back, fails.
    remaptest::AllocFailHost host((int)taken);
    // This host replaces the fixture's own, so the scheme number is set on it directly, and it
    // must be installed before Build.
    host.SetSetting(BadBlockMgr::m_setting_BB_type, 240);
    f.params.api_p = &host;
    f.SetActive(0xF);
    f.Build(240);
    ASSERT_FALSE(f.Scan({}));
    std::vector<u16> words(kPage, 0xFF);
    // All four DUTs share one erased page, since the call is expected to raise before any result
    // matters.
    u16* data[4] = {words.data(), words.data(), words.data(), words.data()};
    f->BB_InitialHandleBBMark();
    auto e = f.Raised([&] { f->BB_TableAnalyzeResult(0, data); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->message, IceraText::kNoMemory);
    EXPECT_EQ(e->file, bbmtest::UnitFile(240));
    // The host is declared after the fixture and so is destroyed first; the scheme has to give its
    // buffers back here, while the host still exists. They are counted on this host, the one that
    // handed them out.
    f.Destroy();
    EXPECT_EQ(host.LiveBuffers(), 0u);
}
