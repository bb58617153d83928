// Software Hamming codes of a sector and shared byte-order helpers.
#include "bbm/EccGen.h"

#include <cstring>

#include "bbm/BCH.h"

u8 ecc_gen[3];

namespace {

// Per byte value: bit 0 = parity of the byte, bits 1..3 = XOR of the bit
// numbers of its 1-bits.
struct ByteTables {
    u8 entry[256];
    constexpr ByteTables() : entry() {
        for (u32 v = 0; v < 256; ++v) {
            u32 parity = 0;
            u32 column = 0;
            for (u32 b = 0; b < 8; ++b) {
                if (v & (1u << b)) {
                    parity ^= 1;
                    column ^= b;
                }
            }
            entry[v] = (u8)(parity | (column << 1));
        }
    }
};
constexpr ByteTables kByteTables;

// (P_j, Q_j) as a 2-bit value, P_j the upper bit.
inline u32 Pair(const SwHammingParities& h, u32 j) {
    return (((h.p >> j) & 1u) << 1) | ((h.q >> j) & 1u);
}

// (Q_j, P_j) as a 2-bit value, Q_j the upper bit.
inline u32 PairQP(const SwHammingParities& h, u32 j) {
    return (((h.q >> j) & 1u) << 1) | ((h.p >> j) & 1u);
}

inline u8 Byte1Of(const SwHammingParities& h) {
    return (u8)(Pair(h, 7) | (Pair(h, 8) << 2) | (Pair(h, 9) << 4) | (Pair(h, 10) << 6));
}

inline u8 Byte2Of(const SwHammingParities& h) {
    return (u8)(Pair(h, 11) | (Pair(h, 0) << 2) | (Pair(h, 1) << 4) | (Pair(h, 2) << 6));
}

}  // namespace

SwHammingParities SwHammingParity(const u8* data, u32 len, u32 positionBits) {
    u32 rows = 0;     // XOR of the indexes of the bytes of odd parity
    u32 columns = 0;  // XOR of the bit numbers of all 1-bits
    u32 parity = 0;   // parity of all bits
    for (u32 i = 0; i < len; ++i) {
        const u32 e = kByteTables.entry[data[i]];
        columns ^= e >> 1;
        if (e & 1u) {
            rows ^= i;
            parity ^= 1;
        }
    }
    const u32 mask = (positionBits >= 32) ? 0xFFFFFFFFu : ((1u << positionBits) - 1u);
    SwHammingParities h;
    h.p = ((rows << 3) ^ columns) & mask;
    h.q = parity ? (h.p ^ mask) : h.p;
    return h;
}

void EccGen3(const u8* data, bool invert) {
    const SwHammingParities h = SwHammingParity(data, 512, 12);
    const u8 b0 = (u8)(Pair(h, 3) | (Pair(h, 4) << 2) | (Pair(h, 5) << 4) | (Pair(h, 6) << 6));
    const u8 b1 = Byte1Of(h);
    const u8 b2 = Byte2Of(h);
    ecc_gen[0] = invert ? (u8)~b0 : b0;
    ecc_gen[1] = invert ? (u8)~b1 : b1;
    ecc_gen[2] = invert ? (u8)~b2 : b2;
}

void AdiSectorEcc(const u8* data, u32 wordSize, u8* out) {
    const SwHammingParities pq = SwHammingParity(data, 512, 12);
    const u32 shift = wordSize == 2 ? 1u : 0u;
    const u32 top[3] = {8, 0, 4};  // index of each byte's first pair on the 8-bit bus
    for (u32 j = 0; j < 3; ++j) {
        u32 v = 0;
        for (u32 i = 0; i < 4; ++i) {
            const u32 k = (top[j] + shift + 12 - i) % 12;
            v = (v << 2) | (((pq.p >> k) & 1u) << 1) | ((pq.q >> k) & 1u);
        }
        out[j] = (u8)~v;
    }
}

void make_ecc_512(const u8* data) {
    const SwHammingParities h = SwHammingParity(data, 512, 12);
    ecc_gen[0] = (u8)(PairQP(h, 3) | (PairQP(h, 4) << 2) | (Pair(h, 5) << 4) | (Pair(h, 6) << 6));
    ecc_gen[1] = Byte1Of(h);
    ecc_gen[2] = Byte2Of(h);
}

u32 make_ecc_512byte(const u8* sector) {
    const SwHammingParities h = SwHammingParity(sector, 512, 12);
    u32 e = 0;
    for (u32 k = 0; k < 4; ++k) {
        e |= Pair(h, 4 + k) << (2 * k);
        e |= Pair(h, 8 + k) << (8 + 2 * k);
        e |= Pair(h, k) << (16 + 2 * k);
    }
    return ~e & 0xFFFFFFu;
}

u32 make_ecc_3byte(const u8* data) {
    const SwHammingParities h = SwHammingParity(data, 3, 5);
    const u32 e = Pair(h, 4) | (Pair(h, 0) << 2) | (Pair(h, 1) << 4) | (Pair(h, 2) << 6) |
                  (Pair(h, 3) << 8);
    return ~e & 0x3FFu;
}

