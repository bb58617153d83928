// The job's image as the host's image buffer holds it: pages of main and
// spare bytes in block order, read from a file or generated.
#pragma once

#include <cstdint>
#include <vector>

#include "nandjob/job.h"

namespace nandjob {

// The image of the job: the file's bytes, padded with 0xFF to a whole number
// of blocks. Errors (missing file, not whole pages, larger than the chip)
// are JobErrors on the key "image".
// *data_bytes (when given) = the image's size before the padding.
std::vector<uint8_t> LoadImage(const Job& job, const Geometry& g = DefaultGeometry(),
                               uint64_t* data_bytes = nullptr);

// A reproducible image of `blocks` blocks: pseudo-random bytes from the seed,
// the same on every build, with the spare byte where the factory bad-block
// mark sits (the first spare byte) left at 0xFF in every page, so that the
// image itself never carries a bad-block mark.
std::vector<uint8_t> GenerateImage(uint32_t blocks, uint32_t seed, const Geometry& g = DefaultGeometry());

}  // namespace nandjob
