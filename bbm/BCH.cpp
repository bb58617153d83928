// Binary BCH encoder (any field size up to GF(2^16)) and the boot-ROM code.
#include "bbm/BCH.h"

namespace {

// Maps a byte to its bit-reversed value, filled in at compile time: 0x06 (bits 1 and 2) becomes
// 0x60 (bits 6 and 5). Encode uses it so that data taken bit 0 first can share the table behind
// FeedByte.
struct BitReverseTable {
    u8 v[256];
    constexpr BitReverseTable() : v() {
        for (u32 x = 0; x < 256; ++x) {
            u32 r = 0;
            for (u32 i = 0; i < 8; ++i) {
                if (x & (1u << i)) r |= 0x80u >> i;
            }
            v[x] = (u8)r;
        }
    }
};
constexpr BitReverseTable kReverse;

}  // namespace

BCH::BCH(u32 m, u32 fieldPoly, u32 t)
    : valid_(false), m_(m), t_(t), degree_(0), words_(0), genLow_() {
    // The range of m is checked before the shifts that use it. The next test accepts only a
    // polynomial whose highest term is x^m, as the reduction below needs.
    if (m < 2 || m > 16 || t == 0) return;
    if ((fieldPoly >> m) != 1u) return;

    // Field tables, needed only while the generator is built.
    const u32 n = (1u << m) - 1u;
    const u32 kNoLog = 0xFFFFFFFFu;
    std::vector<u32> expTab(n);
    std::vector<u32> logTab(n + 1, kNoLog);
    u32 x = 1;
    for (u32 i = 0; i < n; ++i) {
        if (logTab[x] != kNoLog) return;  // not primitive
        expTab[i] = x;
        logTab[x] = i;
        x <<= 1;
        if (x & (1u << m)) x ^= fieldPoly;
    }
    if (x != 1u) return;
    auto mul = [&](u32 a, u32 b) -> u32 {
        // Zero has no logarithm, so it is answered before the table lookup.
        if (a == 0 || b == 0) return 0;
        return expTab[(logTab[a] + logTab[b]) % n];
    };

    // Roots: the cyclotomic cosets of 1..2t.
    std::vector<u8> isRoot(n, 0);
    u32 roots = 0;
    for (u32 i = 1; i <= 2 * t; ++i) {
        u32 j = i % n;
        // Because 2^m mod n is 1, m doublings close a coset, and isRoot keeps repeats from
        // counting twice. With m = 4 and t = 2, the values 1..4 give {1, 2, 4, 8} and {3, 6, 12,
        // 9}, so roots is 8.
        for (u32 k = 0; k < m; ++k) {
            if (!isRoot[j]) {
                isRoot[j] = 1;
                ++roots;
            }
            j = (2 * j) % n;
        }
    }
    if (roots < 8 || roots > kMaxParityBits) return;

    // g(x) := product of (x + alpha^r) over the roots.
    std::vector<u32> g(roots + 1, 0);
    g[0] = 1;
    u32 deg = 0;
    for (u32 r = 0; r < n; ++r) {
        if (!isRoot[r]) continue;
        const u32 rho = expTab[r];
        // k runs downwards because each step needs the old g[k - 1]; g[0] is scaled last, once
        // g[1] has used it.
        for (u32 k = deg + 1; k >= 1; --k) g[k] = g[k - 1] ^ mul(g[k], rho);
        g[0] = mul(g[0], rho);
        ++deg;
    }
    gen_.assign(deg + 1, 0);
    for (u32 i = 0; i <= deg; ++i) {
        if (g[i] > 1u) return;  // cannot happen for a primitive field polynomial
        gen_[i] = (u8)g[i];
    }
    BuildTables();
}

BCH::BCH(u64 generator, u32 degree)
    : valid_(false), m_(0), t_(0), degree_(0), words_(0), genLow_() {
    if (degree < 8 || degree > 63 || ((generator >> degree) & 1u) == 0 || (generator >> degree) > 1u ||
        (generator & 1u) == 0)
        return;
    gen_.assign(degree + 1, 0);
    for (u32 i = 0; i <= degree; ++i) gen_[i] = (u8)((generator >> i) & 1u);
    BuildTables();
}

