// GF(2^13) and GF(2^14) BCH encoders of the table-page schemes.
#include "bbm/mpf/bch_ecc.h"

#include "bbm/EccGen.h"

namespace {

// Computes BCH parity by passing Encode a code object, a bit order, a count of zero bits and a
// packing. The code objects are function-local statics, so they outlive every caller that holds a
// pointer or reference. bch_ecc reports bad sizes through its result; the void functions drop
// theirs, so callers must size the buffers correctly.
const u32 kFieldPolyM13 = 0x201B;  // x^13 + x^4 + x^3 + x + 1
const u32 kFieldPolyM14 = 0x5803;  // x^14 + x^12 + x^11 + x + 1
const u32 kFieldPolyM13Mbbs = 0x2E91;  // x^13 + x^11 + x^10 + x^9 + x^7 + x^4 + 1

const BchPacking kBigEndian = {false, false};

}  // namespace

const BCH* BchM13(int t) {
    // The first call builds all three codes, whichever t it asks for.
    static const BCH t4(13, kFieldPolyM13, 4);
    static const BCH t8(13, kFieldPolyM13, 8);
    static const BCH t12(13, kFieldPolyM13, 12);
    switch (t) {
        case 4:
            return &t4;
        case 8:
            return &t8;
        case 12:
            return &t12;
        default:
            return nullptr;
    }
}

const BCH& BchM14T4() {
    static const BCH code(14, kFieldPolyM14, 4);
    return code;
}

int bch_ecc(const u8* data, int length, u8* out, int count, int t) {
    // Must precede the BchM13 lookup, whose nullptr for another t would be dereferenced below.
    if (t != 4 && t != 8 && t != 12) return -1;
    const i64 padBits = 8 * (i64)count - 13 * t;
    if (padBits < 0) return -1;
    // The division truncates: t = 4 with count 7 gives 4 pad bits and 4100 / 8 = 512 bytes, while
    // count 8 gives 12 and needs 513.
    if ((i64)length != (padBits + 4096) / 8) return -1;
    const BCH* code = BchM13(t);
    return code->Encode(data, (u32)length, kBchMsbFirst, (u32)padBits, kBigEndian, out, (u32)count)
               ? 0
               : -1;
}

void BchT8M13Ecc(const u8* data, u8* out13) { bch_ecc(data, 512, out13, 13, 8); }

void BchT4M13Ecc(const u8* data, u8* out7) { bch_ecc(data, 512, out7, 7, 4); }

void BchT4M14Ecc(const u8* message521, u8* out7) {
    BchM14T4().Encode(message521, 521, kBchMsbFirst, 0, kBigEndian, out7, 7);
}

const BCH& BchM13Mbbs() {
    static const BCH code(13, kFieldPolyM13Mbbs, 4);
    return code;
}

void BCH_4bits_m13(const u8* data, u8* out, int length, int parityBytes) {
    // 52 parity bits need seven bytes.
    if (length < 0 || parityBytes < 7) return;
    BchPacking zerosLast = {false, false};
    zerosLast.zerosLast = true;
    BchM13Mbbs().Encode(data, (u32)length, kBchMsbFirst, 0, zerosLast, out, (u32)parityBytes);
}

void BchT8M13SwappedWords(const u8* message515, u8* out13) {
    const u32 kSector = 512, kSpare = 3;
    // Fed in the division's byte order: each word's bytes exchanged, the
    // spare value reversed; then every byte least significant bit first.
    u8 m[kSector + kSpare];
    // Works on a copy because the input is const and the swap is in place.
    for (u32 i = 0; i < kSector; ++i) m[i] = message515[i];
    SwapPairs(m, kSector);
    // Byte 514 lands at m[512] and byte 512 at m[514].
    for (u32 i = 0; i < kSpare; ++i) m[kSector + i] = message515[kSector + kSpare - 1 - i];
    const BchPacking lowDegreeFirst = {true, true};
    BchM13(8)->Encode(m, kSector + kSpare, kBchLsbFirst, 0, lowDegreeFirst, out13, 13);
}
