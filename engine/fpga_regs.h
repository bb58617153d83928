// The NAND FPGA's registers as the engine uses them: the register indices the
// host resolves to addresses (FlashProgAPI::FpgaRegAddrGet), the sequencer
// registers and page RAMs at fixed offsets from the FPGA's base, and the
// controller's stream loader and timer mapped beside the FPGA.
#pragma once

#include "types.h"

namespace FpgaReg {

// ---------------------------------------------------------- register indices
enum : u32 {
    // Per-DUT data, DUT d at kDutData0 + d: DUT d's byte of a per-DUT cycle
    // (address cycles, per-DUT page data) and its expected value in a
    // per-DUT compare.
    kDutData0 = 0,
    // NAND control-line levels: CLE and ALE (the bit of the adapter's pin;
    // 0x10 and 0x20 on legacy adapters), the legacy adapters' CE of DUT d
    // (bit d, set = high) and their data-bus direction (0x40). The FPGA's
    // base is this register's address without its low 16 bits.
    kNandLines = 4,
    // Mode: DUT-specific pins on (kModeDutPinsOn); the DUT-specific pins the
    // adapter has (bits 2..6 and 15). The platform layer (LM_Phapi) keeps
    // its own bits here as well.
    kMode = 5,
    // Per-DUT data select: 0xFFFF while a gang write gives each DUT its own
    // per-DUT data.
    kDutDataSelect = 7,
    // Line drivers of the legacy adapters: CE (0x0F), CLE and ALE (0x30),
    // strobes and data bus (0xC0; 0x40 drives the data bus). Bit 31 is the
    // platform layer's oscillator switch.
    kLineDrivers = 8,
    // Line options (8 bits); the legacy adapters run with bits 0..1 clear.
    kLineOptions = 9,
    // Version word: version in bits 0..15, revision in bits 24..31.
    kVersion = 12,
    // Read-back data, DUT d at kDutReadBack0 + d: the word DUT d returned in
    // the last read cycle.
    kDutReadBack0 = 13,
    // Strobe routing of the WE and OE pins 0xBA and 0xBB (bits 0..15). Bits
    // 16..23 are the platform layer's oscillator frequency.
    kStrobeRouting = 21,
    // NAND mode: per-DUT compare, legacy NAND mode (0x10), the legacy
    // adapters' pins.
    kNandMode = 26,
};

inline constexpr u16 kModeDutPinsOn = 0x4000;
inline constexpr u16 kNandModePerDutCompare = 0x08;  // each DUT compared with its per-DUT data
inline constexpr u16 kNandModeLegacyPins = 0x100;

// ------------------------------------------- offsets from the FPGA's base
// Sequencer.
inline constexpr u32 kSmCtrl = 0x80;           // control and status (kSm* bits below)
inline constexpr u32 kSmCount = 0x84;          // NAND parameters: address cycles, read confirm, bus width, wait states
inline constexpr u32 kSmStartAddr = 0x88;      // page length in bus words and where in the page RAM it starts
inline constexpr u32 kSmCompareResult = 0x8C;  // bit d: DUT d differed in the last compare
inline constexpr u32 kSmSwitch1 = 0x90;        // switch 1: data lines of the bus (non-zero: the bus is the sequencer's)
inline constexpr u32 kSmSwitch2 = 0x94;        // switch 2: control-line pin functions
inline constexpr u32 kSmSwitch3 = 0x98;        // switch 3: strobe pin flags
inline constexpr u32 kSmPinFunc = 0xA0;        // functions of the adapter's special pins
inline constexpr u32 kSmBitErrCount = 0xA4;    // bit errors of the last compare, per DUT
inline constexpr u32 kExtPinLevels = 0xA8;     // DUT-specific pin levels, a 4-bit DUT mask per pin
inline constexpr u32 kSmBusyWait = 0xAC;       // delay before the first busy poll (clocks at 48 MHz)
inline constexpr u32 kSmStreamOfs = 0xB0;      // Flux-Stride: page-RAM offset the page starts at
// The stream loader's page-RAM address (written as twice the address).
inline constexpr u32 kStreamBramAddr = 0x250;
// Page RAMs and tables.
inline constexpr u32 kPageRam = 0x10000;           // page RAM
inline constexpr u32 kPageRamSecondHalf = 0x1000;  // offset of its second half before revision 4
inline constexpr u32 kAddrSlots = 0x12000;         // page buffer 2: the address slots of the two halves
inline constexpr u32 kAddrSlotSecondHalf = 0x20;   // offset of the second half's slot
inline constexpr u32 kPageRam2 = 0x14000;          // second page RAM (revision 4 on)
inline constexpr u32 kBitErrTable = 0x16000;       // bit-error records (0xF116, 0xF117)
inline constexpr u32 kFsPageRam = 0x18000;         // Flux-Stride page RAM
inline constexpr u32 kFsPageRamSecondHalf = 0x1A400;

// Sequencer control bits.
inline constexpr u32 kSmBusy = 0x01;
inline constexpr u32 kSmDutTimeouts = 0xF0;  // bit 4 + d: DUT d was still busy when the page gave up
inline constexpr u32 kSmStartProgram = 0x100;
inline constexpr u32 kSmStartCompareFirst = 0x200;
inline constexpr u32 kSmStartCompareNext = 0x400;
inline constexpr u32 kSmReset = 0x10000;
// Data input select (QS_DataInputSel): set for the sequencer engine's verify and
// blank check, clear for the Flux-Stride engine.
inline constexpr u32 kSmDataInput = 0x20000;
// Start-address bit: the page runs from the second half.
inline constexpr u32 kSmSecondHalf = 0x20000000;
// NAND-parameter bit: every program reads its page back and compares it.
inline constexpr u32 kSmInterleavedVerify = 0x20;

// --------------------------- the controller's stream loader and its timer
inline constexpr RegAddr kLoaderCtrl = 0xFA800218u;  // control and status (kLoader* bits below)
inline constexpr RegAddr kLoaderLen1 = 0xFA800228u;  // transfer length in bytes
inline constexpr RegAddr kLoaderLen2 = 0xFA800240u;  // the same length, second copy
// The loader's other registers: their addresses are kept, nothing here
// reads or writes them.
inline constexpr RegAddr kLoaderOtherRegs[6] = {0xFA800224u, 0xFA800230u, 0xFA800234u,
                                                0xFA80023Cu, 0xFA800248u, 0xFA80024Cu};
inline constexpr RegAddr kLoaderWindow = 0xFA824000u;  // the processor's window on the Flux-Stride page RAM
inline constexpr RegAddr kTimer = 0xFA20099Cu;         // free-running microsecond timer (16 bits)

// Stream loader control bits.
inline constexpr u32 kLoaderBusy = 0x400;
inline constexpr u32 kLoaderErrors[3] = {0x800, 0x1000, 0x2000};
inline constexpr u32 kLoaderHalf = 0x4000;  // the current page-RAM half
inline constexpr u32 kLoaderStart = 0x20000;
inline constexpr u32 kLoaderWrap = 0x800000;
inline constexpr u32 kLoaderPagesMask = 0x3F000000;  // units of a load - 1
inline constexpr u32 kLoaderPagesShift = 24;
inline constexpr u32 kLoaderMuxMask = 0xC0000000;  // who has the page RAM
inline constexpr u32 kLoaderMuxSequencer = 0x80000000;

}  // namespace FpgaReg