void ComputeECC_V1(const u8* data, u8* out4) {
    const SwHammingParities h = SwHammingParity(data, 512, 12);
    out4[0] = (u8)~(h.p >> 8);
    out4[1] = (u8)~(h.p & 0xFFu);
    out4[2] = (u8)~(h.q >> 8);
    out4[3] = (u8)~(h.q & 0xFFu);
}

void Compute256(const u8* data, u8* ecc) {
    const SwHammingParities h = SwHammingParity(data, 256, 11);
    const u8 b0 = (u8)(Pair(h, 7) | (Pair(h, 8) << 2) | (Pair(h, 9) << 4) | (Pair(h, 10) << 6));
    const u8 b1 = (u8)(Pair(h, 3) | (Pair(h, 4) << 2) | (Pair(h, 5) << 4) | (Pair(h, 6) << 6));
    const u8 b2 = (u8)((Pair(h, 0) << 2) | (Pair(h, 1) << 4) | (Pair(h, 2) << 6));
    ecc[0] = (u8)~b0;
    ecc[1] = (u8)~b1;
    ecc[2] = (u8)~b2;
}

u16 NAND_m_Ecc1Calculate(const u8* chunk) {
    const SwHammingParities h = SwHammingParity(chunk, 256, 11);
    u32 v = (h.p & 0x7FFu) | ((h.q & 1u) << 12) | (((h.q >> 1) & 1u) << 13);
    u32 top = (v >> 13) & 1u;
    for (u32 k = 1; k <= 10; ++k) top ^= (v >> k) & 1u;
    v |= top << 15;
    return (u16)v;
}

void SmartMediaEcc21(const u8* data, u8* ecc0, u8* ecc1, u8* ecc2) {
    u8 ecc[3];
    Compute256(data, ecc);
    *ecc0 = ecc[0];
    *ecc1 = ecc[1];
    *ecc2 = ecc[2];
}

void ECC_Hamming_3BYTE(const u8* sector, u8* out, u8 width) {
    SwHammingParities h;
    if (width == 2) {
        // Byte i of the sector holds the bits of positions 8 * (i ^ 1) + k.
        u8 words[512];
        std::memcpy(words, sector, sizeof words);
        SwapPairs(words, sizeof words);
        h = SwHammingParity(words, 512, 12);
    } else {
        h = SwHammingParity(sector, 512, 12);
    }
    out[0] = (u8)(h.q & 0xFFu);
    out[1] = (u8)(h.p & 0xFFu);
    out[2] = (u8)((((h.p >> 8) & 0xFu) << 4) | ((h.q >> 8) & 0xFu));
}

void parity_code(u8 c, int out[9]) {
    int x = 0;
    for (int i = 0; i < 8; ++i) {
        out[i] = (c >> i) & 1;
        x ^= out[i];
    }
    out[8] = x;
}

u32 mphalnand_ECCCalculate(const u8* data, u32 len) {
    len -= len % 4;
    u32 bits = 0;
    while ((1ull << bits) < (u64)len) ++bits;
    const u32 rows = SwHammingParity(data, len, bits + 3).p >> 3;
    u8 x = 0;
    for (u32 i = 0; i < len; ++i) x = (u8)(x ^ data[i]);
    int c[9];
    parity_code(x, c);
    const u32 column = (u32)(c[0] ^ c[1] ^ c[5] ^ c[6] ^ c[7]) | ((u32)(c[1] ^ c[3] ^ c[4] ^ c[7]) << 1) |
                       ((u32)(c[0] ^ c[1] ^ c[2] ^ c[4] ^ c[6]) << 2) | ((u32)(c[0] ^ c[2] ^ c[3] ^ c[5]) << 3);
    return (rows << 4) | column;
}

namespace {
// The 4-bit code of the header-copy tables.
const BCH& IceraBch() {
    static const BCH code(13, 0x25AF, 4);
    return code;
}
}  // namespace

