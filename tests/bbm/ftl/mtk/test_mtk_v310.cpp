// "MTK ZNU/QF7/RJ8 Style V310" on the scheme fixture: the sector code, the
// IM-file header and image checks, the placement rules, the generated pages
// and the re-mark page check.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../../SchemeFixture.h"
#include "ByteIO.h"
#include "ImFileRef.h"
#include "bbm/BCH.h"
#include "bbm/NfcSectorLayout.h"
#include "bbm/ftl/mtk/MtkText.h"
#include "bbm/mpf/bch_ecc.h"

namespace {

using bbmtest::SchemeFixture;
using imfile::Entry;
using imfile::ImFile;
using Bytes = std::vector<u8>;
namespace T = MtkText::V310;

// Number of the scheme under test. The fixture builds the scheme from it, and UnitFile turns it
// into the file name that a refusal must carry.
constexpr u32 kId = 232;
constexpr u32 kUnmapped = BadBlockMgr::BLOCK_UNMAPPED;

// Fills one integer into a message template, so fmt must hold a single int conversion. Text beyond
// 159 characters is cut by snprintf, and a comparison with the full event line would then fail.
std::string Fmt(const char* fmt, int a) {
    char s[160];
    std::snprintf(s, sizeof s, fmt, a);
    return s;
}

// The scheme on the fixture with the image of `f`.
void Build(SchemeFixture& fx, const ImFile& f, const bbmtest::Settings& s = {}) {
    // The image has to be in the host before the scheme is built, because the header and image
    // checks run inside Build and raise from there.
    fx.host().Image() = f.Build();
    fx.Build(kId, s);
}

// Describes the complete host image as one buffer for fx.Page. The result refers to an element of
// keep, so a second call with the same vector may reallocate it and leave the first reference
// dangling. It also holds raw pointers into the host image, so that vector may be changed in place
// but not resized or replaced while the result is in use.
ImagePageInfo& Whole(SchemeFixture& fx, std::vector<ImagePageInfo>& keep) {
    auto& img = fx.host().Image();
    ImagePageInfo w{};
    w.beg_data_p = img.data();
    // The end pointer is inclusive: it addresses the last byte of the image, not the one after it.
    w.end_data_p = img.data() + img.size() - 1;
    w.first_block = 0;
    w.num_blocks = (u32)(img.size() / imfile::kBlock);
    w.req_type = 1;
    w.stream_offset = ~0ull;
    keep.push_back(w);
    return keep.back();
}

// Main byte n of a chip page in the sector layout.
u32 Chip(u32 n) { return NfcSectorLayout::PageOffset(n); }

// A chip page as the scheme must hand it when it is not built: the image
// page in the sector layout.
Bytes Converted(const u8* image) {
    Bytes out(imfile::kPage);
    // Four sectors of 528 bytes fill the 2112-byte page.
    NfcSectorLayout::FromMainSpare(out.data(), image, 4);
    return out;
}

// Every sector's code as the bit-serial reference gives it.
bool ParityOk(const u8* chip) {
    // Recomputes the code on a copy of each sector and compares all 528 bytes. The bytes that the
    // reference leaves alone match by construction, so a difference can come from the code bytes
    // alone.
    for (u32 s = 0; s < 4; ++s) {
        u8 sec[528];
        std::memcpy(sec, chip + 528 * s, 528);
        imfile::SectorCodeRef(sec);
        if (std::memcmp(sec, chip + 528 * s, 528) != 0) return false;
    }
    return true;
}

// ------------------------------------------------------------ sector code

TEST(MtkV310Code, KnownAnswersAndBitSerialReference) {
    // Four corrections over a 13-bit field need 4 * 13 = 52 code bits, which is six and a half
    // bytes. The calls ask for 7 bytes, so the upper half of the last one is spare. With the
    // fourth flag set, those four bits keep what the buffer held before.
    const BchPacking packing{false, true, true, true};
    const BCH* code = BchM13(4);
    ASSERT_NE(code, nullptr);
    u8 ff[528];
    std::memset(ff, 0xFF, sizeof ff);
    ASSERT_TRUE(code->Encode(ff, 520, kBchLsbFirst, 0, packing, ff + 520, 7));
    // The sector starts as all 0xFF, so the spare bits show up in the expected bytes: the seventh,
    // 0xFC, is code nibble 0xC below a preserved 0xF, and the eighth stays 0xFF because it lies
    // outside the 7 code bytes.
    const u8 want[8] = {0x26, 0x20, 0x98, 0x1B, 0x87, 0x6E, 0xFC, 0xFF};
    EXPECT_EQ(0, std::memcmp(ff + 520, want, 8));
    u8 zero[528] = {};
    // The code is linear, so an all-zero message has to give all-zero code bytes; a nonzero byte
    // here would mean an inversion or a stray write.
    ASSERT_TRUE(code->Encode(zero, 520, kBchLsbFirst, 0, packing, zero + 520, 7));
    for (u8 b : zero) EXPECT_EQ(b, 0);

    // A fixed seed makes the 20 random sectors the same on every run, so a reported index n can be
    // reproduced.
    std::mt19937 rng(310);
    for (int n = 0; n < 20; ++n) {
        u8 a[528], b[528];
        // The code bytes are random as well, not just the message. Encoder and reference must both
        // overwrite their 52 bits and leave the remaining 12 bits of the sector untouched for the
        // comparison to hold.
        for (u8& x : a) x = (u8)rng();
        std::memcpy(b, a, sizeof a);
        ASSERT_TRUE(code->Encode(a, 520, kBchLsbFirst, 0, packing, a + 520, 7));
        imfile::SectorCodeRef(b);
        ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << n;
        // Byte 526 bits 4..7 and byte 527 are the sector's own.
        EXPECT_EQ(a[526] & 0xF0, b[526] & 0xF0);
    }
}

// Counterpart of the preserved nibble above: here the fourth packing flag is left at its default.
// The buffer is filled with 0xAA beforehand, so the upper four bits of the last byte are zero only
// if the encoder writes them.
TEST(MtkV310Code, OtherPackingsStillClearTheirZeroBits) {
    u8 out[7];
    std::memset(out, 0xAA, sizeof out);
    u8 ff[512];
    std::memset(ff, 0xFF, sizeof ff);
    BchPacking zerosLast{false, true, true};
    ASSERT_TRUE(BchM13(4)->Encode(ff, 520 - 8, kBchLsbFirst, 64, zerosLast, out, 7));
    EXPECT_EQ(out[6] & 0xF0, 0);
}

// ------------------------------------------------------------ header and image checks

struct RefusalCase {
    const char* name;
    std::function<void(ImFile&)> change;
    const char* message;
};

// Each case spoils one property of an otherwise accepted layout, so the expected message can be
// tied to that property.
TEST(MtkV310Init, HeaderAndImageRefusals) {
    // Several values sit right at a limit. The offset 12 * 64 * 2112 - 8 leaves 8 bytes before the
    // end of the 12-block image, 0xFFFFFFF0 plus 16 wraps a u32 to zero, and 8192 is the first
    // block number past a device whose last block is 8191. Block 0 may not be covered by an image
    // because logical 0 is taken by the re-mark page.
    const RefusalCase cases[] = {
        {"fdm", [](ImFile& f) { f.fdmVer = 0x0501; }, T::kNotSupported},
        {"ecc", [](ImFile& f) { f.eccVer = 2; }, T::kNotSupported},
        {"imex", [](ImFile& f) { f.imexVer = 0; }, T::kNotSupported},
        {"feature", [](ImFile& f) { f.featureSet = 1; }, T::kNotSupported},
        {"pageSize", [](ImFile& f) { f.pageSize = 4096; }, T::kUnmatch},
        {"blockSize", [](ImFile& f) { f.blockSize = 256; }, T::kUnmatch},
        {"ioWidth", [](ImFile& f) { f.ioWidth = 16; }, T::kUnmatch},
        {"table past image", [](ImFile& f) { f.imageOffset = 12 * 64 * 2112 - 8; }, T::kSizeUnmatch},
        {"table past device", [](ImFile& f) { f.imageOffset = 0xFFFFFFF0u; }, T::kInvalidParameter},
        {"image past device", [](ImFile& f) { f.images[1].count = 0x7FFFFFFF; }, T::kImFileError},
        {"area past device", [](ImFile& f) { f.images[1].area = 9000; }, T::kImFileError},
        {"control list too long", [](ImFile& f) { f.ctrl.resize(8193, 1); }, T::kImFileError},
        {"control entry past device", [](ImFile& f) { f.ctrl[4] = 8192; }, T::kImFileError},
        {"covers block 0", [](ImFile& f) { f.boot[0] = {0, 2, 0, 0}; }, T::kDummyBlk},
        {"code covers block 0", [](ImFile& f) { f.images[1] = {0, 1, 0, 0}; }, T::kDummyBlk},
        {"B-image not last", [](ImFile& f) { f.images[1].flags = 0x80; f.images.push_back({11, 1, 0, 0}); },
         T::kBImageNotLast},
        {"U-image without B-image", [](ImFile& f) { f.images[1].flags = 0x10; }, T::kUImageNotLast},
        {"CBR count past device", [](ImFile& f) { f.cbrCount = 0x80000000u; }, T::kImFileError},
        {"too many boot images", [](ImFile& f) { f.boot.resize(200, Entry{1, 0, 0, 0}); f.bootOffset = 2048 - 16; },
         T::kImFileError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case keeps a scheme that failed to build, and its events, from
        // reaching the next case.
        SchemeFixture fx;
        ImFile f = imfile::JobLayout();
        // The change is applied to the description before it is turned into bytes, so f.Build()
        // writes the bad value into the image that the scheme reads.
        c.change(f);
        fx.host().Image() = f.Build();
        const auto err = SchemeFixture::Raised([&] { fx.Build(kId); });
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->code, 553u);
        EXPECT_EQ(err->file, bbmtest::UnitFile(kId));
        EXPECT_EQ(err->message, c.message);
        // Tearing down after a build that raised checks that the error path released what it had
        // already allocated.
        fx.Destroy();
        EXPECT_EQ(fx.Leaks(), "");
    }
}

TEST(MtkV310Init, TheSupportedHeaderPassesAndSelectsOnlyTheImages) {
    SchemeFixture fx;
    Build(fx, imfile::JobLayout());
    // Blocks 0 (re-mark), 1, 2 (boot), 3..6 (CBR), 7..9 (code).
    for (u32 b = 0; b < 14; ++b) EXPECT_EQ(fx.host().Selected(1, b), b <= 6 || (b >= 7 && b <= 9)) << b;
    EXPECT_FALSE(fx.host().Selected(1, 10));
    EXPECT_FALSE(fx.host().Selected(1, 8000));
}

// Refusals that do not come from the image: the layout is the good one, and either the chip
// geometry or the re-mark text is wrong.
TEST(MtkV310Init, GeometryAndRemarkTextRefusals) {
    {
        SchemeFixture fx;
        fx.params.spare_words = 128;
        fx.host().Image() = imfile::JobLayout().Build();
        const auto err = SchemeFixture::Raised([&] { fx.Build(kId); });
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->code, 553u);
        EXPECT_EQ(err->message, T::kGeometry);
    }
    {
        SchemeFixture fx;
        fx.host().Image() = imfile::JobLayout().Build();
        // The re-mark text starts at byte 0 of its page and the indicator occupies bytes 512 and
        // 513, so a text of 513 characters would run into the indicator.
        fx.host().SetSetting(T::kSettingRemark, std::string(513, 'R'));
        const auto err = SchemeFixture::Raised([&] { fx.Build(kId); });
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->code, 553u);
        EXPECT_EQ(err->message, T::kRemarkTooLong);
    }
}

