// The QMP variants (217, 219, 231, 153, 136), the Dunsel schemes (190, 221)
// and the registry entries 256 and 167: what they share with scheme 26, and
// what each one changes (descriptors, the blank-page rule, the IMP settings,
// the main-area page check, the valid-page counts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "QmpSettings.h"
#include "RecordingApi.h"
#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"
#include "bbm/SpecialMark.h"
#include "bbm/mpf/MpfText.h"
#include "bbm/mpf/QmpPartitionModel.h"

namespace {

using bbmtest::Fmt2;
using bbmtest::QmpName;
using bbmtest::QmpPart;
using bbmtest::QmpSettings;
using bbmtest::RecordingApi;
using bbmtest::SchemeFixture;
using bbmtest::Settings;

// The translation a DUT gets for a logical block when its partition has no good block left to hold
// it.
const u32 kUnmapped = BadBlockMgr::BLOCK_UNMAPPED;

// The host interface with the names of the settings asked for, in order.
class ReadRecorder : public RecordingApi {
public:
    using RecordingApi::RecordingApi;
    // Grows over all builds of one test, so a test that looks at a single build clears it first.
    std::vector<std::string> reads;
    bool SFValueGet(const char* name, u32* value) override {
        // The name is stored before the lookup, so a setting that is missing still shows up as
        // asked for. The case of 221 with the count of partition 6 missing relies on this to see
        // reads 5 and 6.
        reads.push_back(name);
        return RecordingApi::SFValueGet(name, value);
    }
};

// The QMP settings of `parts` under the IMP names.
Settings ImpSettings(const std::vector<QmpPart>& parts) {
    Settings s = QmpSettings(parts);
    // Swaps the three-letter prefix and leaves the rest of the name, so "QMP Partition 1 Start"
    // becomes "IMP Partition 1 Start".
    for (auto& e : s) e.first.replace(0, 3, "IMP");
    return s;
}

// Of the schemes tested here, 136 alone takes its partitions from the IMP names. Tests that loop
// over IDs go through this function so that each build finds its own settings.
Settings PartitionSettingsOf(u32 id, const std::vector<QmpPart>& parts) {
    return id == 136 ? ImpSettings(parts) : QmpSettings(parts);
}

// The descriptor's length: the index of its end code plus one (0 when no
// end code in the first `most` entries).
u32 DescriptorLength(const u16* d, u32 most) {
    // Stops at the end code, so nothing behind it is read; `most` bounds the read when there is
    // none. An end code at index 63 gives 64. A found length is at least 1, so 0 can't be mistaken
    // for one.
    for (u32 k = 0; k < most; ++k)
        if (d[k] == SpecialBBMarkDescriptor::kEnd) return k + 1;
    return 0;
}

class QmpVariants : public ::testing::Test {
protected:
    // Puts the recorder in place of the plain host before anything is built, so that the calls
    // made during construction are recorded too.
    void SetUp() override { f.params.api_p = &rec; }
    // The scheme has to go while `rec` still exists. Members are destroyed in reverse order, so
    // `rec` would be gone before `f` if this were left to the destructor of `f`.
    void TearDown() override { f.Destroy(); }

    BadBlockMgr& Build(u32 id, const std::vector<QmpPart>& parts, const Settings& extra = {}) {
        Settings s = PartitionSettingsOf(id, parts);
        s.insert(s.end(), extra.begin(), extra.end());
        return BuildWith(id, s);
    }
    // Builds with exactly these settings: those of an earlier build are gone.
    BadBlockMgr& BuildWith(u32 id, const Settings& s) {
        // Without this a setting from an earlier build would still answer. A test that drops one
        // name, or gives 136 the QMP names alone, would then build successfully instead of raising
        // the error.
        for (const std::string& n : m_set) f.host().EraseSetting(n);
        m_set.clear();
        for (const auto& e : s) m_set.push_back(e.first);
        return f.Build(id, s);
    }
    // Sizes are in words of the bus width: 2048 words at width 8 are 2048 bytes, at width 16 they
    // are 4096. Call it before Build, as the descriptors are made for the geometry found then.
    void Geometry(u32 mainWords, u32 spareWords, u32 width) {
        f.params.mainarea_words = mainWords;
        f.params.spare_words = spareWords;
        f.params.data_width = width;
    }
    const QmpPartitionModel& Model() { return dynamic_cast<QmpPartitionScheme*>(f.scheme())->Partitions(); }

