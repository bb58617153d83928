// Cost of the block translation of the base schemes on a full device:
// 8,192 blocks with 160 bad blocks on each of the four sockets. The skip
// scheme maps every logical block it programs (8,192 - 160 of them, which
// cover all good physical blocks); None_IgnoreBB maps all 8,192. Beside them,
// in the same run, a plain array lookup of the same four physical blocks.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "tests/bbm/SchemeFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

const u32 kBlocks = 8192;
const u32 kBad = 160;
const int kRounds = 200;

volatile u32 g_sink;

bbmtest::BadBlocks MakeBadBlocks() {
    std::mt19937 rng(12345);
    bbmtest::BadBlocks bad;
    for (unsigned d = 0; d < 4; ++d) {
        std::vector<u32> list;
        while (list.size() < kBad) {
            u32 b = 1 + rng() % (kBlocks - 1);  // block 0 stays good
            if (std::find(list.begin(), list.end(), b) == list.end()) list.push_back(b);
        }
        std::sort(list.begin(), list.end());
        bad[d] = list;
    }
    return bad;
}

// Nanoseconds per translated block, best of kRounds walks over n blocks.
template <class F>
double BestNsPerBlock(u32 n, F&& translate) {
    double best = 1e300;
    for (int r = 0; r < kRounds; ++r) {
        auto t0 = Clock::now();
        u32 acc = 0;
        for (u32 l = 0; l < n; ++l) acc += translate(l);
        auto t1 = Clock::now();
        g_sink = acc;
        double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / n;
        if (ns < best) best = ns;
    }
    return best;
}

}  // namespace

int main() {
    const bbmtest::BadBlocks bad = MakeBadBlocks();
    bbmtest::SchemeFixture f;
    f.params.dev_blocks = kBlocks;
    f.params.img_blocks = kBlocks;
    f.params.blk_bad_max = kBad;

    // The skip scheme, and the array of its answers for the plain lookup.
    f.Build(1);
    f.Scan(bad);
    const u32 skip_n = f->NumBlocksProgGet();
    std::vector<u32> table((size_t)kBlocks * 4, BadBlockMgr::BLOCK_UNMAPPED);
    for (u32 l = 0; l < skip_n; ++l) {
        auto p = f.Translate(l);
        for (int d = 0; d < 4; ++d) table[(size_t)l * 4 + d] = p[d];
    }
    u32 phys[4];
    BadBlockMgr* skip = f.scheme();
    const double skip_ns = BestNsPerBlock(skip_n, [&](u32 l) {
        skip->BlockNumTranslate(l, phys);
        return phys[0] + phys[1] + phys[2] + phys[3];
    });
    const double array_ns = BestNsPerBlock(skip_n, [&](u32 l) {
        const u32* p = &table[(size_t)l * 4];
        return p[0] + p[1] + p[2] + p[3];
    });

    // None_IgnoreBB: a map per socket.
    f.Build(273);
    f.Scan(bad);
    BadBlockMgr* ignore = f.scheme();
    const double ignore_ns = BestNsPerBlock(kBlocks, [&](u32 l) {
        ignore->BlockNumTranslate(l, phys);
        return phys[0] + phys[1] + phys[2] + phys[3];
    });
    const double array_all_ns = BestNsPerBlock(kBlocks, [&](u32 l) {
        const u32* p = &table[(size_t)l * 4];
        return p[0] + p[1] + p[2] + p[3];
    });
    f.Destroy();

    std::printf("Block translation, %u blocks, %u bad blocks per socket, 4 sockets, best of %d walks\n", kBlocks, kBad,
                kRounds);
    std::printf("  %-34s %8u blocks  %9.1f ns/block  %9.1f us/walk\n", "Skip Bad Blocks (ID 1)", skip_n, skip_ns,
                skip_ns * skip_n / 1000.0);
    std::printf("  %-34s %8u blocks  %9.1f ns/block  %9.1f us/walk\n", "plain array lookup", skip_n, array_ns,
                array_ns * skip_n / 1000.0);
    std::printf("  %-34s %8u blocks  %9.1f ns/block  %9.1f us/walk\n", "None_IgnoreBB (ID 273)", kBlocks, ignore_ns,
                ignore_ns * kBlocks / 1000.0);
    std::printf("  %-34s %8u blocks  %9.1f ns/block  %9.1f us/walk\n", "plain array lookup", kBlocks, array_all_ns,
                array_all_ns * kBlocks / 1000.0);
    std::printf("  ratio skip / array lookup:          %9.1f\n", skip_ns / array_ns);
    std::printf("  ratio None_IgnoreBB / array lookup: %9.1f\n", ignore_ns / array_all_ns);
    return 0;
}
