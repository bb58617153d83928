// Reed-Solomon encoder, symbol streams, and the GF(2^9) / GF(2^10) sector codes.
#include "bbm/mpf/NfcRs9Ecc.h"

#include "bbm/EccGen.h"

// Computes Reed-Solomon parity for 512-byte sectors and places it in the spare area. The
// constructor builds power and log tables and the generator polynomial; Encode divides the message
// by that polynomial. UnpackSymbols and PackSymbols convert between bytes and symbols of any bit
// order, and the sector functions join these steps for a 9-bit and a 10-bit code. The page
// functions at the end repeat the work for each sector.
ReedSolomon::ReedSolomon(u32 m, u32 fieldPoly, u32 firstRoot, u32 nsym)
    : valid_(false), m_(m), n_(0), nsym_(nsym), gen_(), genLog_() {
    if (m < 2 || m > 16 || nsym == 0 || nsym > kMaxParitySymbols) return;
    if ((fieldPoly >> m) != 1u) return;
    n_ = (1u << m) - 1u;
    exp_.assign(2 * (size_t)n_, 0);
    log_.assign((size_t)n_ + 1, 0);
    std::vector<u8> seen((size_t)n_ + 1, 0);
    u32 x = 1;
    for (u32 i = 0; i < n_; ++i) {
        if (seen[x]) return;  // not primitive
        seen[x] = 1;
        exp_[i] = (u16)x;
        // The second copy of the powers lets Multiply and Encode add two logs, at most 2 * n_ - 2,
        // without a modulo.
        exp_[i + n_] = (u16)x;
        log_[x] = (u16)i;
        x <<= 1;
        if (x & (1u << m)) x ^= fieldPoly;
    }
    if (x != 1u) return;

    // g(x) := product of (x + alpha^(firstRoot + i)), i = 0 .. nsym - 1.
    gen_[0] = 1;
    for (u32 i = 0; i < nsym; ++i) {
        const u16 root = Power(firstRoot + i);
        // k runs downwards because gen_[k - 1] must still hold the value from before this factor.
        // The first round turns 1 into x + root.
        for (u32 k = i + 1; k >= 1; --k) gen_[k] = (u16)(gen_[k - 1] ^ Multiply(gen_[k], root));
        gen_[0] = Multiply(gen_[0], root);
    }
    // Zero has no log, so n_, one above the largest real log, marks a zero coefficient; Encode
    // tests for it.
    for (u32 i = 0; i <= nsym; ++i) genLog_[i] = gen_[i] ? log_[gen_[i]] : n_;
    valid_ = true;
}

u16 ReedSolomon::Power(u32 i) const { return n_ ? exp_[i % n_] : 0; }

u16 ReedSolomon::Multiply(u16 a, u16 b) const {
    if (a == 0 || b == 0) return 0;
    return exp_[log_[a] + log_[b]];
}

// Shift-register division: r holds the remainder so far, highest power in r[top], and msg[0] is
// the highest message coefficient. parity[0] receives the lowest power, so callers that store the
// highest first must reverse the result.
void ReedSolomon::Encode(const u16* msg, u32 count, u16* parity) const {
    u16 r[kMaxParitySymbols] = {};
    if (!valid_) {
        for (u32 i = 0; i < nsym_ && i < kMaxParitySymbols; ++i) parity[i] = 0;
        return;
    }
    const u32 top = nsym_ - 1;
    for (u32 j = 0; j < count; ++j) {
        const u16 f = (u16)((msg[j] & n_) ^ r[top]);
        // A zero feedback symbol must skip the log lookup: log_[0] is 0, the same as the log of 1.
        // The register then only shifts.
        if (f == 0) {
            for (u32 i = top; i >= 1; --i) r[i] = r[i - 1];
            r[0] = 0;
            continue;
        }
        const u32 lf = log_[f];
        for (u32 i = top; i >= 1; --i) {
            r[i] = r[i - 1];
            if (genLog_[i] != n_) r[i] ^= exp_[lf + genLog_[i]];
        }
        r[0] = (genLog_[0] != n_) ? exp_[lf + genLog_[0]] : 0;
    }
    for (u32 i = 0; i < nsym_; ++i) parity[i] = r[i];
}

void UnpackSymbols(const u8* bytes, u32 nbits, u32 bits, SymbolStreamOrder order, bool invert,
                   u16* symbols) {
    const u32 count = (nbits + bits - 1) / bits;
    u32 pos = 0;
    for (u32 s = 0; s < count; ++s) {
        u32 v = 0;
        for (u32 k = 0; k < bits; ++k, ++pos) {
            u32 bit = 0;
            // Bits past nbits stay 0 even with invert, since only bytes that are read get
            // inverted. 519 bytes are 4152 bits, or 462 symbols of 9 bits, the last with 3 message
            // bits and 6 zero bits.
            if (pos < nbits) {
                u8 byte = bytes[pos / 8];
                if (invert) byte = (u8)~byte;
                bit = order.byteLsbFirst ? ((u32)byte >> (pos % 8)) & 1u : ((u32)byte >> (7 - pos % 8)) & 1u;
            }
            if (bit) v |= order.symbolLsbFirst ? (1u << k) : (1u << (bits - 1 - k));
        }
        symbols[s] = (u16)v;
    }
}