    SchemeFixture f;
    // Must stay declared after `f`, because its initializer calls f.host().
    ReadRecorder rec{f.host()};
    // Names set by the latest build, kept so that the next one can erase them.
    std::vector<std::string> m_set;
};

// ------------------------------------------------- what they share with 26

struct Shared {
    u32 id;
    const char* notEnough;  // the line of a partition out of good blocks
    // Differs from `id` where the partition model reports under scheme 26's file: 219, 231, 256
    // and 167.
    u32 errorsOf;           // the unit whose file the partition errors carry
    // A scheme with two lines prints its own first and scheme 26's after it, as a derived
    // destructor runs before that of its base.
    std::vector<const char*> dtor;  // the destructor lines, in order
};

const Shared kShared[] = {
    {217, QmpText::kNotEnoughBlocksSkt, 217, {QmpVariantText::kDtorSkipMpfOmap}},
    {219, QmpText::kNotEnoughBlocksSkt, 26, {QmpVariantText::kDestructSpBBM, QmpText::kDtorQualcommMPF}},
    {231, QmpText::kNotEnoughBlocksSkt, 26, {QmpVariantText::kDestructBrcmEcc, QmpText::kDtorQualcommMPF}},
    {153, QmpVariantText::kNotEnoughBlocksDut, 153, {QmpVariantText::kDtorSkipMpfMlc}},
    {136, QmpVariantText::kNotEnoughBlocksDut, 136, {QmpVariantText::kDtorInfinionMpf}},
    {190, QmpVariantText::kNotEnoughBlocksDut, 190, {QmpVariantText::kDtorDunselMpf}},
    {221, QmpVariantText::kNotEnoughBlocksDut, 221, {QmpVariantText::kDtorDunselMpfV2}},
    {256, QmpText::kNotEnoughBlocksSkt, 26, {QmpText::kDtorQualcommMPF}},
    {167, QmpText::kNotEnoughBlocksSkt, 26, {QmpText::kDtorQualcommMPF}},
};

// Selection, maps, the spare check and the destructor lines, against 26.
TEST_F(QmpVariants, EachSchemeSelectsAndMapsAsScheme26) {
    // Start, End and Length: the first partition has blocks 2..19, 12 of them for data and 6
    // spare. The second has 20 blocks for 15 of data. DUT 2 loses 20..25 there, so 14 good blocks
    // serve logical 20..33 and logical 34, the fifteenth, gets none.
    const std::vector<QmpPart> parts = {{2, 19, 12}, {20, 39, 15}, {45, 60, 10}};
    const bbmtest::BadBlocks bad = {{0, {5, 21}}, {2, {20, 21, 22, 23, 24, 25}}, {3, {46}}};
    f.params.dev_blocks = f.params.img_blocks = 256;

    Build(26, parts);
    const std::vector<std::string> selection26 = rec.selection;
    // The scan answers false because DUT 2 runs out of blocks in partition 2. The maps are still
    // complete enough to compare block by block, unmapped entries included.
    ASSERT_FALSE(f.Scan(bad));
    std::vector<std::array<u32, 4>> maps26;
    for (u32 l = 0; l < 256; ++l) maps26.push_back(f.Translate(l));

    for (const Shared& c : kShared) {
        SCOPED_TRACE(c.id);
        // The recordings add up over builds, so they are emptied before each scheme; otherwise the
        // selection would hold that of the scheme before as well.
        rec.selection.clear();
        f.host().ClearFailReports();
        f.host().ClearEventLog();
        Build(c.id, parts);
        EXPECT_EQ(rec.selection, selection26);
        // Three partitions are in use, yet sixteen commits are expected, as many as there are
        // partition slots.
        EXPECT_EQ(rec.Commits(), 16u);
        EXPECT_EQ(f->NumBlocksProgGet(), 256u);
        ASSERT_FALSE(f.Scan(bad));
        for (u32 l = 0; l < 256; ++l) ASSERT_EQ(f.Translate(l), maps26[l]) << "logical " << l;
        // DUT 2 has six bad blocks in partition 2 and five spare blocks there.
        EXPECT_EQ(f.Translate(34)[2], kUnmapped);
        const std::string line = Fmt2(c.notEnough, 1, 2);
        EXPECT_EQ(std::count(f.Events().begin(), f.Events().end(), line), 1);
        // One report for the whole scan, with only the bit of DUT 2 set. DUTs 0 and 3 have bad
        // blocks as well, but their partitions have spare blocks enough.
        ASSERT_EQ(f.host().FailReports().size(), 1u);
        EXPECT_EQ(f.host().FailReports()[0].op, 6u);
        EXPECT_EQ(f.host().FailReports()[0].dut_mask, 1u << 2);

        // Cleared right before Destroy, so the text searched below holds destruction lines and
        // none from the build.
        f.DebugClear();
        f.Destroy();
        const std::string dbg = f.Debug();
        size_t at = 0;
        for (const char* l : c.dtor) {
            const size_t p = dbg.find(l, at);
            ASSERT_NE(p, std::string::npos) << l << " in " << dbg;
            // The next search starts behind this hit, which makes the loop check the order of the
            // lines and not just their presence.
            at = p + 1;
        }
        // `at` is one past the last hit, so this asks for the kDtorQualcomm line to come later:
        // hits at 10 and 40 compare 11 with 41. If that line is missing, npos + 1 wraps to 0 and
        // the check fails as well.
        EXPECT_LT(at, dbg.find(BBText::kDtorQualcomm) + 1);
        EXPECT_EQ(f.Leaks(), "");
    }
}

// The model's refusals and its missing-setting error, with each scheme's file.
TEST_F(QmpVariants, RefusalsAndMissingSettingsCarryTheSchemesFile) {
    for (const Shared& c : kShared) {
        SCOPED_TRACE(c.id);
        rec.selection.clear();
        // Partition 2 lies inside partition 1.
        auto e = f.Raised([&] { Build(c.id, {{0, 99, 90}, {50, 199, 50}}); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(c.errorsOf));
        EXPECT_EQ(e->message, Fmt2(QmpText::kOutOfOrder, 2, 1));
        // The refusal comes before anything is selected on the host, so a bad partition table
        // leaves no partial selection behind.
        EXPECT_TRUE(rec.selection.empty());
        // A Length larger than its partition.
        e = f.Raised([&] { Build(c.id, {{0, 9, 11}}); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->message, bbmtest::QmpName(QmpText::kLengthTooLarge, 1));

        Settings s = PartitionSettingsOf(c.id, {{0, 99, 90}});
        // The name is saved before its entry is erased, so the expected message follows the list
        // whatever its order. One partition is given and the entry lies past its three settings,
        // so the settings of unused partitions are required too.
        const std::string gone = s[7].first;  // partition 3 Start
        s.erase(s.begin() + 7);
        e = f.Raised([&] { BuildWith(c.id, s); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(c.errorsOf));
        EXPECT_EQ(e->message, "Missing parameter: " + gone);
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST_F(QmpVariants, MapsAndDescriptorOfEachSchemeComeFromTheHostAndAreChecked) {
    for (const Shared& c : kShared) {
        for (long from : {0L, 4L}) {  // the first map, the descriptor
            SCOPED_TRACE(testing::Message() << c.id << " alloc " << from);
            // The recorder's allocation count runs on over builds, and the failing index counts
            // from 0, so it starts anew for each build.
            rec.allocs = 0;
            rec.fail_alloc_from = from;
            auto e = f.Raised([&] { Build(c.id, {{0, 99, 90}}); });
            ASSERT_TRUE(e);
            EXPECT_EQ(e->code, 553u);
            EXPECT_EQ(e->message, BBText::kNoEnoughMemory);
            f.Destroy();
            EXPECT_EQ(f.Leaks(), "");
        }
    }
    // Turns the failing allocations off again.
    rec.fail_alloc_from = -1;
}

// 256 and 167 are scheme 26 under another ID and name.
TEST_F(QmpVariants, RegistryEntriesRunScheme26) {
    const std::vector<QmpPart> parts = {{0, 49, 40}, {50, 99, 45}};
    // A configured mark is part of the comparison, so the descriptors have to agree on the
    // settings path and not just on their defaults.
    const Settings mark = {{SpecialMarkText::kSettingValid, 1}, {BBText::kSettingBBMarkerOffset, 7}};
    auto run = [&](u32 id, std::vector<std::string>& events, std::vector<u16>& desc, std::string& dbg) {
        f.host().ClearEventLog();
        f.DebugClear();
        Build(id, parts, mark);
        const u16* d = f->GetSpecialBBmark();
        // The entries are copied while the scheme still exists; the pointer is not used after
        // Destroy.
        desc.assign(d, d + 64);
        // Two bad blocks fall in the first partition, which has ten spare blocks, and one in the
        // second, which has five. No partition runs out, so the event logs hold the lines of a
        // normal scan.
        f.Scan({{1, {3, 4, 60}}});
        events = f.Events();
        f.Destroy();
        dbg = f.Debug();
    };
    std::vector<std::string> ev26, ev;
    std::vector<u16> d26, d;
    std::string dbg26, dbg;
    run(26, ev26, d26, dbg26);
    for (u32 id : {256u, 167u}) {
        SCOPED_TRACE(id);
        run(id, ev, d, dbg);
        EXPECT_EQ(d, d26);
        ASSERT_EQ(ev.size(), ev26.size());
        for (size_t i = 0; i < ev.size(); ++i) {
            // A starts-with test. The line that names the chosen scheme is the one place where the
            // logs may differ, and there the expected name comes from the ID's own query function.
            if (ev26[i].rfind(BBText::kSchemeChosen, 0) == 0) {
                void* name = nullptr;
                BBSchemeQueryFn fp = nullptr;
                ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack((int)id, &fp));
                fp(BadBlockMgr::BB_QUERY_NAME, &name);
                EXPECT_EQ(ev[i], std::string(BBText::kSchemeChosen) + static_cast<const char*>(name));
            } else {
                EXPECT_EQ(ev[i], ev26[i]);
            }
        }
        // The debug listing names the chosen ID; the scheme's own lines agree.
        EXPECT_EQ(dbg.substr(dbg.find(QmpText::kDtorQualcommMPF)), dbg26.substr(dbg26.find(QmpText::kDtorQualcommMPF)));
    }
    // These IDs have unit files of their own, although kShared expects their partition errors to
    // carry scheme 26's file.
    EXPECT_EQ(bbmtest::UnitFile(256), "..\\BBMgr_DunselMPF_V3");
    EXPECT_EQ(bbmtest::UnitFile(167), "..\\BBMgr_DunselMPF_V21");
}

// ------------------------------------------------------------ descriptors

struct Descriptor {
    u32 id;
    u32 mainWords, spareWords, width;
    u32 length;                // entries up to and with the end code
    std::vector<u32> codes;    // entries with a code; every other entry 0
    // The value expected at every entry listed in `codes`: 3 in the 8-bit rows of the table and 1
    // in the 16-bit rows.
    u16 code;
};

class QmpDescriptors : public QmpVariants, public ::testing::WithParamInterface<Descriptor> {};

TEST_P(QmpDescriptors, LengthAndCodes) {
    const Descriptor& c = GetParam();
    Geometry(c.mainWords, c.spareWords, c.width);
    Build(c.id, {{0, 99, 90}});
    ASSERT_TRUE(f->HasSpecialBBmark());
    const u16* d = f->GetSpecialBBmark();
    ASSERT_NE(d, nullptr);
    // The length has to match exactly, so an end code that comes too early fails here before the
    // entries are looked at.
    ASSERT_EQ(DescriptorLength(d, 1024), c.length);
    // k + 1 < length leaves out the last entry, which is the end code and has just been found.
    for (u32 k = 0; k + 1 < c.length; ++k) {
        const bool coded = std::find(c.codes.begin(), c.codes.end(), k) != c.codes.end();
        EXPECT_EQ(d[k], coded ? c.code : SpecialBBMarkDescriptor::kIgnore) << "entry " << k;
    }
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

// The lengths of 217 follow the main area in bytes: 4096 x 8 bits and 2048 x 16 bits both give 224
// entries, 2048 x 8 and 1024 x 16 both give 64. Entry 5 is coded beside entry 0 in the rows with
// 512 main bytes. For 136 the end code follows the last coded entry: 53 gives length 55 at 8 bits,
// 27 gives 29 at 16 bits.
INSTANTIATE_TEST_SUITE_P(
    ByScheme, QmpDescriptors,
    ::testing::Values(
        // 217: by the main area alone.
        Descriptor{217, 4096, 224, 8, 224, {0}, 3}, Descriptor{217, 2048, 64, 8, 64, {0}, 3},
        Descriptor{217, 2048, 128, 8, 64, {0}, 3}, Descriptor{217, 512, 16, 8, 16, {0, 5}, 3},
        Descriptor{217, 2048, 112, 16, 224, {0}, 1}, Descriptor{217, 1024, 32, 16, 64, {0}, 1},
        // 153, 190, 221: always 64 entries, also on pages 26 has none for.
        Descriptor{153, 4096, 224, 8, 64, {0}, 3}, Descriptor{153, 512, 16, 8, 64, {0, 5}, 3},
        Descriptor{153, 1024, 32, 8, 64, {0}, 3}, Descriptor{190, 4096, 128, 8, 64, {0}, 3},
        Descriptor{190, 256, 8, 16, 64, {0, 5}, 1}, Descriptor{221, 2048, 64, 8, 64, {0}, 3},
        Descriptor{221, 1024, 32, 8, 64, {0}, 3},
        // 136: spare bytes 0, 52 and 53.
        Descriptor{136, 2048, 64, 8, 55, {0, 52, 53}, 3}, Descriptor{136, 4096, 128, 8, 55, {0, 52, 53}, 3},
        Descriptor{136, 1024, 32, 16, 29, {0, 26, 27}, 1}),
    [](const ::testing::TestParamInfo<Descriptor>& i) {
        // Test names must be unique and limited to letters, digits and underscores. The spare size
        // has to be in the name, because 217 appears with 2048 x 8 twice, with 64 and with 128
        // spare words.
        return "id" + std::to_string(i.param.id) + "_" + std::to_string(i.param.mainWords) + "x" +
               std::to_string(i.param.width) + "_spare" + std::to_string(i.param.spareWords);
    });

TEST_F(QmpVariants, SixtyFourEntryAndPageSizeDescriptorsTakeTheMarkSettings) {
    struct {
        u32 id, mainWords, spareWords, width, offset, masks;
        std::vector<u32> codes;
        // The mask setting changes the code of all coded entries, entry 0 included: in the 16-bit
        // cases masks 1 gives code 3 and masks 2 gives code 5.
        u16 code;
    } cases[] = {
        {217, 4096, 224, 8, 200, 0, {0, 200}, 3},  // beyond the 64 entries of 26's layout
        {153, 2048, 64, 8, 62, 0, {0, 62}, 3},
        {190, 1024, 32, 16, 2, 2, {0, 2}, 5},
        {221, 1024, 32, 16, 3, 1, {0, 3}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Geometry(c.mainWords, c.spareWords, c.width);
        Build(c.id, {{0, 99, 90}},
              {{SpecialMarkText::kSettingValid, 1},
               {BBText::kSettingBBMarkerOffset, c.offset},
               {SpecialMarkText::kSettingMasks, c.masks}});
        const u16* d = f->GetSpecialBBmark();
        // Checks up to the configured entry, so the ones between it and entry 0 must still be
        // ignored.
        for (u32 k = 0; k <= c.offset; ++k) {
            const bool coded = std::find(c.codes.begin(), c.codes.end(), k) != c.codes.end();
            EXPECT_EQ(d[k], coded ? c.code : SpecialBBMarkDescriptor::kIgnore) << k;
        }
        f.Destroy();
    }
}

TEST_F(QmpVariants, MarkOffsetAtTheEndCodeIsRefused) {
    struct {
        // Offsets on the end code itself (223, 15, 63), one past it (64) and well past it (100).
        // The last lies inside a spare area of 224 words and is refused all the same, because the
        // descriptor of 221 has 64 entries.
        u32 id, mainWords, spareWords, offset;
    } cases[] = {{217, 4096, 224, 223}, {217, 512, 16, 15}, {153, 512, 16, 63}, {190, 2048, 64, 64}, {221, 4096, 224, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Geometry(c.mainWords, c.spareWords, 8);
        auto e = f.Raised([&] {
            Build(c.id, {{0, 99, 90}}, {{SpecialMarkText::kSettingValid, 1}, {BBText::kSettingBBMarkerOffset, c.offset}});
        });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(c.id));
        // The last usable entry is the one before the end code: 16 entries end at index 15 and
        // leave 14, 224 leave 222, 64 leave 62.
        const u32 last = c.id == 217 ? (c.mainWords == 512 ? 14u : 222u) : 62u;
        char msg[160];
        std::snprintf(msg, sizeof msg, QmpText::kOffsetPastDescriptor, c.offset, last);
        EXPECT_EQ(e->message, msg);
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST_F(QmpVariants, PageSizesWithoutADescriptorLength) {
    // 217 refuses what it has no length for; 153, 190, 221 and 136 take any page.
    for (u32 mainBytes : {1024u, 8192u}) {
        Geometry(mainBytes, mainBytes / 32, 8);
        auto e = f.Raised([&] { Build(217, {{0, 99, 90}}); });
        ASSERT_TRUE(e) << mainBytes;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(217));
        EXPECT_EQ(e->message, QmpText::kPageSizeNotSupported);
        // The same page that 217 has just refused, built with the other schemes; an empty result
        // from Raised means that no error came.
        for (u32 id : {153u, 190u, 221u, 136u}) EXPECT_FALSE(f.Raised([&] { Build(id, {{0, 99, 90}}); })) << id;
    }
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

TEST_F(QmpVariants, BusWidthOtherThan8Or16IsRefusedByEachDescriptor) {
    // The width has to be refused by 136 too, although at 512 words with widths 8 and 16 it
    // reports no descriptor in use.
    Geometry(512, 16, 32);
    for (u32 id : {217u, 153u, 190u, 221u, 136u}) {
        auto e = f.Raised([&] { Build(id, {{0, 99, 90}}); });
        ASSERT_TRUE(e) << id;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->file, bbmtest::UnitFile(id));
        EXPECT_EQ(e->message, SpecialMarkText::kBadDataWidth);
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST_F(QmpVariants, InfinionUsesItsDescriptorOnlyAboveFiveHundredTwelveWords) {
    struct {
        // The limit counts words, not bytes: 512 words at width 16 are 1024 main bytes and still
        // have no descriptor, while 1024 words at the same width have one.
        u32 mainWords, spareWords, width;
        bool has;
    } cases[] = {{512, 16, 8, false}, {2048, 64, 8, true}, {512, 16, 16, false}, {1024, 32, 16, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mainWords);
        Geometry(c.mainWords, c.spareWords, c.width);
        Build(136, {{0, 99, 90}});
        EXPECT_EQ(f->HasSpecialBBmark(), c.has);
        f.Destroy();
    }
}

TEST_F(QmpVariants, InfinionReadsItsOwnSettingsOnly) {
    Build(136, {{0, 99, 90}});
    // Sixteen partitions with three settings each make 48, unused partitions included.
    ASSERT_GE(rec.reads.size(), 48u);
    size_t imp = 0;
    for (const std::string& r : rec.reads) {
        EXPECT_EQ(r.rfind("QMP ", 0), std::string::npos) << r;
        imp += r.rfind("IMP Partition ", 0) == 0;
    }
    EXPECT_EQ(imp, 48u);
    // End is asked for directly after Start.
    EXPECT_EQ(std::find(rec.reads.begin(), rec.reads.end(), "IMP Partition 1 Start") - rec.reads.begin() + 1,
              std::find(rec.reads.begin(), rec.reads.end(), "IMP Partition 1 End") - rec.reads.begin());
    // The QMP settings alone do not build it.
    auto e = f.Raised([&] { BuildWith(136, QmpSettings({{0, 99, 90}})); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message, "Missing parameter: IMP Partition 1 Start");
}

// ------------------------------------------------------------------ 231

TEST_F(QmpVariants, BrcmEccPrintsItsLinesAroundTheModel) {
    f.DebugClear();
    Build(231, {{0, 99, 90}});
    const std::string dbg = f.Debug();
    const size_t ctor = dbg.find(QmpVariantText::kConstructBrcmEcc);
    const size_t init = dbg.find(QmpVariantText::kInitializeBrcmEcc);
    ASSERT_NE(ctor, std::string::npos);
    ASSERT_NE(init, std::string::npos);
    EXPECT_LT(ctor, init);
    f.DebugClear();
    f.Destroy();
    const std::string gone = f.Debug();
    EXPECT_LT(gone.find(QmpVariantText::kDestructBrcmEcc), gone.find(QmpText::kDtorQualcommMPF));
    // Needed beside the order check: npos is the largest size_t, so that check would also pass if
    // this second line were missing.
    EXPECT_NE(gone.find(QmpText::kDtorQualcommMPF), std::string::npos);
}

// ------------------------------------------------------------------ 153

// A window over one block of the caller's bytes.
struct OwnBlock {
    // Filled with 0x5A, so no page looks erased until a test writes 0xFF over it.
    std::vector<u8> bytes;
    // Its pointers refer to `bytes`, so a copy of this struct would still point into the
    // original's buffer.
    ImagePageInfo info{};
    OwnBlock(SchemeFixture& f, u32 block) : bytes((size_t)(f.params.pages_per_blk * f.PageBytes()), 0x5A) {
        const u64 begin = f.PageOffset(block, 0);
        info.beg_data_p = bytes.data();
        // The end pointer is inclusive: it names the last byte, not the one behind it.
        info.end_data_p = bytes.data() + bytes.size() - 1;
        // The 64-bit offset of the block's first page is handed over as two 32-bit halves.
        info.beg_data_offset_lo = (u32)begin;
        info.beg_data_offset_hi = (u32)(begin >> 32);
        info.first_block = block;
        info.num_blocks = 1;
        info.req_type = 1;
        info.stream_offset = ~0ull;
    }
    u8* Page(SchemeFixture& f, u32 page) { return bytes.data() + (size_t)(page * f.PageBytes()); }
};

TEST_F(QmpVariants, MlcLeavesOutAllErasedPagesOnlyWhileProgramming) {
    Build(153, {{0, 99, 90}});
    const u32 pageBytes = (u32)f.PageBytes();
    struct {
        const char* what;
        // An offset into main and spare area together: 2047 is the last main byte of a 2048-byte
        // page and pageBytes - 1 the last spare byte. Data in the spare area alone is enough to
        // keep a page.
        int changed;  // byte of page 5 that is not 0xFF; -1 none
        u32 op;
        bool skipped;
    } cases[] = {
        {"erased page, program", -1, 3, true},
        {"main byte 0, program", 0, 3, false},
        {"last main byte, program", 2047, 3, false},
        {"last spare byte, program", (int)pageBytes - 1, 3, false},
        {"erased page, verify after program", -1, 10, false},
        {"erased page, verify", -1, 13, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OwnBlock blk(f, 7);
        std::memset(blk.Page(f, 5), 0xFF, pageBytes);
        // 0xFE differs from erased by one bit, the smallest change that has to keep the page from
        // being left out.
        if (c.changed >= 0) blk.Page(f, 5)[c.changed] = 0xFE;
        f.host().SetCurrentOp(c.op);
        f.DebugClear();
        const bbmtest::PageResult r = f.Page(7, 5, blk.info);
        EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
        // The skip line must appear exactly when the page is left out, so the debug text is
        // cleared before each page request.
        const std::string line = Fmt2(MlcText::kPageSkip, 7, 5);
        for (unsigned d = 0; d < 4; ++d)
            EXPECT_EQ(r.data[d], c.skipped ? nullptr : blk.Page(f, 5)) << "DUT " << d;
        EXPECT_EQ(f.Debug().find(line) != std::string::npos, c.skipped);
        // A page with data of its own is always the image's.
        const bbmtest::PageResult other = f.Page(7, 4, blk.info);
        EXPECT_EQ(other.data[0], blk.Page(f, 4));
        // Reads are the image's.
        u8* read = nullptr;
        // Also run in the first case, where programming gets null pointers for this very page:
        // leaving a page out does not touch what a read returns.
        f->PageDataGetRead(7, 5, read, blk.info);
        EXPECT_EQ(read, blk.Page(f, 5));
    }
}

// ------------------------------------------------------------------ 219

class SpBbm : public QmpVariants {
protected:
    // Builds 219 with the mark settings; answers the four event-log lines.
    std::vector<std::string> BuildMark(const Settings& mark) {
        // The search below takes the first match, so lines of an earlier build have to be gone.
        f.host().ClearEventLog();
        Build(219, {{0, 99, 90}}, mark);
        std::vector<std::string> lines;
        const auto& ev = f.Events();
        const auto it = std::find(ev.begin(), ev.end(), QmpVariantText::kBbmLine1);
        // If the first line is not found the result is empty, and the caller's comparison fails
        // without reading past the log.
        for (auto i = it; i != ev.end() && lines.size() < 4; ++i) lines.push_back(*i);
        return lines;
    }
    static std::vector<std::string> Lines(int loc, int bytes, int page, int last) {
        char l2[160], l3[160];
        std::snprintf(l2, sizeof l2, QmpVariantText::kBbmLine2, loc, bytes);
        std::snprintf(l3, sizeof l3, QmpVariantText::kBbmLine3, page, last);
        return {QmpVariantText::kBbmLine1, l2, l3, QmpVariantText::kBbmLine4};
    }
    // The compare masks of query i (the main area's W words).
    std::vector<u16> Masks(int i, int& page, std::vector<u16>* data = nullptr) {
        const u32 words = f.params.mainarea_words + f.params.spare_words;
        // The filler 0x1234 is neither a valid mask nor the expected compare data, so a main-area
        // word that the query leaves unwritten fails the checks.
        std::vector<u16> mask(words, 0x1234), cmp(words, 0x1234);
        EXPECT_EQ(f->BB_MarkQueryPage(i, 9, page, cmp.data(), mask.data()), 1);
        for (u32 k = 0; k < f.params.mainarea_words; ++k) EXPECT_EQ(cmp[k], 0xFFFF) << k;
        // The caller compares main-area words, so the spare part is cut off and its masks go
        // unchecked.
        mask.resize(f.params.mainarea_words);
        if (data) *data = cmp;
        return mask;
    }
};

struct MarkCase {
    const char* what;
    u32 mainWords, width;
    Settings settings;
    // The values in effect after bad settings have been replaced, not those asked for.
    int page, pages, loc, bytes;  // the mark as taken
    // A zero bit in the mask is compared and a one bit ignored. Three bytes at word 10 of a 16-bit
    // device give word 10 the mask 0x0000 for two bytes and word 11 the mask 0xFF00 for the low
    // byte. Words not listed expect 0xFFFF.
    std::vector<std::pair<u32, u16>> masks;  // words compared and their masks
};

TEST_F(SpBbm, MarkSettingsTakenOrLeftAtTheirDefaults) {
    // A value out of range falls back by itself and leaves its partner alone. Page 60 with 4 pages
    // just reaches page 63; with 5 the first page stays 60 and the count returns to 2. Location
    // 2046 with 3 bytes keeps the location and takes 1 byte, the 8-bit default; at 16 bits the
    // default is 2. Locations count words, so 1023 is the last one of a 1024-word page.
    const MarkCase cases[] = {
        {"no settings, 8-bit", 2048, 8, {}, 0, 2, 0, 1, {{0, 0xFF00}}},
        {"no settings, 16-bit", 1024, 16, {}, 0, 2, 0, 2, {{0, 0x0000}}},
        {"16-bit location 10, 3 bytes", 1024, 16,
         {{QmpVariantText::kSettingBbmLoc, 10}, {QmpVariantText::kSettingBbmBytes, 3}}, 0, 2, 10, 3,
         {{10, 0x0000}, {11, 0xFF00}}},
        {"8-bit location 100, 3 bytes", 2048, 8,
         {{QmpVariantText::kSettingBbmLoc, 100}, {QmpVariantText::kSettingBbmBytes, 3}}, 0, 2, 100, 3,
         {{100, 0xFF00}, {101, 0xFF00}, {102, 0xFF00}}},
        {"16-bit 4 bytes", 1024, 16, {{QmpVariantText::kSettingBbmBytes, 4}}, 0, 2, 0, 4, {{0, 0}, {1, 0}}},
        {"pages 60..63", 2048, 8, {{QmpVariantText::kSettingBbmPage, 60}, {QmpVariantText::kSettingBbmPages, 4}},
         60, 4, 0, 1, {{0, 0xFF00}}},
        {"more pages than left after the first", 2048, 8,
         {{QmpVariantText::kSettingBbmPage, 60}, {QmpVariantText::kSettingBbmPages, 5}}, 60, 2, 0, 1, {{0, 0xFF00}}},
        {"first page beyond the block", 2048, 8, {{QmpVariantText::kSettingBbmPage, 64}}, 0, 2, 0, 1, {{0, 0xFF00}}},
        {"no pages", 2048, 8, {{QmpVariantText::kSettingBbmPages, 0}}, 0, 2, 0, 1, {{0, 0xFF00}}},
        {"no bytes", 2048, 8, {{QmpVariantText::kSettingBbmBytes, 0}}, 0, 2, 0, 1, {{0, 0xFF00}}},
        {"location beyond the main area", 2048, 8, {{QmpVariantText::kSettingBbmLoc, 2048}}, 0, 2, 0, 1,
         {{0, 0xFF00}}},
        {"last main byte", 2048, 8, {{QmpVariantText::kSettingBbmLoc, 2047}}, 0, 2, 2047, 1, {{2047, 0xFF00}}},
        {"bytes past the main area", 2048, 8,
         {{QmpVariantText::kSettingBbmLoc, 2046}, {QmpVariantText::kSettingBbmBytes, 3}}, 0, 2, 2046, 1,
         {{2046, 0xFF00}}},
        {"16-bit last word, 2 bytes", 1024, 16,
         {{QmpVariantText::kSettingBbmLoc, 1023}, {QmpVariantText::kSettingBbmBytes, 2}}, 0, 2, 1023, 2,
         {{1023, 0}}},
        {"16-bit last word, 3 bytes", 1024, 16,
         {{QmpVariantText::kSettingBbmLoc, 1023}, {QmpVariantText::kSettingBbmBytes, 3}}, 0, 2, 1023, 2,
         {{1023, 0}}},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        Geometry(c.mainWords, c.width == 8 ? 64 : 32, c.width);
        EXPECT_EQ(BuildMark(c.settings), Lines(c.loc, c.bytes, c.page, c.page + c.pages - 1));
        EXPECT_EQ(f->BB_QueryStyle(), (int)BBMARK_PAGECHECK);
        EXPECT_EQ(f->BB_MarkGetNumPages(9), c.pages);
        // The page count doesn't depend on the block asked about.
        EXPECT_EQ(f->BB_MarkGetNumPages(4000), c.pages);
        for (int i = 0; i < c.pages; ++i) {
            int page = -1;
            const std::vector<u16> mask = Masks(i, page);
            // Queries run through consecutive pages from the first one: with page 60, query 3 asks
            // for page 63.
            EXPECT_EQ(page, c.page + i);
            for (u32 k = 0; k < mask.size(); ++k) {
                u16 want = 0xFFFF;
                for (const auto& m : c.masks)
                    if (m.first == k) want = m.second;
                ASSERT_EQ(mask[k], want) << "word " << k;
            }
        }
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST_F(SpBbm, ScanTableCollectsEachSocketsMarkBitsOverTheTestedPages) {
    Geometry(1024, 32, 16);
    // Three bytes from word 10 make words 10 and 11 the mark; the results below are set in and
    // around them.
    BuildMark({{QmpVariantText::kSettingBbmLoc, 10}, {QmpVariantText::kSettingBbmBytes, 3}});
    const u32 N = f.params.dev_blocks;
    // One byte per block with one bit per DUT. The 0xAA filler would show any block that the
    // answer leaves unwritten.
    std::vector<u8> map(N, 0xAA);
    EXPECT_EQ(f->BB_InitialHandleBBMark(), 1);
    std::vector<u16> result(1024 + 32, 0);
    // Block 9: DUT 2 fails word 10 in page 0, DUT 0 word 11 in page 1.
    result[10] = 0x04;
    EXPECT_EQ(f->BB_MarkAnalyzePageResult(0, 9, result.data()), 0x04);
    result[10] = 0;
    result[11] = 0x01;
    EXPECT_EQ(f->BB_MarkAnalyzePageResult(1, 9, result.data()), 0x01);
    // Block 12: mismatches outside the mark and high bits are not counted.
    std::fill(result.begin(), result.end(), 0);
    // Words 9 and 12 are the neighbours of the mark and 1024 is the first spare word. Word 10
    // belongs to the mark, but 0xF0 has no bit of the four DUTs.
    result[9] = 0x0F;
    result[12] = 0x0F;
    result[1024] = 0x0F;
    result[10] = 0xF0;
    EXPECT_EQ(f->BB_MarkAnalyzePageResult(0, 12, result.data()), 0);
    EXPECT_TRUE(f->BB_GetBadBlockInfo(map.data()));
    // Block 9 collects both pages: 0x04 from page 0 and 0x01 from page 1 make 0x05, so a later
    // page adds to the earlier result and doesn't replace it.
    for (u32 b = 0; b < N; ++b) ASSERT_EQ(map[b], b == 9 ? 0x05 : 0x00) << b;
    // The next scan starts from a clear table.
    f->BB_InitialHandleBBMark();
    EXPECT_TRUE(f->BB_GetBadBlockInfo(map.data()));
    EXPECT_EQ(std::count(map.begin(), map.end(), 0), (long)N);
}

TEST_F(SpBbm, DebugLinesAndTheTableLiveFromInitializeToTheDestructor) {
    f.DebugClear();
    BuildMark({});
    const std::string dbg = f.Debug();
    EXPECT_LT(dbg.find(QmpVariantText::kConstructSpBBM), dbg.find(QmpVariantText::kInitializeSpBBM));
    EXPECT_NE(dbg.find(QmpVariantText::kInitializeSpBBM), std::string::npos);
    // A table allocated again here without freeing the first would show up in the leak check at
    // the end.
    f->Initialize();  // a second initialisation keeps what it has
    f.DebugClear();
    f.Destroy();
    const std::string gone = f.Debug();
    EXPECT_LT(gone.find(QmpVariantText::kDestructSpBBM), gone.find(QmpText::kDtorQualcommMPF));
    EXPECT_NE(gone.find(QmpText::kDtorQualcommMPF), std::string::npos);
    EXPECT_EQ(f.Leaks(), "");
}

// ------------------------------------------------------------------ 221

// Partitions 1..n: ten blocks each from block 0, five of data, then `rest`.
std::vector<QmpPart> Leading(u32 n, const std::vector<QmpPart>& rest = {}) {
    std::vector<QmpPart> p;
    // For j = 4 this gives partition 5 the blocks 40..49, with data in 40..44.
    for (u32 j = 0; j < n; ++j) p.push_back({10 * j, 10 * j + 9, 5});
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}

std::string ValidPages(u32 n) { return QmpName(QmpVariantText::kSettingValidPageCnt, n); }

TEST_F(QmpVariants, DunselV2ReadsTheCountsOfTheLeadingPartitionsFromTheFifth) {
    const QmpPart unused{0xFFFFFFFFu, 0xFFFFFFFFu, 0};
    struct {
        const char* what;
        std::vector<QmpPart> parts;
        Settings counts;
        // Listed even where the build fails. With partition 7 unused and 8 used, the counts of 5
        // and 6 are asked for before the table is refused.
        std::vector<u32> read;  // the counts asked for
        std::string error;      // "" none
    } cases[] = {
        {"partitions 1..4", Leading(4), {}, {}, ""},
        {"partitions 1..6", Leading(6), {{ValidPages(5), 1}, {ValidPages(6), 2}}, {5, 6}, ""},
        {"16 partitions", Leading(16),
         [] {
             Settings s;
             for (u32 n = 5; n <= 16; ++n) s.push_back({ValidPages(n), n});
             return s;
         }(),
         {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, ""},
        {"partition 1 unused", {}, {}, {}, ""},
        {"1..6, 7 unused, 8 used", Leading(6, {unused, {80, 89, 5}}), {{ValidPages(5), 1}, {ValidPages(6), 2}},
         {5, 6}, Fmt2(QmpText::kUsedAfterUnused, 8, 7)},
        {"count of 6 missing", Leading(6), {{ValidPages(5), 1}}, {5, 6}, "Missing parameter: " + ValidPages(6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rec.reads.clear();
        auto e = f.Raised([&] { Build(221, c.parts, c.counts); });
        // Turns the recorded names back into partition numbers in the order asked, so a count read
        // twice or out of turn fails the comparison.
        std::vector<u32> read;
        for (const std::string& r : rec.reads)
            for (u32 n = 1; n <= 16; ++n)
                if (r == ValidPages(n)) read.push_back(n);
        EXPECT_EQ(read, c.read);
        if (c.error.empty()) {
            EXPECT_FALSE(e) << e->message;
        } else {
            ASSERT_TRUE(e);
            EXPECT_EQ(e->code, 553u);
            EXPECT_EQ(e->file, bbmtest::UnitFile(221));
            EXPECT_EQ(e->message, c.error);
        }
        f.Destroy();
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST_F(QmpVariants, DunselV2LeavesOutThePagesPastTheCountInTheLastImageBlock) {
    // Partition 5 = blocks 200..209 with 3 of data; partition 6 = 210..219
    // with 2, its count covering both blocks.
    const std::vector<QmpPart> parts = Leading(4, {{200, 209, 3}, {210, 219, 2}});
    struct {
        const char* what;
        // Works as the index of the last valid page, counted from 0 at the partition's first
        // block. With 64 pages per block, 150 is page 22 of the third block, 202, so skipping
        // starts at 23. 191 is page 63 of that block and skips nothing. Values below 128 end
        // before the last data block and leave nothing out.
        u32 count5;
        u32 firstSkipped;  // in block 202; 64: none
    } cases[] = {
        {"count 150: pages 0..22 of block 202", 150, 23},
        {"count 128: page 0 alone", 128, 1},
        {"count 190: all but page 63", 190, 63},
        {"count 191: none", 191, 64},
        {"count 100, below two blocks: none", 100, 64},
        {"count 0: none", 0, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Partition 6 has two data blocks, pages 0..127, so a count of 128 lies past its end and
        // block 211 stays whole.
        Build(221, parts, {{ValidPages(5), c.count5}, {ValidPages(6), 128}});
        // Unlike the erased pages of 153, these pages are left out in the verify after programming
        // as well as in programming.
        for (u32 op : {3u, 10u}) {
            f.host().SetCurrentOp(op);
            // Block 202 with its neighbours: 199 lies in no partition, 203 is behind the data of
            // partition 5, 211 is the last data block of partition 6 and 4 that of partition 1,
            // which has no count.
            for (u32 b : {199u, 200u, 201u, 202u, 203u, 211u, 4u}) {
                for (u32 p = 0; p < 64; ++p) {
                    const bbmtest::PageResult r = f.Page(b, p);
                    const bool skipped = b == 202 && p >= c.firstSkipped;
                    // The mode is the common one for skipped pages too; the offset of -1 for every
                    // DUT is what marks them.
                    EXPECT_EQ(r.mode, BadBlockMgr::DATA_MODE_COMMON);
                    for (unsigned d = 0; d < 4; ++d)
                        ASSERT_EQ(r.offset[d], skipped ? -1 : (long long)f.PageOffset(b, p))
                            << "block " << b << " page " << p << " DUT " << d;
                    if (skipped) {
                        u8* read = nullptr;
                        // A read still gets the page's place in the image window, even where
                        // programming and verifying leave the page out.
                        ImagePageInfo& w = f.Window(b, 1);
                        f->PageDataGetRead(b, p, read, w);
                        ASSERT_EQ(read, w.beg_data_p + (size_t)(p * f.PageBytes()));
                    }
                }
            }
        }
        f.Destroy();
    }
}

}  // namespace
