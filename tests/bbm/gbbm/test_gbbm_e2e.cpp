// A GBBM v2.2 job ("GBBM v2.2 for KRL Image Format") on the simulated
// programmer with four K9K8G08U0A: bad blocks in the locked, unlocked and
// reserved areas; afterwards every special block holds its pages byte for
// byte and every user block sits in its own block or in its replacement.
// The expected pages are built here from the on-chip formats, not taken from
// the scheme.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "GbbmTestUtil.h"
#include "support/ChipJob.h"

namespace {

using namespace gbbmtest;
using Bytes = std::vector<u8>;

constexpr u32 kPages = 64;
constexpr u32 kPageBytes = 2112;
constexpr u32 kUba = 10, kUnlocked = 20, kRbaStart = 8000, kRbaSize = 192;
constexpr u32 kU = kRbaStart - kUba;  // user blocks
constexpr u32 kUserBlocks = 40;       // user blocks the job programs

// Bad blocks per DUT index and the volume they give (worked out by hand from
// the placement rules).
struct Expect {
    std::vector<u32> bad;
    std::array<u32, 6> specials;  // blank 1, blank 2, UPCB 1, UPCB 2, LPCB 1, LPCB 2
    std::map<u32, u32> locked;    // bad block -> replacement, in list order
    std::map<u32, u32> unlocked;
};
const std::array<Expect, 4> kVolumes = {{
    // 15 is in the locked area, 25 and 33 in the unlocked one; 8000 and 8191
    // move the specials.
    {{15, 25, 33, 8000, 8191}, {8001, 8002, 8003, 8004, 8190, 8189}, {{15, 8188}}, {{25, 8005}, {33, 8006}}},
    {{}, {8000, 8001, 8002, 8003, 8191, 8190}, {}, {}},
    // 8 lies below the UBA; 8004 is skipped by the upward front.
    {{8, 12, 30, 8004, 8190}, {8000, 8001, 8002, 8003, 8191, 8189}, {{8, 8188}, {12, 8187}}, {{30, 8005}}},
    {{8100}, {8000, 8001, 8002, 8003, 8191, 8190}, {}, {}},
}};

// Image bytes; the spare's first byte (the bad-block mark position) stays 0xFF.
u8 ImageByte(u64 off) { return off % kPageBytes == 2048 ? 0xFF : (u8)((off * 7) ^ (off >> 9) ^ (off >> 17)); }
// The same by image block, page and byte.
u8 ImageByteAt(u32 block, u32 page, u32 i) { return ImageByte(((u64)block * kPages + page) * kPageBytes + i); }

Bytes Header(const char* tag, u32 block) {
    Bytes s(512, 0xFF);
    std::memcpy(s.data(), tag, 8);
    s[8] = 0x01;
    s[9] = 0x00;
    s[10] = (u8)block;
    s[11] = (u8)(block >> 8);
    for (int i = 12; i < 20; ++i) s[i] = 0;
    return s;
}

Bytes PartSector() {
    Bytes s(512, 0xFF);
    std::memcpy(s.data(), "XSRPARTI", 8);
    const u8 v[4] = {0x00, 0x10, 0x01, 0x00};
    std::memcpy(s.data() + 8, v, 4);
    PutLE32(s.data() + 12, 2);
    for (u32 i = 0; i < 2; ++i) {
        const XsrPartEntry e = TestPartition(i);
        PutLE32(s.data() + 16 + 16 * i, e.id);
        PutLE32(s.data() + 20 + 16 * i, e.attribute);
        PutLE32(s.data() + 24 + 16 * i, e.start);
        PutLE32(s.data() + 28 + 16 * i, e.length);
    }
    return s;
}

Bytes EpiaSector() {
    Bytes s(512, 0xFF);
    PutLE32(s.data(), kEpiaId);
    PutLE32(s.data() + 4, kEpiaSize);
    std::memcpy(s.data() + 8, kEpiaInf1, std::strlen(kEpiaInf1) + 1);
    std::memcpy(s.data() + 260, kEpiaInf2, std::strlen(kEpiaInf2) + 1);
    return s;
}

// Sector `index` of a map with these entries.
Bytes MapSector(const std::map<u32, u32>& entries, u32 index) {
    Bytes s(512, 0xFF);
    const u8 head[4] = {0xFE, 0xFC, 0x01, 0x00};
    std::memcpy(s.data(), head, 4);
    u32 j = 0;
    for (const auto& e : entries) {
        if (j / 127 == index) {
            PutLE16(s.data() + 4 + 4 * (j % 127), (u16)e.first);
            PutLE16(s.data() + 6 + 4 * (j % 127), (u16)(e.second - kRbaStart));
        }
        ++j;
    }
    return s;
}

// A 2 KB page of four sectors; every slot: the large-page spare with the
// complemented code of its sector at bytes 8..10.
Bytes Page2k(const Bytes& s0, const Bytes& s1, const Bytes& s2, const Bytes& s3) {
    Bytes p(kPageBytes, 0xFF);
    const Bytes* s[4] = {&s0, &s1, &s2, &s3};
    for (u32 k = 0; k < 4; ++k) {
        std::memcpy(p.data() + 512 * k, s[k]->data(), 512);
        u8* slot = p.data() + 2048 + 16 * k;
        slot[5] = 0xFE;
        const auto e = HammingModel(s[k]->data(), true);
        std::memcpy(slot + 8, e.data(), 3);
    }
    return p;
}

class GbbmJob : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(job.Load()); }

    // A window over `count` blocks from `first`, holding ImageByte(offset),
    // from a buffer of its own.
    ImagePageInfo Window(u32 first, u32 count) { return job.OwnWindow(first, count, ImageByteAt, 1); }
    Bytes ChipPage(u32 d, u32 block, u32 page) { return job.ChipPage(d, block, page); }

    chipjob::ChipJob job;
};

