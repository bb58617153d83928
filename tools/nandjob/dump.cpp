/*
 * Moves chip contents between a simulated chip and a pair of files, a .bin with raw block bytes
 * and a .json with the block numbers. The .bin has no header, so the order of the list is the only
 * key to it: the n-th listed block starts at n times the block size. DumpBlocks therefore yields
 * an ascending list for WriteDumpBin, and ReadDump refuses any other order, on which BlockData's
 * binary search relies. LoadDump puts the bytes back into a chip page by page.
 */
#include "nandjob/dump.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

namespace nandjob {

namespace {
bool EndsWith(const std::string& s, const std::string& t) {
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}
}  // namespace

// The position in the list, not the block number, gives the offset: with blocks {3, 7, 9}, block 7
// starts at 1 * block_bytes. The pointer goes into data and is valid only while data is not
// changed.
const uint8_t* Dump::BlockData(uint32_t block) const {
    auto it = std::lower_bound(blocks.begin(), blocks.end(), block);
    if (it == blocks.end() || *it != block) return nullptr;
    return data.data() + (size_t)((uint64_t)(it - blocks.begin()) * block_bytes);
}

std::string DumpBinPath(const std::string& path) {
    if (EndsWith(path, ".json")) return path.substr(0, path.size() - 5) + ".bin";
    if (EndsWith(path, ".bin")) return path;
    return path + ".bin";
}

std::string DumpJsonPath(const std::string& path) {
    if (EndsWith(path, ".bin")) return path.substr(0, path.size() - 4) + ".json";
    if (EndsWith(path, ".json")) return path;
    return path + ".json";
}

Dump ReadDump(const std::string& path, const Geometry& g) {
    const std::string jp = DumpJsonPath(path), bp = DumpBinPath(path);
    std::error_code ec;
    // Opening a directory as a file can succeed on some systems and fail only on reading, so it is
    // refused here by name. A missing path passes this test and is reported by the open below.
    for (const std::string& p : {path, jp, bp})
        if (std::filesystem::is_directory(p, ec)) throw DumpError(p + " is a directory, not a dump");
    std::ifstream jin(jp, std::ios::binary);
    if (!jin) throw DumpError("cannot open " + jp + " (the block list of the dump)");
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(jin);
    } catch (const nlohmann::json::parse_error& e) {
        throw DumpError(jp + " is not valid JSON: " + e.what());
    }
    if (!j.is_object() || !j.contains("blocks") || !j["blocks"].is_array())
        throw DumpError(jp + " has no \"blocks\" list");
    Dump d;
    d.block_bytes = g.BlockBytes();
    for (const auto& b : j["blocks"]) {
        if (!b.is_number_unsigned() || b.get<uint64_t>() >= g.blocks)
            throw DumpError(jp + ": \"blocks\" holds " + b.dump() + ", which is not a block of the chip");
        uint32_t v = b.get<uint32_t>();
        // Strictly ascending also rules out duplicates, so the list can never be longer than the
        // chip has blocks, which bounds the buffer allocated below.
        if (!d.blocks.empty() && v <= d.blocks.back()) throw DumpError(jp + ": \"blocks\" is not ascending");
        d.blocks.push_back(v);
    }
    std::ifstream bin(bp, std::ios::binary);
    if (!bin) throw DumpError("cannot open " + bp);
    bin.seekg(0, std::ios::end);
    const std::streamoff size = bin.tellg();
    bin.seekg(0, std::ios::beg);
    const uint64_t want = d.block_bytes * d.blocks.size();
    // A failed tellg gives -1, hence the sign test before the cast. An empty list needs an empty
    // .bin and is accepted.
    if (size < 0 || (uint64_t)size != want)
        throw DumpError(bp + " holds " + std::to_string((long long)size) + " bytes; its " +
                        std::to_string(d.blocks.size()) + " listed blocks need " + std::to_string(want));
    d.data.resize((size_t)want);
    if (want && !bin.read(reinterpret_cast<char*>(d.data.data()), (std::streamsize)want))
        throw DumpError("cannot read " + bp);
    return d;
}

void WriteDumpBin(const std::string& bin_path, const sim::NandChip& chip, const std::vector<uint32_t>& blocks) {
    const auto& desc = chip.Description();
    std::ofstream out(bin_path, std::ios::binary | std::ios::trunc);
    if (!out) throw DumpError("cannot write " + bin_path);
    std::vector<uint8_t> page(desc.PageBytes());
    // Blocks are written in the order given; the caller must pass them ascending for ReadDump to
    // take the dump back.
    for (uint32_t b : blocks) {
        for (uint32_t p = 0; p < desc.pages_per_block; ++p) {
            chip.ReadPageRaw(b, p, page.data());
            out.write(reinterpret_cast<const char*>(page.data()), (std::streamsize)page.size());
        }
    }
    if (!out) throw DumpError("cannot write " + bin_path);
}

// The dump's block_bytes must fit the chip's geometry, because the source offset is computed from
// both.
void LoadDump(const Dump& d, sim::NandChip& chip) {
    const auto& desc = chip.Description();
    const uint32_t pb = desc.PageBytes();
    for (size_t i = 0; i < d.blocks.size(); ++i) {
        const uint8_t* blk = d.data.data() + (size_t)(i * d.block_bytes);
        for (uint32_t p = 0; p < desc.pages_per_block; ++p) chip.LoadPageRaw(d.blocks[i], p, blk + (size_t)p * pb);
    }
}

std::vector<uint32_t> DumpBlocks(const sim::NandChip& chip, const std::vector<uint32_t>& extra) {
    std::set<uint32_t> s;
    for (uint32_t b : chip.NonBlankBlocks()) s.insert(b);
    // Extra blocks outside the chip are dropped silently; the set removes duplicates and sorts.
    for (uint32_t b : extra)
        if (b < chip.Description().blocks) s.insert(b);
    return std::vector<uint32_t>(s.begin(), s.end());
}

}  // namespace nandjob
