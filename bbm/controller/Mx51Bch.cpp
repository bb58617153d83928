// The i.MX51 controller's BCH parity (see Mx51Bch.h).
#include "bbm/controller/Mx51Bch.h"

#include "bbm/EccGen.h"
#include "bbm/mpf/bch_ecc.h"

namespace {
const u32 kMaxData = 528;
}  // namespace

u32 Mx51BchBytes(int t) {
    if (t != 4 && t != 8) return 0;
    return (13u * (u32)t + 7u) / 8u + 1u;
}

bool Mx51BchEcc(const u8* data, u32 len, int t, u8* out) {
    const u32 bytes = Mx51BchBytes(t);
    const BCH* code = BchM13(t);
    if (bytes == 0 || code == nullptr || len == 0 || len > kMaxData || len % 2 != 0) return false;
    u8 in[kMaxData];
    for (u32 i = 0; i < len; ++i) in[i] = (u8)~data[i];
    SwapPairs(in, len);
    BchPacking packing{false, false};
    packing.zerosLast = true;
    u8 parity[16];
    if (!code->Encode(in, len, kBchMsbFirst, 0, packing, parity, bytes - 1)) return false;
    parity[bytes - 1] = 0x00;
    SwapPairs(parity, bytes);
    for (u32 i = 0; i < bytes; ++i) out[i] = (u8)~parity[i];
    return true;
}