TEST_F(GbbmJob, KrlVolumeOnFourChips) {
    job.Scheme(kIdKrl);
    Areas a;
    a.uba = kUba;
    a.unlocked = kUnlocked;
    a.rba_start = kRbaStart;
    a.rba_size = kRbaSize;
    for (const auto& s : V22Settings(a)) job.Set(s.first, s.second);
    V22Texts(job.host());
    for (u32 d = 0; d < 4; ++d) job.FactoryBad({{d, kVolumes[d].bad}});

    const std::string up = job.Start();
    if (up == chipjob::kSkip) GTEST_SKIP() << "the engine does not power up yet (error 33)";
    ASSERT_EQ(up, "");

    const std::string r = job.Run({Window(0, kUserBlocks), Window(kU, 6)}, true, false);
    if (r == chipjob::kSkip) GTEST_SKIP() << "the engine does not program yet (error 33)";
    ASSERT_EQ(r, "");

    const Bytes blank(kPageBytes, 0xFF);
    for (u32 d = 0; d < 4; ++d) {
        SCOPED_TRACE("DUT " + std::to_string(d));
        const Expect& v = kVolumes[d];
        // User blocks: the image in the block itself or in its replacement.
        for (u32 l = 0; l < kUserBlocks; ++l) {
            u32 phys = l + kUba;
            if (v.locked.count(phys)) phys = v.locked.at(phys);
            if (v.unlocked.count(phys)) phys = v.unlocked.at(phys);
            ASSERT_EQ(job.Holds(d, phys, l, ImageByteAt, {0, 1, 63}), "");
        }
        // Special blocks.
        const Bytes k0 = Header("ULOCKPCH", v.specials[3]);
        const Bytes k5 = Header("ULOCKPCH", v.specials[2]);
        const Bytes k2 = Header("LOCKPCHD", v.specials[5]);
        const Bytes part = PartSector(), epia = EpiaSector();
        const Bytes u0 = MapSector(v.unlocked, 0), u1 = MapSector(v.unlocked, 1);
        const Bytes l0 = MapSector(v.locked, 0), l1 = MapSector(v.locked, 1);
        EXPECT_EQ(ChipPage(d, v.specials[2], 0), Page2k(k0, k0, epia, epia));
        EXPECT_EQ(ChipPage(d, v.specials[3], 0), Page2k(k5, k5, epia, epia));
        for (u32 s : {2u, 3u}) EXPECT_EQ(ChipPage(d, v.specials[s], 1), Page2k(u0, u0, u1, u1));
        EXPECT_EQ(ChipPage(d, v.specials[4], 0), Page2k(k2, k2, part, part));
        EXPECT_EQ(ChipPage(d, v.specials[4], 1), Page2k(l0, l0, l1, l1));
        for (u32 s : {2u, 3u, 4u})
            for (u32 p : {2u, 3u, 63u}) EXPECT_EQ(ChipPage(d, v.specials[s], p), blank) << s << "/" << p;
        for (u32 s : {0u, 1u, 5u})
            for (u32 p : {0u, 1u, 63u}) EXPECT_EQ(ChipPage(d, v.specials[s], p), blank) << s << "/" << p;
        // The factory-bad blocks were left alone (their mark is in pages 0 and 1).
        for (u32 b : v.bad) EXPECT_EQ(ChipPage(d, b, 2), blank) << "bad block " << b;
    }
}

}  // namespace
