// Every registered scheme, built the way the engine builds it: with the least
// settings it needs, it initialises, takes the scan of clean chips and of
// chips with a few bad blocks, maps every logical block it programs into the
// device or to unmapped, prints its destructor line and gives back every
// host buffer. And the scheme list agrees with the units: every unit under
// bbm/ has its line in bbm/SchemeList.inc, with the unit's own ID and name.
//
// A new scheme unit adds its least settings to kLeastSettings below; the
// sweep fails for a registered ID without an entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BootHeaderRef.h"
#include "SchemeFixture.h"
#include "bbm/BBText.h"
#include "ftl/mtk/ImFileRef.h"

namespace {

using bbmtest::BadBlocks;
using bbmtest::SchemeFixture;
using bbmtest::Settings;

// What a scheme needs before it can be built: settings, and for a few a
// smaller chip or an image of their own.
struct LeastSettings {
    Settings settings;
    std::function<void(SchemeFixture&)> prepare;  // may be empty
    bool ignores_bad_blocks = false;              // places data on bad blocks by design
    bool raises_on_unselected = false;            // refuses to translate a block deselected for data
    bool prints_no_dtor_line = false;             // its destructor prints nothing of its own
};

std::string Numbered(const char* fmt, unsigned n) {
    char b[64];
    std::snprintf(b, sizeof b, fmt, n);
    return b;
}

// QMP partitions 1..3 of blocks 0..9, 10..29, 30..59 with 4, 6, 8 image
// blocks; partitions 4..16 unused.
Settings Qmp() {
    const u32 parts[3][3] = {{0, 9, 4}, {10, 29, 6}, {30, 59, 8}};
    Settings s;
    for (unsigned j = 0; j < 16; ++j) {
        const bool used = j < 3;
        s.push_back({Numbered("QMP Partition %u Start", j + 1), used ? parts[j][0] : 0xFFFFFFFFu});
        s.push_back({Numbered("QMP Partition %u End", j + 1), used ? parts[j][1] : 0xFFFFFFFFu});
        s.push_back({Numbered("QMP Partition %u Length", j + 1), used ? parts[j][2] : 0u});
    }
    return s;
}

// The QMP layout in the SMP partition settings, in blocks.
Settings SmpBlocks() {
    Settings s = Qmp();
    for (auto& e : s) e.first.replace(0, 3, "SMP");
    return s;
}

// The QMP layout with an "Attribute" setting per partition (0).
Settings QmpAttributes() {
    Settings s = Qmp();
    for (unsigned j = 0; j < 16; ++j) s.push_back({Numbered("QMP Partition %u Attribute", j + 1), 0});
    return s;
}

// The QMP layout with a fourth, last partition at the device's top
// (8180..8191, two image blocks).
Settings QmpTop() {
    Settings s = Qmp();
    for (auto& e : s) {
        if (e.first == "QMP Partition 4 Start") e.second = 8180;
        if (e.first == "QMP Partition 4 End") e.second = 8191;
        if (e.first == "QMP Partition 4 Length") e.second = 2;
    }
    return s;
}

// The same layout in the IMP partition settings.
Settings Imp() {
    Settings s = Qmp();
    for (auto& e : s) e.first.replace(0, 3, "IMP");
    return s;
}

// The same layout in the MMP partition settings.
Settings Mmp() {
    Settings s = Qmp();
    for (auto& e : s) e.first.replace(0, 3, "MMP");
    return s;
}

// The QMP layout with partitions 17..256 unused.
Settings Qmp256() {
    Settings s = Qmp();
    for (unsigned j = 16; j < 256; ++j) {
        s.push_back({Numbered("QMP Partition %u Start", j + 1), 0xFFFFFFFFu});
        s.push_back({Numbered("QMP Partition %u End", j + 1), 0xFFFFFFFFu});
        s.push_back({Numbered("QMP Partition %u Length", j + 1), 0u});
    }
    return s;
}

// Nine partitions of ten blocks from block 0 with five image blocks each,
// the other partitions' settings absent (the Zolte head has nine entries).
Settings QmpNineGiven() {
    Settings s;
    for (unsigned j = 0; j < 9; ++j) {
        s.push_back({Numbered("QMP Partition %u Start", j + 1), 10 * j});
        s.push_back({Numbered("QMP Partition %u End", j + 1), 10 * j + 9});
        s.push_back({Numbered("QMP Partition %u Length", j + 1), 5});
    }
    return s;
}

// QMP v2.1: partitions 0..2 of blocks 0..9, 10..29, 30..59 with 4, 6, 8
// image blocks, no data offset.
Settings Qmp21() {
    const u32 parts[3][3] = {{0, 9, 4}, {10, 29, 6}, {30, 59, 8}};
    Settings s = {{"QMP Max Partitions", 3}, {"QMP Data Offset", 0}};
    for (unsigned j = 0; j < 3; ++j) {
        s.push_back({Numbered("QMP Partition %u Start", j), parts[j][0]});
        s.push_back({Numbered("QMP Partition %u End", j), parts[j][1]});
        s.push_back({Numbered("QMP Partition %u Length", j), parts[j][2]});
    }
    return s;
}

// SMP partitions in pages: blocks 0..19 with 10 image blocks, 20..59 with 12.
Settings Smp() {
    return {{"SMP Partition Number", 2},         {"SMP Partition 1 Start", 0},
            {"SMP Partition 1 End", 20 * 64 - 1}, {"SMP Partition 1 Length", 10 * 64},
            {"SMP Partition 2 Start", 20 * 64},   {"SMP Partition 2 End", 60 * 64 - 1},
            {"SMP Partition 2 Length", 12 * 64}};
}

Settings GbbmAreas() {
    return {{"Unlocked area: Start block", 1000},
            {"RBA area: Start block", 8000},
            {"RBA area: Number of blocks", 192},
            {"UBA area: Start block", 10}};
}

Settings GbbmV2() {
    Settings s = GbbmAreas();
    s.push_back({"OS: Start block", 3});
    s.push_back({"OS: Number of blocks", 4});
    return s;
}

Settings GbbmV22() {
    Settings s = GbbmAreas();
    s.push_back({"NumOfPartEntry", 2});
    for (unsigned i = 0; i < 2; ++i) {
        s.push_back({Numbered("Partition %u ID", i + 1), 0x100 + i});
        s.push_back({Numbered("Partition %u Attribute", i + 1), 0x10 * i + 1});
        s.push_back({Numbered("Partition %u Start", i + 1), 20 * i});
        s.push_back({Numbered("Partition %u Length", i + 1), 20 + i});
    }
    s.push_back({"EPIAID", 0x45504941});
    s.push_back({"EPIASize", 0x208});
    return s;
}

// Partitions 1 and 2 (then "Partition 3 ID" is absent), in blocks.
Settings PocketMory() {
    const u32 r[7][3] = {{0, 3, 2}, {4, 7, 1}, {8, 15, 4}, {16, 31, 8}, {32, 39, 0}, {40, 47, 0}, {48, 63, 8}};
    Settings s;
    for (unsigned j = 0; j < 7; ++j) {
        s.push_back({Numbered("PocketMory %u Start", j + 1), r[j][0]});
        s.push_back({Numbered("PocketMory %u End", j + 1), r[j][1]});
        s.push_back({Numbered("PocketMory %u Length", j + 1), r[j][2]});
        s.push_back({Numbered("PocketMory %u Option", j + 1), j == 0 ? 0x00010000u : 0u});
    }
    return s;
}

Settings XsrParts() {
    Settings s = GbbmAreas();
    for (unsigned i = 0; i < 2; ++i) {
        s.push_back({Numbered("Partition %u ID", i + 1), i + 1});
        s.push_back({Numbered("Partition %u Attribute", i + 1), 0});
        s.push_back({Numbered("Partition %u Start", i + 1), 100 * i});
        s.push_back({Numbered("Partition %u Length", i + 1), 100});
    }
    s.push_back({"Partition Table Format start size", 0});
    return s;
}

// SMP with a boot partition over blocks 0..3 and a partition over blocks
// 4..59 with 12 image blocks.
Settings SmpBoot() {
    return {{"SMP Partition Number", 2},        {"SMP Partition 1 Start", 0},
            {"SMP Partition 1 End", 4 * 64 - 1}, {"SMP Partition 1 Length", 4 * 64},
            {"SMP Partition 2 Start", 4 * 64},   {"SMP Partition 2 End", 60 * 64 - 1},
            {"SMP Partition 2 Length", 12 * 64}};
}

// An image of one block for the schemes that copy image block 0.
void OneBlockImage(SchemeFixture& f) { f.host().Image().assign((size_t)64 * (2048 + 64), 0x5A); }

// A 10-block image whose block 0 holds a partition table: image blocks 1..3
// (UBI) on blocks 100..105, 4..5 on 200..201.
void UbiTableImage(SchemeFixture& f) {
    f.params.img_blocks = 10;
    std::vector<u8>& img = f.host().Image();
    img.assign((size_t)10 * 64 * (2048 + 64), 0x5A);
    const u32 table[9] = {2, 0, 3, 100, 6, 3, 2, 200, 2};
    for (u32 k = 0; k < 4; ++k) img[4 + k] = (u8)(table[0] >> (8 * k));
    for (u32 v = 1; v < 9; ++v)
        for (u32 k = 0; k < 4; ++k) img[512 + 4 * (v - 1) + k] = (u8)(table[v] >> (8 * k));
    for (u32 i = 544; i < 767; ++i) img[i] = 0;
    img[752] = 1;
}

// MTK partitions in bytes: 3 blocks at block 0 and 17 at block 10, the
// 20 blocks of a 20-block image.
Settings MtkMtd() {
    const u32 blk = 64 * 2048;
    return {{"Partition 0 Physical Start", 0},
            {"Partition 0 Data Size", 3 * blk},
            {"Partition 1 Physical Start", 10 * blk},
            {"Partition 1 Data Size", 17 * blk}};
}

// MediaTek partitions: code partitions of 4 blocks at 0 and 4, the
// file-system partition at block 16 (one region, no file-system block),
// partitions 4..16 unused; with the FDM 4.5 families and settings.
Settings Mtk(bool fdm45) {
    const u32 parts[3][3] = {{0, 4, 1}, {4, 4, 1}, {16, 256, 0}};
    Settings s;
    for (unsigned j = 0; j < 16; ++j) {
        const bool used = j < 3;
        s.push_back({Numbered("MTK Partition %u Start", j + 1), used ? parts[j][0] : 0xFFFFFFFFu});
        s.push_back({Numbered("MTK Partition %u Size", j + 1), used ? parts[j][1] : 0u});
        s.push_back({Numbered("MTK Partition %u CodeFlag", j + 1), used ? parts[j][2] : 0u});
        s.push_back({Numbered(fdm45 ? "MTK Partition %u MRFlag" : "MTK Partition %u MFlag", j + 1), 0u});
        if (fdm45) s.push_back({Numbered("MTK Partition %u Max blocks", j + 1), 0u});
    }
    if (fdm45) s.insert(s.end(), {{"Version", 2}, {"Feature set", 0}});
    return s;
}

void GbbmTexts(SchemeFixture& f) {
    f.host().SetSetting("EPIAInf1", std::string("first EPIA text"));
    f.host().SetSetting("EPIAInf2", std::string("second EPIA text"));
}

// A 256-block chip of 16-page blocks whose image carries the boot-control
// header pages at block 252 (signature and one boot entry).
// A 64-block chip of 4-page blocks of 4096 + 224 bytes whose image carries
// the i.MX51 boot control block at block 60 (signature, one boot entry).
void Mx51Chip(SchemeFixture& f) {
    const u32 N = 64, P = 4, kPage = 4320;
    f.params.dev_blocks = N;
    f.params.img_blocks = N;
    f.params.pages_per_blk = P;
    f.params.blk_bad_max = 8;
    f.params.mainarea_words = 4096;
    f.params.spare_words = 224;
    std::vector<u8>& img = f.host().Image();
    img.assign((size_t)N * P * kPage, 0xFF);
    const size_t at = (size_t)(N - 4) * P * kPage;
    const u8 sig[4] = {0xB1, 0xB1, 0x0D, 0x40};
    for (u32 i = 0; i < 4; ++i) img[at + i] = sig[i];
    for (u32 j = 0; j < 16; ++j) {
        const size_t e = at + 96 + 48 * j + (j >= 9 ? 26 : 0);
        for (u32 i = 0; i < 8; ++i) img[e + 4 + i] = 0;
        if (j > 0) img[e + 4] = 255;
    }
}

void Mx31Chip(SchemeFixture& f) {
    const u32 N = 256, P = 16, kPage = 2112;
    f.params.dev_blocks = N;
    f.params.img_blocks = N;
    f.params.pages_per_blk = P;
    f.params.blk_bad_max = 20;
    std::vector<u8>& img = f.host().Image();
    img.assign((size_t)N * P * kPage, 0xFF);
    std::vector<u8> header(8 * kPage, 0xFF);
    bootref::Put32(header, 0, 0x400DB1B1u);
    bootref::Put32(header, 52, 0xAAAAAAAAu);
    bootref::Put32(header, 68, 0x55555555u);
    for (u32 j = 0; j < 16; ++j) {
        bootref::Put32(header, bootref::EntryKind(j), j == 0 ? 1u : 255u);
        bootref::Put32(header, bootref::EntryBlock(j), 0);
    }
    const size_t at = (size_t)(N - 4) * P * kPage;
    for (size_t i = 0; i < header.size(); ++i) img[at + i] = header[i];
}

const std::map<u32, LeastSettings>& Table() {
    static const std::map<u32, LeastSettings> table = {
        {0, {{}, {}, true}},
        {1, {}},
        {6, {}},
        {9, {}}, {43, {}}, {56, {}},
        {21, {}},
        {23, {}},
        {54, {}},
        {60, {{{"Bad Block Marker Offset", 7}}, {}}},
        // Blocks 0..9 must be good: the sockets with bad blocks there fail
        // at the scan and those blocks are not listed.
        {88, {{}, {}, true}},
        {94, {{{"Required good block area: Start block", 300}, {"Required good block area: Number of blocks", 4}},
              {}}},
        {107, {{{"Blocks of Private Area", 100}}, {}}},
        {150, {}},
        {181, {}},
        {192, {}},
        {228, {}},
        {243, {}},
        {249, {}},
        {251, {}},
        {254, {}},
        {250, {{}, UbiTableImage}}, {282, {{}, UbiTableImage}},
        {76, {}}, {210, {}}, {212, {}}, {206, {}}, {208, {}}, {263, {{{"ECC store from", 32}}, {}}}, {166, {}},
        {141, {}}, {142, {}},
        {278, {}},
        {26, {Qmp(), {}}},
        {75, {Qmp(), {}}},
        {28, {[] {
                  Settings s = GbbmV2();
                  s.push_back({"LPCB location in image file", 0});
                  return s;
              }(),
              {}}},
        {33, {GbbmV2(), {}}},
        {66, {Smp(), {}}},
        {77, {XsrParts(), {}}},
        {163, {{{"KoFFS Version", 2}, {"BootCode SizeBlock", 2}}, {}}},
        {172, {[] {
                   Settings s = XsrParts();
                   s.push_back({"BootCode SizeBlock", 2});
                   return s;
               }(),
               {}}},
        {84, {}},
        {86, {Qmp(), {}}},
        {93,
         {{{"VMP: BootCode Parition MaxBB", 2},
           {"VMP: Tokens Parition MaxBB", 3},
           {"VMP: Tokens Parition Physical Block starts", 10},
           {"VMP: OS Image Parition Physical Block starts", 30}},
          {}}},
        {95, {GbbmV22(), GbbmTexts}},
        {98, {}},
        {99, {Mtk(false), {}}},
        {105, {Qmp(), {}}},
        {108, {{{"MON: Number of Reserved blocks", 40}}, {}}},
        {111, {PocketMory(), {}}},
        {112, {GbbmV22(), GbbmTexts}},
        {114, {Qmp(), {}}},
        {115, {Qmp21(), {}}},
        {116, {Qmp(), {}}},
        {120, {SmpBoot(), OneBlockImage}},
        {129, {Qmp(), {}}},
        {134, {{}, Mx31Chip}},
        {177, {{}, Mx51Chip}},
        {118, {{{"Gravlin_Skip: Boot and DMSS Size (in blocks)", 10}, {"Gravlin_Skip: Data 1 Size (in blocks)", 20}, {"Gravlin_Skip: Data 2 Size (in blocks)", 30}}, {}, false, true}},
        {136, {Imp(), {}}},
        {149, {Smp(), {}}},
        {138, {}},
        {139, {}},
        {140, {}},
        {146, {}},
        {153, {Qmp(), {}}},
        {157, {Mtk(true), {}}},
        {167, {Qmp(), {}}},
        {173, {QmpTop(), {}, true}},  // blocks outside the partitions map to themselves
        {176, {}},
        {178, {{{"Max Partitions", 1}, {"Feature set", 3}, {"MTK Partition 0 Start", 0}, {"MTK Partition 0 Size", 4}}, {}}},
        {185, {{{"Max Partitions", 1}, {"Feature set", 3}, {"MTK Partition 0 Start", 0}, {"MTK Partition 0 Size", 4}}, {}}},
        {232, {{}, [](SchemeFixture& f) { f.host().Image() = imfile::JobLayout().Build(); }}},
        {182, {Qmp21(), {}}},
        {184, {Qmp(), {}}},
        {186, {}},
        {190, {Qmp(), {}}},
        {193, {}},
        {275, {}},
        {277, {}},
        {280, {}},
        {201, {{{"MON: Number of Reserved blocks", 40}}, {}}},
        {225, {{{"RBA area: Number of blocks", 40}}, {}}},
        {230, {{{"MON: Number of Reserved blocks", 40}}, {}}},
        {233, {{{"MON: Number of Reserved blocks", 40}}, {}}},
        {248, {{{"MON: Number of Reserved blocks", 40}}, {}}},
        {217, {Qmp(), {}}},
        {219, {Qmp(), {}}},
        {220, {QmpTop(), {}, true}},  // blocks outside the partitions map to themselves
        {270, {Qmp(), {}, true}},     // blocks outside the partitions map to themselves
        {197, {{{"SMP Partition Number", 0}}, {}}},
        {234, {QmpTop(), {}, true}},
        {252, {QmpTop(), {}, true}},
        {257, {QmpTop(), {}, true}},
        {281, {QmpTop(), {}, true}},  // the boot area keeps its bad blocks in place
        {284, {QmpTop(), {}, true}},  // the boot area keeps its bad blocks in place
        {221, {Qmp(), {}}},
        {231, {Qmp(), {}}},
        {256, {Qmp(), {}}},
        {262, {XsrParts(), {}}},
        {266, {Qmp21(), {}}},
        {259, {Qmp(), {}}},
        {261, {Qmp(), {}}},
        {283, {Mmp(), {}}},
        {154, {Qmp(), {}}},
        {265, {Qmp256(), {}}},
        {218, {}},
        {247, {}},
        {238, {}},
        {237, {QmpAttributes(), {}}},
        {160, {Qmp(), {}}},
        {117, {SmpBlocks(), {}}},
        {156, {Qmp(), {}, false, true}},  // blocks outside every partition raise
        {242, {}},
        {183, {{}, [](SchemeFixture& f) {
                   // Pages of 4096 + 128 bytes, 128 per block, 4096 blocks.
                   f.params.dev_blocks = f.params.img_blocks = 4096;
                   f.params.pages_per_blk = 128;
                   f.params.mainarea_words = 4096;
                   f.params.spare_words = 128;
               }}},
        {227, {}},
        {244, {[] {
                   Settings s = Qmp();
                   for (unsigned j = 0; j < 16; ++j) s.push_back({Numbered("QMP Partition %u Attribute", j + 1), 0});
                   return s;
               }(),
               {}}},
        {11, {}},
        {16, {{}, [](SchemeFixture& f) { f.host().Image().assign((size_t)f.PageBytes(), 0x5A); }}},
        {39, {}},
        {51, {}},
        {65, {{{"Kelvantor2 - language cnt", 4}}, {}}},
        {53, {}},
        {72, {}},
        {127, {}},
        {169, {}},
        {222, {{{"Ost: Manufactory ID", 0xEC}, {"Ost: Device ID", 0xD3}, {"Ost: Number of Reserved blocks", 40}}, {}}},
        {152, {}}, {240, {}},
        {236, {{{"MON: Number of Reserved blocks", 5}}, {}}},
        {279, {Qmp21(), {}}},
        {203, {{{"Torvelm FileSystem Partition Length", 100}}, {}}},
        {213, {MtkMtd(), [](SchemeFixture& f) { f.params.img_blocks = 20; }}},
        {214, {{}, [](SchemeFixture& f) { f.params.blk_bad_max = 20; }}},
        {174, {{}, {}, false, false, true}},
        {148, {{{"Bad Block Table Size", 40}, {"Bit Mask Table Size", 1024}}, {}}},
        {215, {Smp(), {}}},
        {209, {}},
        {267, {QmpNineGiven(), {}}},
        {273, {}},
    };
    return table;
}

std::vector<u32> RegisteredIds() {
    std::vector<u32> ids;
    const BBSchemeRegistry& r = BBSchemeRegistry::Global();
    for (int i = 0; i < r.Count(); ++i) {
        void* answer = nullptr;
        if (r.Entry(i) && r.Entry(i)(BadBlockMgr::BB_QUERY_UNIQUE_ID, &answer))
            ids.push_back((u32) reinterpret_cast<uintptr_t>(answer));
    }
    return ids;
}

class SchemeSweep : public ::testing::TestWithParam<u32> {
protected:
    // Builds scheme `id` with its least settings; false (with a failure)
    // when it has no entry or its build raises.
    bool Build(SchemeFixture& f) {
        const auto it = Table().find(GetParam());
        if (it == Table().end()) {
            ADD_FAILURE() << "scheme " << GetParam() << " has no entry in the sweep's table of least settings";
            return false;
        }
        if (it->second.prepare) it->second.prepare(f);
        const auto e = SchemeFixture::Raised([&] { f.Build(GetParam(), it->second.settings); });
        if (e) {
            ADD_FAILURE() << "building scheme " << GetParam() << " raised " << e->code << " (" << e->file
                          << "): " << e->message;
            return false;
        }
        return true;
    }