void CalculateParity(const u8* data, u32 len, u8* out) {
    const BCH& code = IceraBch();
    const BchPacking packing{false, true, true};
    const u32 kMessageBits = 8139;
    // Whole words: a partial last word reads as zero bytes.
    const u64 padded = ((u64)len + 3u) / 4u * 4u;
    const u32 whole = kMessageBits / 8;  // bytes wholly inside the message
    if (padded * 8u <= kMessageBits) {
        u8 tail[4] = {0, 0, 0, 0};
        const u32 head = len - len % 4;
        for (u32 i = head; i < len; ++i) tail[i - head] = data[i];
        u8 a[8], b[8];
        // rem(M * x^52) of the head and of the padded tail word, joined by
        // linearity: rem(H * x^(52 + 32)) ^ rem(T * x^52).
        code.Encode(data, head, kBchLsbFirst, len % 4 ? 32 : 0, packing, a, 8);
        if (len % 4) {
            code.Encode(tail, 4, kBchLsbFirst, 0, packing, b, 8);
            for (u32 k = 0; k < 8; ++k) a[k] = (u8)(a[k] ^ b[k]);
        }
        for (u32 k = 0; k < 8; ++k) out[k] = a[k];
        return;
    }
    // Cut to 8139 bits: the first 1017 bytes, then the 3 lowest bits of the
    // next byte, fed as a polynomial of degree below 3.
    const u32 extra = kMessageBits - 8 * whole;
    u8 a[8], b[8];
    code.Encode(data, whole, kBchLsbFirst, extra, packing, a, 8);
    const u8 next = whole < len ? data[whole] : 0;
    u8 low = 0;  // bit 0 of `next` first: in an LSB-first byte after 8 - extra zero bits
    for (u32 k = 0; k < extra; ++k) low = (u8)(low | ((((u32)next >> k) & 1u) << (8 - extra + k)));
    code.Encode(&low, 1, kBchLsbFirst, 0, packing, b, 8);
    for (u32 k = 0; k < 8; ++k) out[k] = (u8)(a[k] ^ b[k]);
}

u32 SwapBytes32(u32 x) {
    return (x >> 24) | ((x >> 8) & 0x0000FF00u) | ((x << 8) & 0x00FF0000u) | (x << 24);
}

u16 SwapBytes16(u16 x) { return (u16)((x >> 8) | (x << 8)); }

u32 SwapBytes32If(u32 x, bool swap) { return swap ? SwapBytes32(x) : x; }

void SwapPairs(u8* buf, u32 len) {
    for (u32 i = 0; i + 2 <= len; i += 2) {
        const u8 t = buf[i];
        buf[i] = buf[i + 1];
        buf[i + 1] = t;
    }
}

void ReverseQuads(u8* buf, u32 len) {
    for (u32 i = 0; i + 4 <= len; i += 4) {
        u8 t = buf[i];
        buf[i] = buf[i + 3];
        buf[i + 3] = t;
        t = buf[i + 1];
        buf[i + 1] = buf[i + 2];
        buf[i + 2] = t;
    }
}

void SwapGroups(u8* buf, u32 len, u32 size) {
    if (size == 2) {
        SwapPairs(buf, len);
    } else if (size == 4) {
        ReverseQuads(buf, len);
    }
}

void SwapTriples(u8* buf, u32 len) {
    for (u32 i = 0; i + 3 <= len; i += 3) {
        const u8 t = buf[i];
        buf[i] = buf[i + 2];
        buf[i + 2] = t;
    }
}

u8 ReverseBits8(u8 x) {
    u32 r = 0;
    for (u32 i = 0; i < 8; ++i) {
        if (x & (1u << i)) r |= 0x80u >> i;
    }
    return (u8)r;
}

ByteOrderStatus SwapEndianConvert(u8* src, u32 len, u8* dst, u32 width, u32 busWidthBits,
                                  u32 pageBytes) {
    if (src == nullptr) return kByteOrderNoBuffer;
    if (dst == nullptr) dst = src;
    if (width == 0) width = busWidthBits;
    if (len == 0) len = pageBytes;
    switch (width) {
        case 8:
            if (dst != src) std::memmove(dst, src, len);
            return kByteOrderOk;
        case 16:
            if (len % 2 != 0) return kByteOrderBadLength;
            for (u32 k = 0; k < len; k += 2) {
                const u8 a = src[k];
                const u8 b = src[k + 1];
                dst[k] = b;
                dst[k + 1] = a;
            }
            return kByteOrderOk;
        case 32:
            if (len % 4 != 0) return kByteOrderBadLength;
            for (u32 k = 0; k < len; k += 4) {
                const u8 a = src[k];
                const u8 b = src[k + 1];
                const u8 c = src[k + 2];
                const u8 d = src[k + 3];
                dst[k] = d;
                dst[k + 1] = c;
                dst[k + 2] = b;
                dst[k + 3] = a;
            }
            return kByteOrderOk;
        default:
            return kByteOrderBadWidth;
    }
}

const char* SwapEndianMessage(ByteOrderStatus status) {
    switch (status) {
        case kByteOrderNoBuffer:
            return kMsgWrongParameters1;
        case kByteOrderBadLength:
            return kMsgWrongParametersA;
        case kByteOrderBadWidth:
            return kMsgWrongParameters2;
        default:
            return nullptr;
    }
}

ByteOrderStatus FlexmemcpyConvert(u8* dst, const u8* src, u32 count, u32 width, u32 busWidthBits,
                                  u32 pageWords) {
    if (width == 0) width = busWidthBits;
    if (count == 0) count = pageWords;
    if (width == 16) {
        std::memmove(dst, src, (size_t)count * 2);
        return kByteOrderOk;
    }
    if (width == 8) {
        // Ascending order: the source index 2k + 1 never lies below k, so an
        // in-place copy reads every byte before it is overwritten.
        for (u32 k = 0; k < count; ++k) dst[k] = src[2 * k + 1];
        return kByteOrderOk;
    }
    return kByteOrderBadWidth;
}
