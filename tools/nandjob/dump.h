// Socket dumps: socket<N>.bin holds the listed blocks of a chip, ascending,
// each as its pages of main + spare bytes; socket<N>.json lists the blocks
// ("blocks"). A dump written this way can be loaded into a chip again.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "nandjob/job.h"
#include "sim/nand/nand_chip.h"

namespace nandjob {

class DumpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Dump {
    std::vector<uint32_t> blocks;  // ascending
    std::vector<uint8_t> data;     // blocks.size() blocks of main + spare pages
    uint64_t block_bytes = 0;
    // The bytes of a listed block; null when the dump does not list it.
    const uint8_t* BlockData(uint32_t block) const;
};

// The .bin and .json paths of a dump named by either of them.
std::string DumpBinPath(const std::string& path);
std::string DumpJsonPath(const std::string& path);

// Reads a dump given the path of its .bin or its .json; DumpError when the
// two do not agree or cannot be read.
Dump ReadDump(const std::string& path, const Geometry& g = DefaultGeometry());

// Writes the blocks of a chip to bin_path (the caller writes the .json).
void WriteDumpBin(const std::string& bin_path, const sim::NandChip& chip, const std::vector<uint32_t>& blocks);

// Sets the chip's pages to the dump's (blocks the dump does not list stay as
// they are).
void LoadDump(const Dump& d, sim::NandChip& chip);

// The blocks a dump of this chip lists: every block holding a byte other
// than 0xFF, and the extra blocks asked for.
std::vector<uint32_t> DumpBlocks(const sim::NandChip& chip, const std::vector<uint32_t>& extra);

}  // namespace nandjob