// ------------------------------------------------------------ placement

struct PlaceCase {
    const char* name;
    std::function<void(ImFile&)> change;
    std::vector<u32> bad;                          // DUT 0
    // Lists the blocks of interest to the case; logical blocks left out are still covered by the
    // uniqueness check.
    std::vector<std::pair<u32, u32>> expect;       // logical -> physical on DUT 0
    bool fails;                                    // "Not enough blocks on SKT 4"
};

TEST(MtkV310Place, Rules) {
    const u32 last = 8191;
    // In the clean layout the CBR blocks 3..6 keep their positions, with 7 and 8 as spares, and
    // the code blocks follow from 9. The first code block goes behind the others: logical 8 and 9
    // take 9 and 10, and logical 7 takes 11. A bad CBR block moves alone to the next spare, so
    // with 5 bad only logical 5 goes to 7. A bad block in the boot list or the code area shifts
    // what follows instead: with 10 bad, logical 9 goes to 11 and logical 7 to 12.
    const PlaceCase cases[] = {
        {"clean", nullptr, {}, {{0, last}, {1, 0}, {2, 1}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 11}, {8, 9}, {9, 10}},
         false},
        {"CBR block bad", nullptr, {5}, {{3, 3}, {4, 4}, {5, 7}, {6, 6}, {7, 11}, {8, 9}, {9, 10}}, false},
        {"two CBR blocks bad", nullptr, {4, 6}, {{3, 3}, {4, 7}, {5, 5}, {6, 8}}, false},
        {"CBR replacements run out", nullptr, {5, 7, 8}, {}, true},
        {"boot list block bad", nullptr, {1}, {{1, 0}, {2, 2}, {3, 4}, {6, 7}}, false},
        {"last block bad", nullptr, {8191, 8190}, {{0, 8189}}, false},
        {"code block bad", nullptr, {10}, {{7, 12}, {8, 9}, {9, 11}}, false},
        {"flag 0x40 on 10, 11, 12", [](ImFile& f) { f.images[1] = {7, 3, 0x40, 0}; }, {9},
         {{7, 12}, {8, 10}, {9, 11}}, false},
        {"control list ends", [](ImFile& f) { f.ctrl.resize(11); }, {}, {}, true},
        {"too many bad in an area", [](ImFile& f) { f.images[1] = {7, 3, 0, 1}; }, {7, 8}, {}, true},
        {"one boot image", [](ImFile& f) { f.boot.resize(1); }, {}, {{1, 0}, {3, 1}, {6, 4}, {7, 9}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture fx;
        ImFile f = imfile::JobLayout();
        // Cases without a change pass nullptr, which gives an empty std::function; calling it
        // would throw.
        if (c.change) c.change(f);
        Build(fx, f);
        fx.Scan({{0, c.bad}});
        // Messages count sockets downwards from the DUT index: DUT 0 is socket 4, and DUT 1 is
        // socket 3 in the group exhaustion test below.
        const std::string line = Fmt(T::kNotEnoughBlocks, 4);
        const bool failed = std::find(fx.Events().begin(), fx.Events().end(), line) != fx.Events().end();
        EXPECT_EQ(failed, c.fails);
        // A placement failure has to appear twice, as the text line and as a fail report whose
        // mask has only the bit of DUT 0. Both are also checked for absence in the cases that
        // succeed.
        bool reported = false;
        for (const auto& r : fx.host().FailReports()) reported = reported || (r.dut_mask == 1u && r.op == 6u);
        EXPECT_EQ(reported, c.fails);
        for (const auto& e : c.expect) EXPECT_EQ(fx.Translate(e.first)[0], e.second) << "logical " << e.first;
        // DUT 1 has no bad blocks and the clean layout.
        EXPECT_EQ(fx.Translate(0)[1], last);
        // Nothing is placed twice, nothing outside the device.
        std::vector<int> seen(8192, 0);
        // The post-increment yields 0 on the first use of a physical block and at least 1 on a
        // second one, which catches two logical blocks sharing a target. This also runs for the
        // failing cases, so a partial placement must stay free of duplicates.
        for (u32 l = 0; l < 64; ++l) {
            const u32 p = fx.Translate(l)[0];
            if (p == kUnmapped) continue;
            ASSERT_LT(p, 8192u);
            EXPECT_EQ(seen[p]++, 0) << "block " << p << " taken twice";
        }
        // Logical 20 lies behind the 12-block image and must not get a position.
        EXPECT_EQ(fx.Translate(20)[0], kUnmapped);
        fx.Destroy();
        EXPECT_EQ(fx.Leaks(), "");
    }
}

// ------------------------------------------------------------ file-system regions

// A file-system image {10, 3, 0x04} after the code images: one region, its
// record in block 10, one data block (w0 1), one extra block, two groups.
ImFile FsLayout() {
    // Each map entry holds the block number above the low 8 bits and the group in them, so 100u <<
    // 8 | 1 is block 100 in group 1. Logical 10 is the record, 11 the data block and 12 the extra
    // block. The map is searched from index w5 = 2 for data blocks and replacements.
    ImFile f = imfile::JobLayout();
    f.blocks = 18;
    f.images.push_back({10, 3, 0x04, 0});
    imfile::RegionRec r;
    r.w0 = 1;
    r.w1 = 2;
    r.w3 = 1;
    r.w5 = 2;
    r.w7 = 2 * 2048;  // two pages of data
    // Entry 0: the extra block 100 (group 1); 1: 101 (group 0); later ones
    // group 1 replacements and group 0 data blocks.
    r.map = {100u << 8 | 1, 101u << 8 | 0, 102u << 8 | 0, 103u << 8 | 1, 104u << 8 | 1, 105u << 8 | 0};
    f.records.push_back({10, r});
    return f;
}

// Follows one bad extra block on DUT 2 from the placement to the page data: the replacement
// changes the translation, and the region's own data must then name the replacement on that DUT.
TEST(MtkV310Fs, ExtraBlockReplacedInItsGroupAndRegionDataPatched) {
    SchemeFixture fx;
    const ImFile f = FsLayout();
    Build(fx, f);
    EXPECT_TRUE(fx.host().Selected(1, 11));
    EXPECT_TRUE(fx.host().Selected(1, 12));
    // The record block is read by the scheme but not programmed, so it stays unselected although
    // it lies inside the image's range.
    EXPECT_FALSE(fx.host().Selected(1, 10));
    EXPECT_FALSE(fx.host().Selected(1, 13));
    ASSERT_FALSE(fx.Scan({{2, {100}}}));
    // Data block 11: the last good group-0 entry at or above the cursor.
    EXPECT_EQ(fx.Translate(11)[0], 105u);
    // From index 2 on, group 0 has blocks 102 and 105, and the last of them is taken. The bad
    // block 100 belongs to group 1, so DUT 2 gets the same answer as DUT 0.
    EXPECT_EQ(fx.Translate(11)[2], 105u);
    // Extra block 12: its own entry, or on DUT 2 the next of group 1 from w5.
    EXPECT_EQ(fx.Translate(12)[0], 100u);
    // From index 2 on, the first group 1 entry is index 3, block 103. That index 3 is what the
    // patched data below is derived from.
    EXPECT_EQ(fx.Translate(12)[2], 103u);

    std::vector<ImagePageInfo> keep;
    ImagePageInfo& w = Whole(fx, keep);
    const u8* image = fx.host().Image().data() + 11 * imfile::kBlock;
    const auto r0 = fx.Page(11, 0, w);
    // One differing socket is enough to make the page per DUT; the other three must still receive
    // the unpatched image bytes.
    ASSERT_EQ(r0.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    for (u32 d : {0u, 1u, 3u}) EXPECT_EQ(Bytes(r0.data[d], r0.data[d] + imfile::kPage), Converted(image)) << d;
    // Entry 3 of two groups: 3 / 2 = 1 at byte 2e = 0, 2 at w7 - 16 + 2g
    // (page 1, byte 2048 - 16 + 2).
    const u8* p = r0.data[2];
    // The extra block has group 1, so its two-byte field at the end of the data is at 4096 - 16 +
    // 2 = 4082, which is byte 2034 of page 1. Page 0 carries the field of the first extra block at
    // byte 0. Both are low byte first.
    EXPECT_EQ(p[Chip(0)], 1);
    EXPECT_EQ(p[Chip(1)], 0);
    EXPECT_TRUE(ParityOk(p));
    Bytes want = Converted(image);
    want[Chip(0)] = 1;
    want[Chip(1)] = 0;
    // Bytes 520..527 of each sector are left out, since the patch changes the code there; ParityOk
    // has already checked them against the patched data.
    for (u32 i = 0; i < imfile::kPage; ++i)
        if (i % 528 < 520) {
            EXPECT_EQ(p[i], want[i]) << i;
        }
    const auto r1 = fx.Page(11, 1, w);
    ASSERT_EQ(r1.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    EXPECT_EQ(r1.data[2][Chip(2048 - 16 + 2)], 2);
    EXPECT_EQ(r1.data[2][Chip(2048 - 16 + 3)], 0);
    // Past the region's data every socket has the image page.
    const auto r2 = fx.Page(11, 2, w);
    EXPECT_EQ(r2.mode, BadBlockMgr::DATA_MODE_COMMON);
    fx.Destroy();
    EXPECT_EQ(fx.Leaks(), "");
}

TEST(MtkV310Fs, RecordRefusalsAndGroupExhaustion) {
    // The cases edit the region record of block 10. With w1 = 2 the groups are 0 and 1, so group 2
    // is refused, and w0 = 9 data blocks starting at 11 would reach block 19 of an 18-block image.
    const RefusalCase cases[] = {
        {"no groups", [](ImFile& f) { f.records[0].second.w1 = 0; }, T::kImFileError},
        {"257 groups", [](ImFile& f) { f.records[0].second.w1 = 257; }, T::kImFileError},
        {"group past w1", [](ImFile& f) { f.records[0].second.map[2] = 102u << 8 | 2; }, T::kImFileError},
        {"w7 below 16", [](ImFile& f) { f.records[0].second.w7 = 8; }, T::kImFileError},
        {"w3 above w2", [](ImFile& f) { f.records[0].second.w3 = 7; }, T::kImFileError},
        {"walk past image", [](ImFile& f) { f.records[0].second.w0 = 9; }, T::kImFileError},
        {"map block past device", [](ImFile& f) { f.records[0].second.map[1] = 9000u << 8; }, T::kImFileError},
        {"group number past data", [](ImFile& f) {
             // The group count is raised first so that group 19 passes the check against w1. It
             // must then fail on its field position: 4096 - 16 + 2 * 19 = 4118 lies past the 4096
             // bytes of data.
             f.records[0].second.w1 = 20;
             f.records[0].second.map[0] = 100u << 8 | 19;
         }, T::kImFileError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture fx;
        ImFile f = FsLayout();
        c.change(f);
        fx.host().Image() = f.Build();
        const auto err = SchemeFixture::Raised([&] { fx.Build(kId); });
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->code, 553u);
        EXPECT_EQ(err->message, c.message);
    }
    // Group 1 has 100, 103 and 104: with all three bad the extra block has
    // no replacement.
    SchemeFixture fx;
    Build(fx, FsLayout());
    fx.Scan({{1, {100, 103, 104}}});
    EXPECT_TRUE(std::find(fx.Events().begin(), fx.Events().end(), Fmt(T::kNotEnoughBlocks, 3)) != fx.Events().end());
    // DUT 0 has no bad blocks, so the exhaustion on DUT 1 must not disturb its extra block.
    EXPECT_EQ(fx.Translate(12)[0], 100u);
}

// ------------------------------------------------------------ pages

TEST(MtkV310Pages, GeneratedPagesCarryTheirFieldsAndFreshParity) {
    // Bad block 5 on DUT 0 moves one CBR block to a spare, while the positions in the generated
    // pages stay those of the clean layout.
    SchemeFixture fx;
    ImFile f = imfile::JobLayout();
    f.images[1].flags = 0x41;
    Build(fx, f);
    fx.Scan({{0, {5}}});
    std::vector<ImagePageInfo> keep;
    ImagePageInfo& w = Whole(fx, keep);
    const u8* img = fx.host().Image().data();
    auto imagePage = [&](u32 b, u32 p) { return img + b * imfile::kBlock + (u64)p * imfile::kPage; };
    // Reads a 32-bit little-endian field by main-area offset. Every byte goes through Chip
    // separately, because neighbouring main bytes need not be neighbours in the sector layout.
    auto le = [](const u8* chip, u32 n) {
        return (u32)chip[Chip(n)] | (u32)chip[Chip(n + 1)] << 8 | (u32)chip[Chip(n + 2)] << 16 |
               (u32)chip[Chip(n + 3)] << 24;
    };
    // BRLYT: boot image 0's block, page 1.
    auto r = fx.Page(1, 1, w);
    ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    // Positions are given as page numbers at 64 pages per block: 64 is the first page of physical
    // block 1 and 192 the first page of physical block 3.
    EXPECT_EQ(le(r.data[0], 12), 64u);
    EXPECT_EQ(le(r.data[0], 16), 192u);
    EXPECT_EQ(le(r.data[0], 28), 64u);
    EXPECT_EQ(le(r.data[0], 32), 192u);
    // Bytes behind the written fields have to come from the image, which shows that the page is
    // patched and not built from nothing.
    EXPECT_EQ(r.data[0][Chip(36)], imagePage(1, 1)[36]);
    EXPECT_TRUE(ParityOk(r.data[0]));
    EXPECT_EQ(fx.Page(1, 0, w).mode, BadBlockMgr::DATA_MODE_COMMON);
    // CBR, list and space pages; page 1 of the CBR block is the image's.
    EXPECT_EQ(le(fx.Page(3, 0, w).data[1], 64), 3u);
    const auto p1 = fx.Page(3, 1, w);
    EXPECT_EQ(p1.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(Bytes(p1.data[0], p1.data[0] + imfile::kPage), Converted(imagePage(3, 1)));
    r = fx.Page(3, 2, w);
    EXPECT_EQ(le(r.data[0], 20), 2u);
    EXPECT_EQ(le(r.data[0], 24), 3u);
    EXPECT_EQ(le(r.data[0], 28), 8u);
    // The code image occupies physical blocks 9 to 11, so its pages run from 9 * 64 = 576 to 11 *
    // 64 + 63 = 767.
    EXPECT_EQ(le(r.data[0], 52), 576u);  // code image 1: start page, end page
    EXPECT_EQ(le(r.data[0], 56), 767u);
    EXPECT_TRUE(ParityOk(r.data[0]));
    r = fx.Page(3, 3, w);
    for (u32 o = 128; o <= 140; o += 4) EXPECT_EQ(le(r.data[0], o), 0xFFFFFFFFu);
    EXPECT_EQ(le(r.data[0], 8), 9u);
    EXPECT_EQ(le(r.data[0], 12), 11u);
    EXPECT_EQ(le(r.data[0], 16), 11u);
    // The checksum is the sum of the 67 words at offsets 0 to 264, wrapping at 32 bits, and is
    // stored in the word right after them. It therefore has to be computed after the other fields
    // are written.
    u32 sum = 0;
    for (u32 o = 0; o < 268; o += 4) sum += le(r.data[0], o);
    EXPECT_EQ(le(r.data[0], 268), sum);
    EXPECT_TRUE(ParityOk(r.data[0]));
    // The checksum follows the image's word at offset 0.
    fx.host().Image()[0 + 3 * imfile::kBlock + 3 * imfile::kPage] ^= 0x01;
    // Flipping the lowest bit changes the first word by one, so the sum must differ. The page is
    // requested again because it is generated from the current image; the change is made in place
    // and w stays valid.
    EXPECT_NE(le(fx.Page(3, 3, w).data[0], 268), sum);
    // Mapping table: the positions of logical 8, 9 and 10 (unplaced).
    r = fx.Page(7, 0, w);
    ASSERT_EQ(r.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    // The table starts with the block after the image's first one, so entry 0 is logical 8. Three
    // entries take 12 bytes, and byte 12 is the first that still comes from the image.
    EXPECT_EQ(le(r.data[0], 0), 9u);
    EXPECT_EQ(le(r.data[0], 4), 10u);
    EXPECT_EQ(le(r.data[0], 8), 0xFFFFFFFFu);
    EXPECT_EQ(r.data[0][Chip(12)], imagePage(7, 0)[12]);
    EXPECT_EQ(fx.Page(7, 1, w).mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST(MtkV310Pages, RemarkBlock) {
    struct Case {
        const char* name;
        bbmtest::Settings numbers;
        const char* text;
        std::string want;
        u8 lo, hi;
    } cases[] = {
        {"default", {}, nullptr, "REMARKED BLOCK", 0x34, 0x12},
        {"settings", {{T::kSettingRemarkBi, 0xA55A}}, "MARK", "MARK", 0x5A, 0xA5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture fx;
        fx.host().Image() = imfile::JobLayout().Build();
        // A null text leaves the setting unset, which makes the scheme fall back to its default
        // text.
        if (c.text) fx.host().SetSetting(T::kSettingRemark, std::string(c.text));
        fx.Build(kId, c.numbers);
        fx.Scan({});
        std::vector<ImagePageInfo> keep;
        ImagePageInfo& w = Whole(fx, keep);
        auto r = fx.Page(0, 0, w);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
        // The expected page is written at raw chip offsets and is 0xFF wherever no text or
        // indicator is placed, so any sector code added to it would fail the comparison. The
        // indicator goes low byte first: 0xA55A gives 0x5A at 512 and 0xA5 at 513.
        Bytes want(imfile::kPage, 0xFF);
        std::memcpy(want.data(), c.want.data(), c.want.size());
        want[512] = c.lo;
        want[513] = c.hi;
        EXPECT_EQ(Bytes(r.data[0], r.data[0] + imfile::kPage), want);
        r = fx.Page(0, 5, w);
        EXPECT_EQ(Bytes(r.data[0], r.data[0] + imfile::kPage), Bytes(imfile::kPage, 0xFF));
        // Logical 0 is selected and goes to the last good block.
        EXPECT_TRUE(fx.host().Selected(1, 0));
        EXPECT_EQ(fx.Translate(0)[3], 8191u);
    }
}

// ------------------------------------------------------------ re-mark page check

TEST(MtkV310Check, QueryPagesAskTheIndicator) {
    SchemeFixture fx;
    Build(fx, imfile::JobLayout());
    EXPECT_EQ(fx->BB_QueryStyle(), (int)BBMARK_PAGECHECK);
    // Two queries are made per block, and both read page 0: index 0 compares the indicator with
    // the erased value 0xFF, index 1 with the re-mark value.
    EXPECT_EQ(fx->BB_MarkGetNumPages(7), 2);
    // The fill patterns make stray writes visible: entries 511 and 514, next to the indicator,
    // must keep them.
    std::vector<u16> data(1056, 0x5555), mask(1056, 0xFFFF);
    int page = -1;
    fx->BB_MarkQueryPage(1, 7, page, data.data(), mask.data());
    EXPECT_EQ(page, 0);
    EXPECT_EQ(data[512], 0x34);
    EXPECT_EQ(data[513], 0x12);
    EXPECT_EQ(mask[512], 0xFF00);
    EXPECT_EQ(mask[513], 0xFF00);
    EXPECT_EQ(data[511], 0x5555);
    EXPECT_EQ(mask[514], 0xFFFF);
    fx->BB_MarkQueryPage(0, 7, page, data.data(), mask.data());
    EXPECT_EQ(data[512], 0xFF);
    EXPECT_EQ(data[513], 0xFF);
    std::vector<u16> result(1056, 0);
    // 8192 is one past the last block and must be refused.
    const auto err = SchemeFixture::Raised([&] { fx->BB_MarkAnalyzePageResult(0, 8192, result.data()); });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->message, T::kParamentError);
}

// Per DUT the indicator of blocks from the top: 'E' erased, 'R' re-marked,
// 'X' neither, '.' as the blocks below (erased).
struct CheckCase {
    const char* name;
    const char* top[4];  // blocks 8191, 8190, ... per DUT
    bool answer;
    // Expected fail reports in the form op/mask/address, with one mask bit per DUT.
    std::vector<std::string> reports;
    bool line;           // "BYTE %d will to disable re-program ones"
};

TEST(MtkV310Check, IndicatorResults) {
    const CheckCase cases[] = {
        {"fresh", {"E", "E", "E", "E"}, false, {}, false},
        {"all re-marked", {"R", "XR", "R", "XXR"}, true, {}, false},
        {"two of four", {"R", "XR", "E", "E"}, false, {"3/0x3/0x0"}, true},
        {"re-mark below a foreign block", {"XXR", "E", "E", "E"}, false, {"3/0x1/0x0"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeFixture fx;
        Build(fx, imfile::JobLayout());
        std::vector<u16> result(1056, 0);
        // Plays the programmer's part: each block's two query results are passed in, and only then
        // is the verdict requested with BB_GetBadBlockInfo.
        for (u32 b = 0; b < 8192; ++b) {
            u16 notErased = 0, notRemarked = 0;
            for (u32 d = 0; d < 4; ++d) {
                const std::string top = c.top[d];
                const u32 k = 8191 - b;
                const char s = k < top.size() ? top[k] : 'E';
                // A set bit means that the DUT did not match the query. An erased block thus sets
                // its bit in the second mask, a re-marked one in the first, and a foreign one in
                // both.
                if (s != 'E') notErased = (u16)(notErased | 1u << d);
                if (s != 'R') notRemarked = (u16)(notRemarked | 1u << d);
            }
            for (int i = 0; i < 2; ++i) {
                const u16 v = i == 0 ? notErased : notRemarked;
                result[512] = v;
                result[513] = v;
                EXPECT_EQ(fx->BB_MarkAnalyzePageResult(i, (int)b, result.data()), v);
            }
        }
        // Prefilled with a value that none of the checked entries expects, so an entry the scheme
        // fails to write is noticed.
        std::vector<u8> map(8192, 0xEE);
        // The answer is true when all four DUTs carry the re-mark. If only some do, those DUTs are
        // reported instead: R and XR on DUT 0 and 1 give mask 0x3.
        EXPECT_EQ(fx->BB_GetBadBlockInfo(map.data()), c.answer);
        std::vector<std::string> reports;
        for (const auto& r : fx.host().FailReports()) {
            char s[64];
            std::snprintf(s, sizeof s, "%u/0x%X/0x%X", (unsigned)r.op, (unsigned)r.dut_mask, (unsigned)r.address);
            reports.push_back(s);
        }
        EXPECT_EQ(reports, c.reports);
        bool line = false;
        for (const auto& e : fx.Events()) line = line || e.rfind("BYTE ", 0) == 0;
        EXPECT_EQ(line, c.line);
        if (c.answer) {
            // The re-mark blocks count as good, the foreign ones as bad.
            EXPECT_EQ(map[8191], 0x02 | 0x08);
            // One bit per DUT marks a bad block. DUT 1 (XR) is foreign at 8191 only, DUT 3 (XXR)
            // at 8191 and 8190, hence 0x02 | 0x08, then 0x08, then 0 at 8189 where DUT 3 has its
            // re-mark.
            EXPECT_EQ(map[8190], 0x08);
            EXPECT_EQ(map[8189], 0x00);
            EXPECT_EQ(map[100], 0x00);
        }
    }
}

}  // namespace