    // Every logical block the scheme programs lies on the device or is
    // unmapped, on every socket.
    void ExpectMapsInsideTheDevice(SchemeFixture& f, const char* what) {
        const u32 n = f->NumBlocksProgGet();
        const u32 dev = f.params.dev_blocks;
        for (u32 b = 0; b < n; ++b) {
            std::array<u32, 4> phys{};
            const auto e = SchemeFixture::Raised([&] { phys = f.Translate(b); });
            if (e && Table().at(GetParam()).raises_on_unselected && !f.host().Selected(1, b)) continue;
            ASSERT_FALSE(e) << what << ": logical block " << b << " raised " << e->code << ": " << e->message;
            for (unsigned d = 0; d < 4; ++d)
                ASSERT_TRUE(phys[d] < dev || phys[d] == BadBlockMgr::BLOCK_UNMAPPED)
                    << what << ": logical block " << b << " of DUT " << d << " -> " << phys[d];
        }
    }
};

TEST_P(SchemeSweep, CleanChips) {
    SchemeFixture f;
    if (!Build(f)) return;
    EXPECT_GT(f->NumBlocksProgGet(), 0u);
    EXPECT_LE(f->NumBlocksProgGet(), f.params.img_blocks);
    const auto e = SchemeFixture::Raised([&] { EXPECT_FALSE(f.Scan({})) << "clean chips stopped the power-up"; });
    ASSERT_FALSE(e) << e->code << " (" << e->file << "): " << e->message;
    ExpectMapsInsideTheDevice(f, "clean chips");
    f.DebugClear();
    f.Destroy();
    // The scheme's own destructor line (or its base scheme's, where the
    // class prints none of its own), then the framework's.
    const std::string debug = f.Debug();
    const std::string last = BBText::kDtor;
    ASSERT_GE(debug.size(), last.size());
    EXPECT_EQ(debug.substr(debug.size() - last.size()), last) << debug;
    if (!Table().at(GetParam()).prints_no_dtor_line) {
        EXPECT_NE(debug.substr(0, debug.size() - last.size()).find("dtor\n"), std::string::npos) << debug;
    }
    EXPECT_EQ(f.Leaks(), "");
}

TEST_P(SchemeSweep, AFewBadBlocks) {
    SchemeFixture f;
    if (!Build(f)) return;
    // A few bad blocks inside the first partitions of every table entry and
    // past them; DUT 1 is clean.
    const BadBlocks bad = {{0, {3, 17, 33}}, {2, {6, 7, 25, 201}}, {3, {12}}};
    const auto e = SchemeFixture::Raised([&] { f.Scan(bad); });
    ASSERT_FALSE(e) << e->code << " (" << e->file << "): " << e->message;
    ExpectMapsInsideTheDevice(f, "a few bad blocks");
    // A logical block whose good block the scan named bad is not placed on it.
    const u32 n = f->NumBlocksProgGet();
    for (u32 b = 0; b < n; ++b) {
        if (Table().at(GetParam()).raises_on_unselected && !f.host().Selected(1, b)) continue;
        const std::array<u32, 4> phys = f.Translate(b);
        for (const auto& socket : bad)
            for (u32 badBlock : socket.second)
                if (phys[socket.first] == badBlock && !Table().at(GetParam()).ignores_bad_blocks)
                    ADD_FAILURE() << "logical block " << b << " of DUT " << socket.first << " on bad block "
                                  << badBlock;
    }
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

TEST_P(SchemeSweep, ABuildAfterAnEarlierOneStartsClean) {
    SchemeFixture f;
    if (!Build(f)) return;
    ASSERT_FALSE(SchemeFixture::Raised([&] { f.Scan({{0, {5}}}); }));
    if (!Build(f)) return;
    ASSERT_FALSE(SchemeFixture::Raised([&] { f.Scan({}); }));
    ExpectMapsInsideTheDevice(f, "second build");
    f.Destroy();
    EXPECT_EQ(f.Leaks(), "");
}

INSTANTIATE_TEST_SUITE_P(Registered, SchemeSweep, ::testing::ValuesIn(RegisteredIds()),
                         [](const ::testing::TestParamInfo<u32>& i) { return "id" + std::to_string(i.param); });

// ---------------------------------------------------------- the scheme list

TEST(SchemeList, EveryLineAgreesWithItsUnit) {
    ASSERT_GT(BBSchemeRegistry::ListedCount(), 0u);
    std::set<u32> ids;
    for (size_t i = 0; i < BBSchemeRegistry::ListedCount(); ++i) {
        const BBSchemeRegistry::ListedUnit& u = BBSchemeRegistry::Listed(i);
        SCOPED_TRACE(u.class_name);
        void* id = nullptr;
        void* name = nullptr;
        void* file = nullptr;
        void* ctor = nullptr;
        ASSERT_TRUE(u.query(BadBlockMgr::BB_QUERY_UNIQUE_ID, &id));
        ASSERT_TRUE(u.query(BadBlockMgr::BB_QUERY_NAME, &name));
        ASSERT_TRUE(u.query(BadBlockMgr::BB_QUERY_FILE_NAME, &file));
        ASSERT_TRUE(u.query(BadBlockMgr::BB_QUERY_CONSTRUCT, &ctor));
        EXPECT_EQ((u32) reinterpret_cast<uintptr_t>(id), u.unique_id);
        EXPECT_STREQ(static_cast<const char*>(name), u.display_name);
        EXPECT_EQ(std::string(static_cast<const char*>(file)).rfind("..\\", 0), 0u);
        EXPECT_NE(ctor, nullptr);
        EXPECT_TRUE(ids.insert(u.unique_id).second) << "ID " << u.unique_id << " listed twice";
        // Registered in list order.
        EXPECT_EQ(BBSchemeRegistry::Global().Entry((int)i), u.query);
    }
    EXPECT_EQ((size_t)BBSchemeRegistry::Global().Count(), BBSchemeRegistry::ListedCount());
}

// The units' registrations as the sources write them, class -> (ID, name).
std::map<std::string, std::pair<u32, std::string>> UnitsInSources(const std::filesystem::path& bbm) {
    std::map<std::string, std::pair<u32, std::string>> units;
    const std::regex unit(R"(BB_SCHEME_UNIT\(\s*(\w+)\s*,\s*(\d+)\s*,\s*"([^"]*)\")");
    for (const auto& e : std::filesystem::recursive_directory_iterator(bbm)) {
        if (!e.is_regular_file() || e.path().extension() != ".cpp") continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator m(s.begin(), s.end(), unit), end; m != end; ++m)
            units[(*m)[1]] = {(u32)std::stoul((*m)[2]), (*m)[3]};
    }
    return units;
}

TEST(SchemeList, EveryUnitUnderBbmIsListed) {
    const char* src = std::getenv("NAND_SOURCE_DIR");
    const std::filesystem::path root = src ? src : ".";
    ASSERT_TRUE(std::filesystem::exists(root / "bbm" / "SchemeList.inc")) << "run from the source tree";
    const auto units = UnitsInSources(root / "bbm");
    ASSERT_FALSE(units.empty());
    std::map<std::string, const BBSchemeRegistry::ListedUnit*> listed;
    for (size_t i = 0; i < BBSchemeRegistry::ListedCount(); ++i)
        listed[BBSchemeRegistry::Listed(i).class_name] = &BBSchemeRegistry::Listed(i);
    for (const auto& u : units) {
        SCOPED_TRACE(u.first);
        const auto it = listed.find(u.first);
        ASSERT_NE(it, listed.end()) << u.first << " is a unit under bbm/ without a line in bbm/SchemeList.inc";
        EXPECT_EQ(it->second->unique_id, u.second.first);
        EXPECT_EQ(std::string(it->second->display_name), u.second.second);
    }
    EXPECT_EQ(units.size(), listed.size());
}

// ------------------------------------------------------------ the layout

// The folder of a product source among the subsystem folders in building
// order (bbm/ lowest); -1 for include/ and engine/, which include no bbm/.
int FolderRank(const std::string& rel) {
    static const char* const kOrder[] = {"bbm/xsr/", "bbm/gbbm/", "bbm/ftl/", "bbm/controller/",
                                         "bbm/remap/", "bbm/mpf/",  "bbm/"};
    for (size_t i = 0; i < 7; ++i)
        if (rel.rfind(kOrder[i], 0) == 0) return (int)(6 - i);
    return -1;
}

TEST(Layout, AFolderIncludesOnlyItsOwnAndLowerFolders) {
    const char* src = std::getenv("NAND_SOURCE_DIR");
    const std::filesystem::path root = src ? src : ".";
    ASSERT_TRUE(std::filesystem::exists(root / "bbm")) << "run from the source tree";
    const std::regex inc(R"re(#include\s+"((bbm|engine)/[^"]+)")re");
    size_t files = 0;
    for (const char* top : {"include", "engine", "bbm"}) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(root / top)) {
            if (!e.is_regular_file()) continue;
            const std::string rel = std::filesystem::relative(e.path(), root).generic_string();
            ++files;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            const int rank = FolderRank(rel);
            for (std::sregex_iterator m(s.begin(), s.end(), inc), end; m != end; ++m) {
                const std::string target = (*m)[1];
                if (rank < 0) {
                    EXPECT_NE(target.rfind("bbm/", 0), 0u) << rel << " includes the scheme folder's " << target;
                    continue;
                }
                EXPECT_NE(target.rfind("engine/", 0), 0u) << rel << " includes the engine's " << target;
                EXPECT_LE(FolderRank(target), rank) << rel << " includes " << target << " of a later folder";
            }
        }
    }
    EXPECT_GT(files, 0u);
}

}  // namespace