void BCH::BuildTables() {
    const u32 deg = (u32)gen_.size() - 1;
    degree_ = deg;
    words_ = (deg + 63) / 64;
    // Left-aligns the register, with x^(deg - 1) at bit 63 of w[0]. For deg = 240 there are 4
    // words and shift is 16, so x^0 is bit 16 of w[3]. The loop omits x^deg, which FeedBit handles
    // as the bit shifted out.
    const u32 shift = 64 * words_ - deg;
    for (u32 i = 0; i < deg; ++i) {
        if (gen_[i]) {
            const u32 idx = shift + i;
            genLow_.w[words_ - 1 - idx / 64] |= (u64)1 << (idx % 64);
        }
    }

    table_.assign(256 * (size_t)words_, 0);
    // Row v is the register after v is fed into a zero one. FeedBit reads words_ and genLow_, so
    // both must be complete before this loop.
    for (u32 v = 0; v < 256; ++v) {
        Reg r = Reg();
        for (int b = 7; b >= 0; --b) FeedBit(r, (v >> b) & 1u);
        for (u32 w = 0; w < words_; ++w) table_[v * words_ + w] = r.w[w];
    }
    valid_ = true;
}

int BCH::generatorBit(u32 i) const {
    if (i >= gen_.size()) return 0;
    return gen_[i];
}

void BCH::FeedBit(Reg& r, u32 bit) const {
    // XORing the message bit into the outgoing top bit supplies the factor x^degree, so the parity
    // needs no trailing zeros fed in.
    const u32 top = (u32)(r.w[0] >> 63) ^ (bit & 1u);
    for (u32 w = 0; w < words_; ++w) {
        r.w[w] <<= 1;
        if (w + 1 < words_) r.w[w] |= r.w[w + 1] >> 63;
    }
    if (top) {
        for (u32 w = 0; w < words_; ++w) r.w[w] ^= genLow_.w[w];
    }
}

void BCH::FeedByte(Reg& r, u8 msbFirstByte) const {
    // Does eight FeedBit steps at once: division is linear, so the outgoing byte XOR the message
    // byte selects the one row to add.
    const u32 idx = (u32)(r.w[0] >> 56) ^ msbFirstByte;
    for (u32 w = 0; w < words_; ++w) {
        r.w[w] <<= 8;
        if (w + 1 < words_) r.w[w] |= r.w[w + 1] >> 56;
    }
    const u64* row = &table_[idx * words_];
    for (u32 w = 0; w < words_; ++w) r.w[w] ^= row[w];
}

int BCH::RemainderBit(const Reg& r, u32 degree) const {
    const u32 idx = 64 * words_ - degree_ + degree;
    return (int)((r.w[words_ - 1 - idx / 64] >> (idx % 64)) & 1u);
}

bool BCH::Encode(const u8* data, u32 len, BchBitOrder order, u32 zeroBits, BchPacking packing,
                 u8* out, u32 count) const {
    if (!valid_ || (u64)count * 8 < degree_) return false;
    Reg r = Reg();
    if (order == kBchLsbFirst) {
        for (u32 i = 0; i < len; ++i) FeedByte(r, kReverse.v[data[i]]);
    } else {
        for (u32 i = 0; i < len; ++i) FeedByte(r, data[i]);
    }
    for (; zeroBits >= 8; zeroBits -= 8) FeedByte(r, 0);
    for (; zeroBits > 0; --zeroBits) FeedBit(r, 0);

    const u32 total = 8 * count;
    if (!packing.keepOtherBits)
        for (u32 q = 0; q < count; ++q) out[q] = 0;
    for (u32 k = 0; k < total; ++k) {
        u32 degree = packing.lowDegreeFirst ? k : total - 1 - k;
        // The value degree_ marks a zero position. For 13 parity bits in 2 bytes, the default
        // order skips k = 0..2 and puts x^12 at k = 3; zerosLast puts x^12 at k = 0 and skips k =
        // 13..15.
        if (packing.zerosLast && !packing.lowDegreeFirst) degree = k < degree_ ? degree_ - 1 - k : degree_;
        if (degree >= degree_) continue;
        const u8 bit = (u8)(packing.lsbFirst ? (1u << (k % 8)) : (0x80u >> (k % 8)));
        if (packing.keepOtherBits) out[k / 8] = (u8)(out[k / 8] & ~bit);
        if (RemainderBit(r, degree)) out[k / 8] |= bit;
    }
    return true;
}

const BCH& BootRomBch() {
    static const BCH code(15, 0x8003, 16);
    return code;
}

void CalBootRomEcc(const u8* data, u8* ecc) {
    const BchPacking packing = {true, false};
    BootRomBch().Encode(data, 2080, kBchLsbFirst, 0, packing, ecc, 30);
}
