// Option words of the device parameter record (DEVPARMS option1..option3):
// each bit switches one device variant. Every engine unit tests them through
// these names only.
#pragma once

#include "types.h"

namespace DevOpt {

// ---------------------------------------------------------------- option word 1
// Large-page command set: a page read is confirmed by 0x30 after the address
// (either bit; also passed to the sequencer as its two-cycle-read flag).
constexpr u32 kOpt1LargePage = 0x00000011u;
// Read, verify and program paths: 0x30 once more after returning to read
// mode; interrupts disabled around the gang page transfer.
constexpr u32 kOpt1ReadConfirmAgain = 0x00000010u;
// Address cycles are written with interrupts disabled, through the per-DUT
// data registers.
constexpr u32 kOpt1AddrIntLocked = 0x00000100u;
// The program path reads a page's status right after its program command.
constexpr u32 kOpt1ProgStatusAtOnce = 0x00001000u;
// CE is pulsed high and low after every command cycle of an addressed command.
constexpr u32 kOpt1CePulseAfterCmd = 0x00010000u;
// CE is pulsed high and low before the ID sanity check of each block of the
// page-check scan.
constexpr u32 kOpt1CePulseBeforeIdCheck = 0x00020000u;
// Bits 20..22 give the status ready bit (1 << n) when bit 23 is set.
constexpr u32 kOpt1ReadyBitGiven = 0x00800000u;
constexpr u32 kOpt1ReadyBitShift = 20;
constexpr u32 kOpt1ReadyBitMask = 0x7u;
// Ready bit of the status byte without kOpt1ReadyBitGiven.
constexpr u16 kDefaultReadyBit = 0x40;

// ---------------------------------------------------------------- option word 2
// A reset command (0xFF) precedes every page-program command (0x80).
constexpr u32 kOpt2ResetBeforeProgram = 0x00000001u;
// Every repetition of the power-up ID check ends with a die reset.
constexpr u32 kOpt2DieResetAfterIdCheck = 0x00000002u;
// A reset command precedes every read command (0x00 or 0x30).
constexpr u32 kOpt2ResetBeforeRead = 0x00000004u;
// The erase path resets the device after erasing.
constexpr u32 kOpt2ResetAfterErase = 0x00000008u;
// The verify path resets the die after each verified block.
constexpr u32 kOpt2DieResetAfterVerify = 0x00000010u;
// 0x00FF is written to the gang data port before the socket states change.
constexpr u32 kOpt2BusIdleBeforeSocketState = 0x00000020u;
// The bad-block scan resets the chips before each mark page read.
constexpr u32 kOpt2ScanResetBeforeRead = 0x00000040u;
// Bits 8..11: n, sequencer busy-poll delay 50 x (2^n - 1) microseconds.
constexpr u32 kOpt2BusyPollDelayShift = 8;
constexpr u32 kOpt2BusyPollDelayMask = 0xFu;

// ---------------------------------------------------------------- option word 3
// Erase through the scheme's block walk.
constexpr u32 kOpt3EraseUsingScheme = 0x00000001u;
// Read-ID command once more before each ID read, status command again in
// every busy-poll pass, no ID sanity check on the block after a found mark.
constexpr u32 kOpt3RepeatCommands = 0x00000002u;
// Force the standard engine.
constexpr u32 kOpt3ForceStdEngine = 0x00000004u;
// Pages that carry the factory bad-block mark; none set: pages 0 and 1.
constexpr u32 kOpt3MarkLastPage = 0x00000010u;
constexpr u32 kOpt3MarkSecondLastPage = 0x00000020u;
constexpr u32 kOpt3MarkFirstPage = 0x00000040u;
// A mark value 0x00 means bad, any other value good.
constexpr u32 kOpt3MarkZeroMeansBad = 0x00000080u;
// Bits 8..11: number of dies - 1.
constexpr u32 kOpt3DieCountShift = 8;
constexpr u32 kOpt3DieCountMask = 0xFu;
// Die block numbers start at 0 (the die's first block is subtracted).
constexpr u32 kOpt3DieBlockFromZero = 0x00001000u;
// Interrupts disabled around the two-cycle read set-up of the standard verify.
constexpr u32 kOpt3VerifySetupIntLocked = 0x40000000u;
// Power-up switches supply 3 before supply 1.
constexpr u32 kOpt3Supply3First = 0x80000000u;

// ------------------------------------------------------- bad-block mark position
// DEVPARMS bb_mark_position: bit 15 set = bits 0..14 give the mark offset.
constexpr u32 kMarkPosGiven = 0x00008000u;
constexpr u32 kMarkPosOffsetMask = 0x00007FFFu;

inline u32 DieCount(u32 option3) { return ((option3 >> kOpt3DieCountShift) & kOpt3DieCountMask) + 1; }
inline bool LargePage(u32 option1) { return (option1 & kOpt1LargePage) != 0; }

}  // namespace DevOpt
