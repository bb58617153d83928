/*
 * Builds the image buffer of a job, either from a pseudo-random generator or from a file, and in
 * both cases returns whole blocks. LoadImage picks the source by job.image.generate and reports
 * file trouble as a JobError on the image key.
 */
#include "nandjob/image.h"

#include <filesystem>
#include <fstream>

namespace nandjob {

std::vector<uint8_t> GenerateImage(uint32_t blocks, uint32_t seed, const Geometry& g) {
    std::vector<uint8_t> img((size_t)(g.BlockBytes() * blocks));
    uint32_t x = seed ^ 0x9E3779B9u;
    // Xorshift maps 0 to 0 for ever, so a seed equal to the constant above, which would give x =
    // 0, starts from 1 instead.
    if (x == 0) x = 1;
    for (size_t i = 0; i < img.size(); i += 4) {
        // xorshift32; its bytes are taken by shifts, so every build agrees.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The lowest byte comes first: x = 0x11223344 gives 44 33 22 11.
        for (size_t k = 0; k < 4 && i + k < img.size(); ++k) img[i + k] = (uint8_t)(x >> (8 * k));
    }
    const uint32_t page = g.PageBytes();
    for (size_t p = 0; p < img.size() / page; ++p) img[p * page + g.main_bytes] = 0xFF;
    return img;
}

std::vector<uint8_t> LoadImage(const Job& job, const Geometry& g, uint64_t* data_bytes) {
    std::vector<uint8_t> img;
    if (job.image.generate) {
        img = GenerateImage(job.image.gen_blocks, job.image.gen_seed, g);
        // Generated images are whole blocks already, so there is no padding to leave out.
        if (data_bytes) *data_bytes = img.size();
        return img;
    }

    std::error_code ec;
    if (std::filesystem::is_directory(job.image.path, ec))
        throw JobError("image", job.image.path + " is a directory, not an image file");
    std::ifstream in(job.image.path, std::ios::binary);
    if (!in) throw JobError("image", "cannot open " + job.image.path);
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    const uint64_t limit = g.BlockBytes() * g.blocks;
    if (size < 0) throw JobError("image", "cannot read " + job.image.path);
    if ((uint64_t)size == 0) throw JobError("image", job.image.path + " is empty");
    if ((uint64_t)size % g.PageBytes() != 0)
        throw JobError("image", job.image.path + ": " + std::to_string(size) + " bytes is not a whole number of " +
                                    std::to_string(g.PageBytes()) + "-byte pages (main + spare)");
    if ((uint64_t)size > limit)
        throw JobError("image", job.image.path + ": " + std::to_string(size) + " bytes is larger than the chip (" +
                                    std::to_string(limit) + " bytes)");
    img.resize((size_t)size);
    if (!in.read(reinterpret_cast<char*>(img.data()), size)) throw JobError("image", "cannot read " + job.image.path);
    // Taken before the resize below, so the caller can tell file bytes from padding.
    if (data_bytes) *data_bytes = img.size();
    const uint64_t bb = g.BlockBytes();
    // Rounds up to whole blocks: with blocks of 100 bytes, 250 becomes (250 + 99) / 100 * 100 =
    // 300, and 300 stays 300. The chip's size is itself whole blocks, so padding cannot pass the
    // limit checked above.
    img.resize((size_t)((img.size() + bb - 1) / bb * bb), 0xFF);
    return img;
}

}  // namespace nandjob
