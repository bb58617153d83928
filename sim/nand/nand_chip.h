// Simulated NAND flash chip: the chip's own command protocol, seen from the
// chip's pins, over a sparse page store.
//
// The FPGA model drives one NandChip per socket, one bus cycle at a time:
// WriteCycle() is one WE strobe (CLE and ALE levels plus the byte on the
// bus), ReadCycle() is one RE strobe. The chip latches commands and
// addresses, moves data through its page register and goes busy for the
// times of its description, measured on the simulated clock it was given.
//
// Command set (large-page, 5 address cycles: column low, column high, row
// low, row mid, row high; row = block * pages per block + page):
//   FF                      reset (also accepted while busy)
//   90 <00>                 read ID; RE strobes give the ID bytes
//   70                      read status; every RE gives status until the
//                           next command (accepted while busy)
//   00 <5 addr> 30          page read (busy tR), then data out from column
//   00 (no address) + RE    back to data output after a status read
//   00 (no address) 30      read the last latched address again
//   05 <2 col> E0           random data output within the page register
//   80 <5 addr> data 10     page program (busy tPROG); 80 clears the page
//                           register to FF first
//   ... 85 <2 col> data     random data input within a program
//   80 <5 addr> data 15     cache program: R/B busy for tCBSY (after the
//                           previous page has finished), array busy tPROG;
//                           the last page of a run ends with 10
//   00 <5 addr> 35          read for copy-back (no bit flips: the data stay
//                           inside the chip)
//   85 <5 addr> [data] 10   copy-back program of the page register, with
//                           optional 85 <2 col> data changes
//   60 <3 row> D0           block erase (busy tBERS); page bits are ignored
//
// Status byte: bit 7 = not write protected, bit 6 = ready (R/B), bit 5 =
// array ready (true ready; differs from bit 6 during a cache program),
// bit 1 = fail of the previous page of a cache program, bit 0 = fail of the
// last program or erase.
//
// OTP area (a simple model of our own; the description's otp_* fields):
// the entry command bytes (default 29h; up to 14, as many as a device's OTP
// description can name) switch the chip to the OTP area. While there,
// 00..30 reads and 80..10 programs OTP page `row` (0 .. otp_pages - 1; the
// column works as usual, status and 00h back to data output too); every OTP
// page can be programmed once, a second program fails (status bit 0).
// Erase, cache program and copy-back are refused in the OTP area. The exit
// command (default FFh, which also resets the chip) returns to the main
// array. The algorithm's OTP step per page is: reset (leaves the area),
// entry bytes, 00h or 80h, the full address, then 30h, or the data and 10h.
//
// Sequences a real chip would not accept (an unknown command, a command
// while busy, a data or address cycle in the wrong state, an address
// outside the device) are counted as protocol errors and otherwise
// ignored; a new command always abandons an unfinished sequence.
//
// Nothing here prints.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sim/clock.h"

namespace sim {

struct ChipTiming {
    uint64_t t_read_ns;        // page read, tR
    uint64_t t_prog_ns;        // page program, tPROG
    uint64_t t_erase_ns;       // block erase, tBERS
    uint64_t t_reset_ns;       // reset, tRST
    uint64_t t_cache_prog_ns;  // cache program busy, tCBSY
};

struct ChipDescription {
    const char* name;
    uint32_t blocks;
    uint32_t pages_per_block;
    uint32_t main_bytes;
    uint32_t spare_bytes;
    uint8_t id[8];
    unsigned id_len;  // at most 8
    ChipTiming timing;
    unsigned max_partial_programs;  // NOP: programs of a page between erases
    uint32_t bad_mark_column;       // factory bad-block mark (0x00 there)
    uint8_t bad_mark_pages[4];      // pages of a block that carry the mark
    unsigned bad_mark_page_count;   // at most 4
    unsigned column_cycles;         // address cycles of the column
    unsigned row_cycles;            // address cycles of the row (erase: only these)
    uint32_t otp_pages;             // OTP pages of main + spare bytes
    uint8_t otp_entry[14];          // command bytes that enter the OTP area
    unsigned otp_entry_len;         // 1..14
    uint8_t otp_exit;               // command that leaves it (FFh: also a reset)