void PackSymbols(const u16* symbols, u32 count, u32 bits, SymbolStreamOrder order,
                 u32 leadZeroBits, bool invert, u8* out) {
    const u32 total = leadZeroBits + count * bits;
    const u32 nbytes = (total + 7) / 8;
    for (u32 i = 0; i < nbytes; ++i) out[i] = 0;
    u32 pos = leadZeroBits;
    for (u32 s = 0; s < count; ++s) {
        for (u32 k = 0; k < bits; ++k, ++pos) {
            const u32 bit = order.symbolLsbFirst ? (symbols[s] >> k) & 1u
                                                 : (symbols[s] >> (bits - 1 - k)) & 1u;
            if (bit) out[pos / 8] |= (u8)(order.byteLsbFirst ? (1u << (pos % 8)) : (0x80u >> (pos % 8)));
        }
    }
    // Inverts whole bytes, so lead bits and unused bits of the last byte come out as 1.
    if (invert) {
        for (u32 i = 0; i < nbytes; ++i) out[i] = (u8)~out[i];
    }
}

namespace {

const u32 kNfcMessageBytes = 519;
const u32 kNfcMessageSymbols = (kNfcMessageBytes * 8 + 8) / 9;  // 462
const SymbolStreamOrder kLsbStream = {true, true};
const SymbolStreamOrder kMsbStream = {false, false};

const u32 kRs10MessageSymbols = 518;

}  // namespace

const ReedSolomon& NfcRs9Code() {
    static const ReedSolomon code(9, 0x211, 1, 8);
    return code;
}

// Message and parity are both inverted, so an erased message of 519 bytes 0xFF gives zero symbols,
// zero parity and nine stored bytes of 0xFF. The 8 symbols of 9 bits fill exactly 9 bytes.
void NfcRs9Ecc(const u8* message, u8* parity) {
    const ReedSolomon& rs = NfcRs9Code();
    u16 symbols[kNfcMessageSymbols];
    UnpackSymbols(message, kNfcMessageBytes * 8, 9, kLsbStream, true, symbols);
    u16 rem[8];
    rs.Encode(symbols, kNfcMessageSymbols, rem);
    u16 ordered[8];
    for (u32 k = 0; k < 8; ++k) ordered[k] = rem[7 - k];  // r7 first
    PackSymbols(ordered, 8, 9, kLsbStream, 0, true, parity);
}

// Leaves out[0..6] untouched and writes out[7..15].
void calc_ecc(const u8* message, u8* out) { NfcRs9Ecc(message, out + 7); }

const ReedSolomon& Rs10Code() {
    static const ReedSolomon code(10, 0x409, 1, 8);
    return code;
}

void Rs10Ecc(const u8* data, const u8* spare, u8* code) {
    const ReedSolomon& rs = Rs10Code();
    u16 symbols[kRs10MessageSymbols];
    for (u32 w = 0; w < 256; ++w) {
        // Each byte becomes one 10-bit symbol with its top two bits 0, the odd byte of each pair
        // first. 512 data and 6 spare bytes give the 518 symbols.
        symbols[2 * w] = data[2 * w + 1];
        symbols[2 * w + 1] = data[2 * w];
    }
    for (u32 w = 0; w < 3; ++w) {
        symbols[512 + 2 * w] = spare[2 * w + 1];
        symbols[512 + 2 * w + 1] = spare[2 * w];
    }
    u16 rem[8];
    rs.Encode(symbols, kRs10MessageSymbols, rem);
    u16 ordered[8];
    for (u32 k = 0; k < 8; ++k) ordered[k] = rem[7 - k];  // P7 first
    PackSymbols(ordered, 8, 10, kMsbStream, 0, false, code);
    SwapPairs(code, 10);  // each 16-bit word low byte first
}

namespace {

bool SectorGeometry(u32 mainBytes, u32 spareBytes, u32& sectors) {
    if (mainBytes == 0 || mainBytes % 512 != 0) return false;
    sectors = mainBytes / 512;
    // Demands 16 spare bytes per 512 main bytes: 2048 + 64 passes as 4 sectors, 2048 + 128 is
    // refused.
    return spareBytes == 16 * sectors;
}

}  // namespace

bool NfcRs9InsertPageEcc(u8* page, u32 mainBytes, u32 spareBytes) {
    u32 sectors = 0;
    if (!SectorGeometry(mainBytes, spareBytes, sectors)) return false;
    u8 message[kNfcMessageBytes];
    for (u32 s = 0; s < sectors; ++s) {
        const u8* data = page + 512 * s;
        u8* spare = page + mainBytes + 16 * s;
        for (u32 i = 0; i < 512; ++i) message[i] = data[i];
        // Spare bytes 0 to 6 are covered by the parity, so they must be final before this call;
        // bytes 7 to 15 are overwritten.
        for (u32 i = 0; i < 7; ++i) message[512 + i] = spare[i];
        NfcRs9Ecc(message, spare + 7);
    }
    return true;
}

bool NfcSectorInterleave(const u8* view, u8* out, u32 mainBytes, u32 spareBytes) {
    u32 sectors = 0;
    if (!SectorGeometry(mainBytes, spareBytes, sectors)) return false;
    for (u32 s = 0; s < sectors; ++s) {
        // out must not overlap view, as sectors are written while later ones are still to be read.
        // For 2048 + 64, sector 1 starts at out[528] and takes view[512..1023] and
        // view[2064..2079].
        u8* sector = out + 528 * s;
        for (u32 i = 0; i < 512; ++i) sector[i] = view[512 * s + i];
        for (u32 i = 0; i < 16; ++i) sector[512 + i] = view[mainBytes + 16 * s + i];
    }
    return true;
}
