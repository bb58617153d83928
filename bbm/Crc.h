// Table-driven CRCs of every width up to 32 bits. A form is stated by its
// parameters:
//   width      bits of the register (1 .. 32)
//   poly       the polynomial as the register shifts it: its normal form
//              (0x1021) for a CRC that shifts left, its bit-reversed form
//              (0x8408) for a reflected one
//   reflected  the bytes enter least significant bit first and the register
//              shifts right
//   init       the register before the first byte
//   xorout     XORed into the register after the last byte
//   preload    (a 32-bit CRC that shifts left) the first four bytes are
//              loaded into the register, XORed with init, and every further
//              byte is shifted in behind them; the register is never run
//              over four trailing zero bytes
// The table is built at compile time for the forms declared constexpr below;
// a unit that needs another form adds its parameters here.
#pragma once

#include <cstddef>

#include "types.h"

class Crc {
public:
    struct Form {
        u32 width;
        u32 poly;
        bool reflected;
        u32 init;
        u32 xorout;
        bool preload = false;
    };

    constexpr explicit Crc(const Form& f) : m_form(f), m_table{} {
        for (u32 i = 0; i < 256; ++i) {
            u32 c = 0;
            if (f.reflected) {
                c = i;
                for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ f.poly : c >> 1;
            } else {
                // The register kept in the top bits, so that every width
                // takes the byte-wise step.
                const u32 top = f.poly << (32 - f.width);
                c = i << 24;
                for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ top : c << 1;
            }
            m_table[i] = c;
        }
    }

    // The register before the first byte.
    constexpr u32 Begin() const { return m_form.reflected ? m_form.init & Mask() : m_form.init << (32 - m_form.width); }
    // The register after the bytes data[0..len-1].
    constexpr u32 Update(u32 c, const u8* data, size_t len) const {
        for (size_t i = 0; i < len; ++i) {
            if (m_form.reflected)
                c = (c >> 8) ^ m_table[(c ^ data[i]) & 0xFFu];
            else
                c = (c << 8) ^ m_table[((c >> 24) ^ data[i]) & 0xFFu];
        }
        return c;
    }
    // The CRC of a register after the last byte.
    constexpr u32 End(u32 c) const {
        if (!m_form.reflected) c >>= (32 - m_form.width);
        return (c ^ m_form.xorout) & Mask();
    }
    // The CRC of data[0..len-1].
    constexpr u32 Compute(const u8* data, size_t len) const {
        if (m_form.preload && !m_form.reflected && m_form.width == 32 && len >= 4) {
            u32 c = m_form.init ^ ((u32)data[0] << 24 | (u32)data[1] << 16 | (u32)data[2] << 8 | (u32)data[3]);
            for (size_t i = 4; i < len; ++i) c = ((c << 8) | data[i]) ^ m_table[c >> 24];
            return c ^ m_form.xorout;
        }
        return End(Update(Begin(), data, len));
    }

    // Table entry i: the register step of the byte i (the top-aligned
    // register for a CRC that shifts left).
    constexpr u32 Entry(u32 i) const { return m_table[i & 0xFFu]; }
    constexpr const Form& form() const { return m_form; }

private:
    constexpr u32 Mask() const { return m_form.width >= 32 ? 0xFFFFFFFFu : (1u << m_form.width) - 1u; }

    Form m_form;
    u32 m_table[256];
};

// CRC-16 shifted right with 0x8408 (0x1021 reflected), register 0xFFFF at the
// start, no final XOR.
inline constexpr Crc kCrc16Mcrf4xx(Crc::Form{16, 0x8408, true, 0xFFFF, 0});

// CRC-32 shifted left with 0x04C11DB7, the register preloaded from the first
// four bytes (inverted) and the result inverted, without the trailing zero
// bytes.
inline constexpr Crc kCrc32Preloaded(Crc::Form{32, 0x04C11DB7, false, 0xFFFFFFFF, 0xFFFFFFFF, true});

// CRC-32 shifted right with 0xEDB88320 (0x04C11DB7 reflected), register
// 0xFFFFFFFF at the start, no final inversion: the UBI header CRC.
inline constexpr Crc kCrc32ReflectedRaw(Crc::Form{32, 0xEDB88320, true, 0xFFFFFFFF, 0});

// CRC-16 shifted left with 0x8005, register 0x4F4E at the start, no final
// XOR ("123456789" gives 0x2771): the check of the KQRS list and status pages.
inline constexpr Crc kCrc16P8005Preset4F4E(Crc::Form{16, 0x8005, false, 0x4F4E, 0});

// CRC-32 shifted right with 0xEDB88320, register 0xFFFFFFFF at the start and
// the result inverted ("123456789" gives 0xCBF43926): the FlashFX bad-block
// header CRC.
inline constexpr Crc kCrc32IsoHdlc(Crc::Form{32, 0xEDB88320, true, 0xFFFFFFFF, 0xFFFFFFFF});

// CRC-32 shifted right with 0x84088000, register 1 at the start, no final
// XOR ("abc" gives 0x03794644): the EFFS bad-block list checksum.
inline constexpr Crc kCrc32Effs(Crc::Form{32, 0x84088000, true, 1, 0});