    uint32_t PageBytes() const { return main_bytes + spare_bytes; }
    uint32_t Rows() const { return blocks * pages_per_block; }
};

// Samsung-style 8 Gbit, 2 KiB + 64 byte pages, 64 pages per block.
const ChipDescription& K9K8G08U0A();

class NandChip {
public:
    // Command bytes of the chip's command set.
    enum : uint8_t {
        kCmdRead1 = 0x00,
        kCmdRead2 = 0x30,
        kCmdReadCopyBack = 0x35,
        kCmdRandomOut1 = 0x05,
        kCmdRandomOut2 = 0xE0,
        kCmdProgram1 = 0x80,
        kCmdProgram2 = 0x10,
        kCmdCacheProgram2 = 0x15,
        kCmdRandomIn = 0x85,
        kCmdErase1 = 0x60,
        kCmdErase2 = 0xD0,
        kCmdStatus = 0x70,
        kCmdReadId = 0x90,
        kCmdReset = 0xFF,
    };
    enum : uint8_t {
        kStatusFail = 0x01,
        kStatusCacheFail = 0x02,
        kStatusArrayReady = 0x20,
        kStatusReady = 0x40,
        kStatusNotProtected = 0x80,
    };

    struct BlockCounters {
        uint32_t reads;     // page loads (30h and 35h)
        uint32_t programs;  // confirmed programs (10h, 15h, copy-back)
        uint32_t erases;    // confirmed erases
    };

    NandChip(const ChipDescription& d, Clock& clk);
    ~NandChip();
    NandChip(const NandChip&) = delete;
    NandChip& operator=(const NandChip&) = delete;

    const ChipDescription& Description() const { return m_d; }

    // --- bus ---
    // One WE strobe with the CLE/ALE levels and the byte on the bus.
    void WriteCycle(bool cle, bool ale, uint8_t value);
    // One RE strobe; the byte the chip drives (0xFF when nothing drives the bus).
    uint8_t ReadCycle();
    // n data cycles (CLE and ALE low), the same as n WriteCycle(false, false,
    // v[i]): data cycles never look at the clock.
    void WriteData(const uint8_t* v, uint32_t n);
    // n RE strobes at the present clock time, the same as n ReadCycle().
    void ReadData(uint8_t* out, uint32_t n);
    // The bytes the next RE strobes give when they come straight from the
    // page register (data output of a ready chip): *n of them from the
    // pointer, which is null otherwise. SkipData(k) then is k RE strobes.
    const uint8_t* PeekData(uint32_t* n) const;
    void SkipData(uint32_t k) { m_col += k; }
    // R/B line. An empty socket or an unpowered chip leaves it pulled up.
    bool Ready() const;
    // Array ready (status bit 5): no program still running behind a cache program.
    bool ArrayReady() const;
    // Clock time at which R/B goes ready (UINT64_MAX when stuck busy).
    uint64_t BusyUntilNs() const;
    // Clock time at which the array is ready.
    uint64_t ArrayBusyUntilNs() const;
    uint8_t Status() const;

    // --- pins ---
    // Power-on leaves the chip ready and idle (store kept); off: no answers.
    void SetPower(bool on);
    bool Powered() const { return m_powered; }
    // Cycles while CE is high are ignored. Default: selected (CE low).
    void SetChipEnable(bool ce_low) { m_ce = ce_low; }
    bool ChipEnabled() const { return m_ce; }
    // WP low: program and erase are not carried out, status bit 7 = 0.
    void SetWriteProtect(bool protect) { m_wp = protect; }
    bool WriteProtected() const { return m_wp; }
    // No chip in the socket: nothing answers, the bus floats to 0xFF.
    void SetPresent(bool present);
    bool Present() const { return m_present; }

