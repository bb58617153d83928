// The block map of a job: every socket's chip drawn as a grid of its blocks,
// each cell coloured by what the block is at the end of the job, in one SVG
// file (no script, nothing fetched). What a block is comes from what the job
// runner saw itself (the chip's contents and counters, its marks before the
// job, the scan's report, the host's socket-fail reports), never from the
// scheme's account of what it did.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/nand/nand_chip.h"

namespace nandjob {

// What a block is at the end of a job. When several hold, the first of this
// list that holds is the block's kind.
enum class BlockKind : uint8_t {
    kMarkedWritten,  // carried a bad-block mark before the job and was programmed during it
    kFailReport,     // named by a socket-fail report of the job
    kFactoryBad,     // carried a bad-block mark before the job, left alone
    kScanBad,        // treated as bad by the algorithm's scan without a mark before the job
    kWritten,        // holds data (a byte other than 0xFF)
    kErased,         // all 0xFF
};
constexpr unsigned kBlockKinds = 6;

// What the map needs of one socket.
struct BlockMapSocket {
    unsigned socket = 0;               // 1..4
    std::string chip_id;               // "EC D3 51 95 58"
    std::string result;                // "passed", "failed", ...
    const sim::NandChip* chip = nullptr;
    std::vector<uint32_t> marked_before;  // blocks with a bad-block mark before the job
    std::vector<uint32_t> scan_bad;       // blocks the scan's report named
    std::vector<uint32_t> failed_blocks;  // blocks the socket-fail reports named
};

// The kind of every block of the socket's chip.
std::vector<BlockKind> BlockKindsOf(const BlockMapSocket& s);

// How many blocks of each kind (indexed by BlockKind).
std::array<uint32_t, kBlockKinds> BlockKindCounts(const std::vector<BlockKind>& kinds);

// The SVG text: one panel per socket, in the order given.
std::string BlockMapSvg(const std::vector<BlockMapSocket>& sockets);

// A kind's name as the map's legend and hover texts give it.
const char* BlockKindName(BlockKind k);

}  // namespace nandjob