    // --- store access (tests, dumps, job loading); page = main + spare bytes ---
    // Out-of-range block or page: false (ReadPageRaw then gives all 0xFF).
    bool ReadPageRaw(uint32_t block, uint32_t page, uint8_t* out) const;
    // Sets the content (no AND, no counters, partial-program count unchanged).
    bool LoadPageRaw(uint32_t block, uint32_t page, const uint8_t* data);
    bool PageErased(uint32_t block, uint32_t page) const;
    bool BlockErased(uint32_t block) const;
    std::vector<uint32_t> NonBlankBlocks() const;  // ascending
    // Writes the maker's mark (0x00 at the bad-mark column of the mark pages).
    void MarkFactoryBad(uint32_t block);
    // Programs of the page since its last erase.
    unsigned PartialPrograms(uint32_t block, uint32_t page) const;

    // OTP area.
    bool ReadOtpPageRaw(uint32_t index, uint8_t* out) const;
    // Sets the content; a page with any bit cleared counts as programmed.
    bool LoadOtpPageRaw(uint32_t index, const uint8_t* data);
    bool OtpPageProgrammed(uint32_t index) const;
    bool InOtpArea() const { return m_otp_mode; }

    // --- faults ---
    // Programs of the page (page -1: every page of the block) fail: only the
    // first half of the page's bytes is programmed and status bit 0 is set.
    void InjectProgramFail(uint32_t block, int page = -1);
    // Erases of the block fail: only its even pages are erased, status bit 0.
    void InjectEraseFail(uint32_t block);
    // Every page read of that page gives the bit inverted in the data output
    // (the store is unchanged). Out-of-range positions are ignored.
    void InjectBitFlip(uint32_t block, uint32_t page, uint32_t byte, uint8_t bit);
    // ID byte `index` (< 8) reads as `value`.
    void InjectWrongId(unsigned index, uint8_t value);
    // The chip goes busy for ever: from now on (from_power_on), or with the
    // first command that makes it busy.
    void InjectStuckBusy(bool from_power_on = false);

    // Silent faults: the status reports a pass, the array does not do what
    // it was told.
    // Programs of the page (page -1: every page of the block) pass, but only
    // the first `kept_bytes` bytes of the page register reach the page
    // (0: nothing sticks).
    void InjectProgramNoStick(uint32_t block, int page = -1, uint32_t kept_bytes = 0);
    // Erases of the block pass, but the page (page -1: every page) keeps the
    // bits that were programmed in it.
    void InjectEraseLeavesBits(uint32_t block, int page = -1);
    // The block survives `erases` more erases; every erase and program of it
    // after that fails (status bit 0) and changes nothing.
    void InjectWearOut(uint32_t block, uint32_t erases);
    // Every page read of the page inverts `bits` (1..64) bits of the data
    // output at positions that change from read to read (the store is
    // unchanged; a fixed pseudo-random sequence per chip).
    void InjectUnstableRead(uint32_t block, uint32_t page, unsigned bits = 1);
    // The chip goes busy for ever at the first program or page read of that
    // page (a program there leaves the page as it was).
    void InjectStuckBusyAt(uint32_t block, uint32_t page);

    // --- counters ---
    BlockCounters Counters(uint32_t block) const;
    // The block of the last row address the chip took for a page or block
    // operation (read, program, erase); -1 before any or when it lay outside
    // the array.
    int64_t LastAddressedBlock() const {
        return m_row_valid && !m_otp_mode ? (int64_t)(m_row / m_d.pages_per_block) : -1;
    }
    unsigned ProtocolErrors() const { return m_protocol_errors; }
    const std::string& LastProtocolError() const { return m_last_error; }

private:
    enum class State {
        Idle,
        ReadAddr,     // 00h: address cycles, then 30h/35h
        RandOutAddr,  // 05h: column cycles, then E0h
        ProgAddr,     // 80h or copy-back 85h: address cycles
        ProgData,     // data input until 10h/15h (85h: new column)
        RandInAddr,   // 85h inside a program: column cycles
        EraseAddr,    // 60h: row cycles, then D0h
        IdAddr,       // 90h: one address cycle
    };
    enum class Output { None, Data, Status, Id };

    struct BlockStore;

    void Command(uint8_t c);
    void Address(uint8_t a);
    void Data(uint8_t v);
    void Error(const char* text);
    void ErrorByte(const char* text, uint8_t value);
    bool DecodeAddress();
    void StartBusy(uint64_t rb_ns, uint64_t array_ns);
    void DoReset();
    void DoPageLoad(bool copy_back);
    void DoProgram(bool cache);
    void DoErase();
    bool ProgramMain(uint32_t row, bool* failed);
    bool IsProgramFail(uint32_t block, uint32_t page) const;
    bool FaultAt(const std::unordered_set<uint64_t>& set, uint32_t block, uint32_t page) const;
    void UnstableFlips(uint32_t row);
    bool HangsAt(uint32_t row);
    BlockStore& Block(uint32_t block);
    const uint8_t* PageData(uint32_t row) const;

    const ChipDescription& m_d;
    Clock& m_clk;
    const uint32_t m_page_bytes;
    const uint32_t m_rows;

    // Pins.
    bool m_present = true;
    bool m_powered = true;
    bool m_ce = true;
    bool m_wp = false;

    // Protocol state.
    State m_state = State::Idle;
    Output m_out = Output::None;
    uint8_t m_addr[8] = {};
    unsigned m_addr_count = 0;
    uint32_t m_col = 0;         // page register pointer
    uint32_t m_row = 0;         // row of the operation being set up
    bool m_row_valid = false;   // m_row lies in the array (or OTP area)
    bool m_latched = false;     // a full address was latched
    uint32_t m_latched_row = 0;
    uint32_t m_latched_col = 0;
    bool m_copy_back = false;   // program of a copy-back sequence
    bool m_read_valid = false;  // page register holds a page read (30h)
    bool m_copy_ready = false;  // page register holds a copy-back source (35h)
    bool m_cache_run = false;   // inside a cache program run
    unsigned m_id_index = 0;
    unsigned m_otp_match = 0;
    bool m_otp_mode = false;
    uint8_t m_fail = 0;         // status bits 0 and 1
    uint64_t m_busy_until = 0;
    uint64_t m_array_busy_until = 0;
    bool m_stuck = false;        // busy for ever
    bool m_stuck_armed = false;  // goes stuck with the next busy command
    std::vector<uint8_t> m_reg;  // page register

    uint8_t m_id[8] = {};

    // Store.
    std::vector<std::unique_ptr<BlockStore>> m_blocks;
    std::vector<BlockCounters> m_counters;
    std::vector<std::unique_ptr<uint8_t[]>> m_otp;
    std::vector<bool> m_otp_programmed;

    // Faults.
    std::unordered_set<uint64_t> m_prog_fail;  // block << 32 | page (0xFFFFFFFF: all)
    std::unordered_set<uint32_t> m_erase_fail;
    std::unordered_map<uint32_t, std::vector<uint32_t>> m_flips;  // row -> byte * 8 + bit
    std::unordered_map<uint64_t, uint32_t> m_no_stick;  // block << 32 | page (all: 0xFFFFFFFF) -> kept bytes
    std::unordered_set<uint64_t> m_erase_leaves;        // block << 32 | page (all: 0xFFFFFFFF)
    std::unordered_map<uint32_t, uint32_t> m_endurance; // block -> erases it still survives
    std::unordered_set<uint32_t> m_worn;                // blocks past their endurance
    std::unordered_map<uint32_t, unsigned> m_unstable;  // row -> bits inverted per read
    uint32_t m_unstable_state = 0x9E3779B9u;            // position sequence of unstable reads
    std::unordered_set<uint32_t> m_stuck_rows;          // rows that hang the chip

    unsigned m_protocol_errors = 0;
    std::string m_last_error;
};

}  // namespace sim
