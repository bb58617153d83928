/*
 * Simulates a NAND flash chip at the level of its bus cycles. Command and address cycles drive a
 * state machine, data cycles move bytes through a single page register, and the closing command of
 * a sequence starts a page load, program or erase. The stored data changes as soon as an operation
 * is accepted, while two deadlines on the clock decide when the chip looks ready. Blocks take
 * memory only when something is stored in them, and a null page stands for one full of 0xFF.
 * Cycles that do not fit the state are counted as protocol errors, and injected faults change how
 * operations turn out.
 */
#include "sim/nand/nand_chip.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {

// Fault keys hold the block in the upper 32 bits and the page in the lower. Block 5, page 3 is
// 0x500000003, and all of block 5 is 0x5FFFFFFFF. Pages are range-checked before they become keys,
// so none can equal this value.
constexpr uint32_t kWholeBlock = 0xFFFFFFFFu;

// Protocol error texts.
constexpr const char* kErrCleAle = "CLE and ALE high in the same cycle";
// Texts with a %02X must go through ErrorByte, which supplies the byte; Error stores its text
// unformatted.
constexpr const char* kErrUnknownCommand = "unknown command 0x%02X";
constexpr const char* kErrCommandBusy = "command 0x%02X while busy";
constexpr const char* kErrCommandArrayBusy = "command 0x%02X while the array is busy";
constexpr const char* kErrAbandoned = "command 0x%02X abandons an unfinished sequence";
constexpr const char* kErrStatusInSequence = "status read inside a command sequence";
constexpr const char* kErrAddressBusy = "address cycle while busy";
constexpr const char* kErrAddressState = "address cycle outside an address phase";
constexpr const char* kErrTooManyAddress = "too many address cycles";
constexpr const char* kErrIncompleteAddress = "command 0x%02X after an incomplete address";
constexpr const char* kErrColumn = "column outside the page";
constexpr const char* kErrRow = "row outside the device";
constexpr const char* kErrOtpRow = "row outside the OTP area";
constexpr const char* kErrIdAddress = "read ID address 0x%02X not supported";
constexpr const char* kErrDataState = "data input outside a program";
constexpr const char* kErrDataBeyondPage = "data input beyond the end of the page";
constexpr const char* kErrReadState = "read cycle inside a command sequence";
constexpr const char* kErrReadNothing = "read cycle with no data output";
constexpr const char* kErrReadBusy = "data output while busy";
constexpr const char* kErrNoPageRead = "random data output without a page read";
constexpr const char* kErrNoCopySource = "copy-back program without a copy-back read";
constexpr const char* kErrOtpRefused = "command 0x%02X not available in the OTP area";
constexpr const char* kErrCacheCopyBack = "cache program of a copy-back";
constexpr const char* kErrOtpEntry = "incomplete OTP entry sequence";

bool AllFF(const uint8_t* p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        if (p[i] != 0xFF) return false;
    return true;
}

std::unique_ptr<uint8_t[]> BlankPage(uint32_t n) {
    std::unique_ptr<uint8_t[]> p(new uint8_t[n]);
    std::memset(p.get(), 0xFF, n);
    return p;
}

// ANDs n bytes of src into the page *slot, allocating it when a bit clears.
// A blank page ANDed with src is src: a new page takes the bytes as they are.
void AndInto(std::unique_ptr<uint8_t[]>& slot, const uint8_t* src, uint32_t n, uint32_t page_bytes) {
    if (!slot) {
        if (AllFF(src, n)) return;
        slot.reset(new uint8_t[page_bytes]);
        std::memcpy(slot.get(), src, n);
        // A program that stores only part of the register passes a shorter n, and the rest of the
        // new page must still read as erased.
        std::memset(slot.get() + n, 0xFF, page_bytes - n);
        return;
    }
    uint8_t* dst = slot.get();
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // Going through memcpy allows eight bytes at a time without any alignment demand on the
        // buffers. The loop after this one takes the remaining n % 8 bytes.
        uint64_t a, b;
        std::memcpy(&a, dst + i, 8);
        std::memcpy(&b, src + i, 8);
        a &= b;
        std::memcpy(dst + i, &a, 8);
    }
    for (; i < n; ++i) dst[i] &= src[i];
}

}  // namespace

const ChipDescription& K9K8G08U0A() {
    // Built at the first call and shared by all callers. The bad-block mark column 2048 is the
    // first byte after the 2048 main bytes, that is, the first spare byte.
    static const ChipDescription d = {
        "K9K8G08U0A",
        8192,                          // blocks
        64,                            // pages per block
        2048,                          // main bytes
        64,                            // spare bytes
        {0xEC, 0xD3, 0x51, 0x95, 0x58, 0, 0, 0},
        5,                             // ID bytes
        {25000, 200000, 1500000, 5000, 3000},
        4,                             // NOP
        2048,                          // bad-block mark column
        {0, 1, 0, 0},
        2,                             // first and second page carry the mark
        2,                             // column cycles
        3,                             // row cycles
        30,                            // OTP pages
        {0x29, 0, 0, 0},
        1,
        0xFF,                          // OTP exit: reset
    };
    return d;
}

// Storage of one block, created at the first write to it. A missing store means that all pages are
// erased and no partial program has been counted.
struct NandChip::BlockStore {
    explicit BlockStore(uint32_t pages) : page(pages), nop(pages, 0) {}
    std::vector<std::unique_ptr<uint8_t[]>> page;  // null: erased
    std::vector<uint8_t> nop;                      // programs since erase
};

NandChip::NandChip(const ChipDescription& d, Clock& clk)
    : m_d(d),
      m_clk(clk),
      m_page_bytes(d.PageBytes()),
      m_rows(d.Rows()),
      m_reg(d.PageBytes(), 0xFF),
      m_blocks(d.blocks),
      m_counters(d.blocks, BlockCounters{0, 0, 0}),
      m_otp(d.otp_pages),
      m_otp_programmed(d.otp_pages, false) {
    // The chip keeps its own ID bytes, so InjectWrongId can change them without touching the
    // description.
    std::memcpy(m_id, d.id, sizeof m_id);
}

NandChip::~NandChip() = default;

// ---------------------------------------------------------------- errors

void NandChip::Error(const char* text) {
    // Only counts and remembers the text. Whether the cycle is dropped or still takes effect is
    // decided by the caller.
    ++m_protocol_errors;
    m_last_error = text;
}

void NandChip::ErrorByte(const char* text, uint8_t value) {
    char buf[96];
    std::snprintf(buf, sizeof buf, text, (unsigned)value);
    ++m_protocol_errors;
    m_last_error = buf;
}

// ---------------------------------------------------------------- lines

bool NandChip::Ready() const {
    // An absent or unpowered chip counts as ready, so waiting for it ends at once.
    if (!m_present || !m_powered) return true;
    if (m_stuck) return false;
    return m_clk.NowNs() >= m_busy_until;
}

bool NandChip::ArrayReady() const {
    if (!m_present || !m_powered) return true;
    if (m_stuck) return false;
    // Differs from Ready during a cache program, when the page register is free again before the
    // array has finished.
    return m_clk.NowNs() >= m_array_busy_until;
}

uint64_t NandChip::BusyUntilNs() const {
    if (!m_present || !m_powered) return 0;
    // A hung chip reports a deadline that the clock does not reach in practice.
    return m_stuck ? UINT64_MAX : m_busy_until;
}

uint64_t NandChip::ArrayBusyUntilNs() const {
    if (!m_present || !m_powered) return 0;
    return m_stuck ? UINT64_MAX : m_array_busy_until;
}

uint8_t NandChip::Status() const {
    // The fail bits come from the last program or erase, while the protection and ready bits are
    // worked out anew at each read, so polling sees the clock move.
    uint8_t s = m_fail;
    if (!m_wp) s |= kStatusNotProtected;
    if (Ready()) s |= kStatusReady;
    if (ArrayReady()) s |= kStatusArrayReady;
    return s;
}

void NandChip::SetPower(bool on) {
    // Setting the level the chip already has must not disturb a running operation or the page
    // register.
    if (on == m_powered) return;
    m_powered = on;
    // Both edges leave the chip idle and ready; the store is kept.
    m_state = State::Idle;
    m_out = Output::None;
    m_addr_count = 0;
    m_otp_mode = false;
    m_otp_match = 0;
    m_read_valid = false;
    m_copy_ready = false;
    m_cache_run = false;
    m_latched = false;
    m_fail = 0;
    m_busy_until = 0;
    m_array_busy_until = 0;
    std::memset(m_reg.data(), 0xFF, m_reg.size());
}

// Only the flag changes; the array, the register and the state machine stay as they were.
void NandChip::SetPresent(bool present) { m_present = present; }

// ---------------------------------------------------------------- bus

void NandChip::WriteCycle(bool cle, bool ale, uint8_t value) {
    // A chip that is not selected ignores the bus, and no protocol error is counted.
    if (!m_present || !m_powered || !m_ce) return;
    if (!cle && !ale) {
        if (m_state == State::ProgData) {
            // Hot path: a program's data bytes go straight into the register.
            if (m_col < m_page_bytes) {
                m_reg[m_col++] = value;
            } else {
                Error(kErrDataBeyondPage);
            }
        } else {
            Error(kErrDataState);
        }
        return;
    }
    if (cle && ale) {
        Error(kErrCleAle);
        return;
    }
    if (cle)
        Command(value);
    else
        Address(value);
}

uint8_t NandChip::ReadCycle() {
    if (!m_present || !m_powered || !m_ce) return 0xFF;
    if (m_state != State::Idle) {
        // 00h without an address returns to the data output of the last read.
        if (m_state == State::ReadAddr && m_addr_count == 0 && m_read_valid) {
            m_state = State::Idle;
            m_out = Output::Data;
        } else {
            Error(kErrReadState);
            return 0xFF;
        }
    }
    switch (m_out) {
    case Output::Data:
        // Checks the array's deadline rather than Ready, because the register is filled when the
        // load is accepted and must not be readable before the load time is over.
        if (m_stuck || m_clk.NowNs() < m_array_busy_until) {
            Error(kErrReadBusy);
            return 0xFF;
        }
        // The column does not wrap at the end of the page; further reads give 0xFF without an
        // error.
        if (m_col < m_page_bytes) return m_reg[m_col++];
        return 0xFF;
    case Output::Status:
        return Status();
    case Output::Id:
        // Each read moves on by one ID byte, and past the last one the output stays 0xFF.
        if (m_id_index < m_d.id_len && m_id_index < sizeof m_id) return m_id[m_id_index++];
        return 0xFF;
    case Output::None:
        break;
    }
    Error(kErrReadNothing);
    return 0xFF;
}

void NandChip::WriteData(const uint8_t* v, uint32_t n) {
    if (!m_present || !m_powered || !m_ce || n == 0) return;
    if (m_state != State::ProgData) {
        // Each refused byte counts as one error, which gives the same total as n single write
        // cycles.
        m_protocol_errors += n;
        m_last_error = kErrDataState;
        return;
    }
    // With 2112-byte pages, column 2110 and n = 5, two bytes are stored and three are counted as
    // errors.
    const uint32_t room = m_col < m_page_bytes ? m_page_bytes - m_col : 0;
    const uint32_t k = n < room ? n : room;
    std::memcpy(&m_reg[m_col], v, k);
    m_col += k;
    if (k < n) {
        m_protocol_errors += n - k;
        m_last_error = kErrDataBeyondPage;
    }
}

const uint8_t* NandChip::PeekData(uint32_t* n) const {
    // These are the conditions under which ReadCycle would deliver register bytes directly. In all
    // other cases the result is null and *n is left alone. The column does not move, so a caller
    // that uses the bytes has to advance it, as ReadData does.
    if (!m_present || !m_powered || !m_ce || m_state != State::Idle || m_out != Output::Data || m_stuck ||
        m_clk.NowNs() < m_array_busy_until || m_col >= m_page_bytes)
        return nullptr;
    *n = m_page_bytes - m_col;
    return &m_reg[m_col];
}

void NandChip::ReadData(uint8_t* out, uint32_t n) {
    uint32_t avail = 0;
    const uint8_t* p = PeekData(&avail);
    uint32_t i = 0;
    if (p) {
        i = n < avail ? n : avail;
        std::memcpy(out, p, i);
        m_col += i;
    }
    // What the bulk copy could not serve goes through single cycles, which handle status and ID
    // output, the end of the page and the counting of errors.
    for (; i < n; ++i) out[i] = ReadCycle();
}

void NandChip::Command(uint8_t c) {
    // The order of the checks matters. Reset and status are taken even while busy; other commands
    // need Ready. Next come commands that complete the current sequence, then OTP entry, and only
    // then the commands that open a new sequence, which also need an idle array unless a cache run
    // is going on.
    if (c == kCmdReset) {
        // Accepted in any state, also while busy; leaves the OTP area.
        DoReset();
        return;
    }
    if (c == kCmdStatus) {
        // A bare 00h is let through, since it has no address yet and nothing is lost by leaving
        // it.
        if (m_state != State::Idle && !(m_state == State::ReadAddr && m_addr_count == 0))
            Error(kErrStatusInSequence);
        m_state = State::Idle;
        m_out = Output::Status;
        return;
    }
    if (!Ready()) {
        ErrorByte(kErrCommandBusy, c);
        return;
    }

    // Commands that continue the sequence in progress.
    const unsigned full = m_d.column_cycles + m_d.row_cycles;
    switch (m_state) {
    case State::ReadAddr:
        if (c == kCmdRead2 || c == kCmdReadCopyBack) {
            const bool copy_back = c == kCmdReadCopyBack;
            m_state = State::Idle;
            if (m_addr_count == full) {
                // On a bad row DecodeAddress has already counted the error and switched the output
                // off, so no load is started.
                if (!DecodeAddress()) return;
            } else if (m_addr_count == 0 && m_latched) {
                // 00h followed directly by 30h or 35h loads the last decoded address again. Reset,
                // a power change and entering or leaving the OTP area forget that address.
                m_row = m_latched_row;
                m_col = m_latched_col;
            } else {
                ErrorByte(kErrIncompleteAddress, c);
                m_out = Output::None;
                return;
            }
            if (copy_back && m_otp_mode) {
                ErrorByte(kErrOtpRefused, c);
                return;
            }
            DoPageLoad(copy_back);
            return;
        }
        break;
    case State::RandOutAddr:
        if (c == kCmdRandomOut2) {
            m_state = State::Idle;
            if (m_addr_count != m_d.column_cycles) {
                ErrorByte(kErrIncompleteAddress, c);
                return;
            }
            uint32_t col = 0;
            // The low byte comes first: cycles 0x00, 0x08 give column 0x0800 = 2048.
            for (unsigned i = 0; i < m_d.column_cycles; ++i) col |= (uint32_t)m_addr[i] << (8 * i);
            // The column is taken over even when it is out of range; reads from there give 0xFF.
            if (col >= m_page_bytes) Error(kErrColumn);
            m_col = col;
            m_out = Output::Data;
            return;
        }
        break;
    case State::ProgData:
        if (c == kCmdProgram2 || c == kCmdCacheProgram2) {
            DoProgram(c == kCmdCacheProgram2);
            return;
        }
        if (c == kCmdRandomIn) {
            // Inside a program, 85h moves only the column. The row and the bytes already in the
            // register are kept, and data input resumes after the column cycles.
            m_state = State::RandInAddr;
            m_addr_count = 0;
            return;
        }
        break;
    case State::EraseAddr:
        if (c == kCmdErase2) {
            m_state = State::Idle;
            // Erase takes row cycles only, so with three row cycles any other count is refused.
            if (m_addr_count != m_d.row_cycles) {
                ErrorByte(kErrIncompleteAddress, c);
                return;
            }
            DoErase();
            return;
        }
        break;
    default:
        break;
    }

    // Anything else starts a new sequence.
    if (m_state != State::Idle) {
        // The new command is still carried out after the error is counted. A 00h without address
        // cycles can be replaced silently.
        if (!(m_state == State::ReadAddr && m_addr_count == 0)) ErrorByte(kErrAbandoned, c);
        m_state = State::Idle;
    }

    if (m_d.otp_entry_len > 0 && m_d.otp_pages > 0) {
        const unsigned len = std::min<unsigned>(m_d.otp_entry_len, sizeof m_d.otp_entry);
        // m_otp_match is the index of the next expected entry byte. With a one-byte sequence the
        // first match completes it. While the array is busy no match is made and the command goes
        // on to the checks below.
        if (c == m_d.otp_entry[m_otp_match] && ArrayReady()) {
            if (++m_otp_match == len) {
                m_otp_match = 0;
                m_otp_mode = true;
                m_out = Output::None;
                // Register contents, copy source and latched address all refer to rows of the main
                // array, and the same row number means a different page in the OTP area.
                m_read_valid = false;
                m_copy_ready = false;
                m_latched = false;
            }
            return;
        }
        if (m_otp_match != 0) {
            // The byte that broke the sequence is not swallowed; it is handled below as an
            // ordinary command.
            m_otp_match = 0;
            Error(kErrOtpEntry);
        }
    }

    // During a cache run the register is free while the array still programs, so 80h may already
    // load the next page.
    if (!ArrayReady() && !(c == kCmdProgram1 && m_cache_run)) {
        ErrorByte(kErrCommandArrayBusy, c);
        return;
    }

    // Reached only when the description names an exit command other than reset; with 0xFF, DoReset
    // has already left the OTP area.
    if (m_otp_mode && c == m_d.otp_exit) {
        m_otp_mode = false;
        m_out = Output::None;
        m_read_valid = false;
        m_copy_ready = false;
        m_latched = false;
        return;
    }

    m_addr_count = 0;
    switch (c) {
    case kCmdRead1:
        m_state = State::ReadAddr;
        return;
    case kCmdRandomOut1:
        // Random output only moves the column within the register, so the register must hold a
        // page that was read.
        if (!m_read_valid) {
            Error(kErrNoPageRead);
            return;
        }
        m_state = State::RandOutAddr;
        return;
    case kCmdProgram1:
        // The data-input command clears the page register.
        std::memset(m_reg.data(), 0xFF, m_reg.size());
        m_read_valid = false;
        m_copy_ready = false;
        m_copy_back = false;
        m_out = Output::None;
        m_state = State::ProgAddr;
        return;
    case kCmdRandomIn:
        if (m_otp_mode) {
            ErrorByte(kErrOtpRefused, c);
            return;
        }
        // Outside a program, 85h opens a copy-back program and needs a page loaded with 35h before
        // it. An 85h during data input never gets here.
        if (!m_copy_ready) {
            Error(kErrNoCopySource);
            return;
        }
        // Copy-back program: the register keeps the page read with 35h.
        m_read_valid = false;
        m_copy_back = true;
        m_out = Output::None;
        m_state = State::ProgAddr;
        return;
    case kCmdErase1:
        if (m_otp_mode) {
            ErrorByte(kErrOtpRefused, c);
            return;
        }
        m_out = Output::None;
        m_state = State::EraseAddr;
        return;
    case kCmdReadId:
        m_out = Output::None;
        m_state = State::IdAddr;
        return;
    default:
        ErrorByte(kErrUnknownCommand, c);
        return;
    }
}

void NandChip::Address(uint8_t a) {
    if (!Ready()) {
        Error(kErrAddressBusy);
        return;
    }
    // Every state accepts a fixed number of cycles. The last one completes the address for
    // programs and random input, while reads, random output and erases then wait for their second
    // command.
    const unsigned full = m_d.column_cycles + m_d.row_cycles;
    unsigned limit = 0;
    switch (m_state) {
    case State::ReadAddr:
    case State::ProgAddr:
        limit = full;
        break;
    case State::RandOutAddr:
    case State::RandInAddr:
        limit = m_d.column_cycles;
        break;
    case State::EraseAddr:
        limit = m_d.row_cycles;
        break;
    case State::IdAddr:
        // Read ID takes a single address cycle, so the sequence ends here whether or not the
        // address is accepted.
        m_state = State::Idle;
        if (a == 0x00) {
            m_out = Output::Id;
            m_id_index = 0;
        } else {
            ErrorByte(kErrIdAddress, a);
            m_out = Output::None;
        }
        return;
    default:
        Error(kErrAddressState);
        return;
    }
    // The second test keeps the write inside m_addr whatever cycle counts the description holds.
    if (m_addr_count >= limit || m_addr_count >= sizeof m_addr) {
        Error(kErrTooManyAddress);
        return;
    }
    m_addr[m_addr_count++] = a;
    if (m_addr_count < limit) return;

    if (m_state == State::ProgAddr) {
        // The program's target; data (or 85h, 10h, 15h) follow.
        DecodeAddress();
        m_state = State::ProgData;
    } else if (m_state == State::RandInAddr) {
        uint32_t col = 0;
        for (unsigned i = 0; i < m_d.column_cycles; ++i) col |= (uint32_t)m_addr[i] << (8 * i);
        if (col >= m_page_bytes) Error(kErrColumn);
        m_col = col;
        m_state = State::ProgData;
    }
}

// Decodes the full address of m_addr into m_col/m_row; false (and a protocol
// error) when the row lies outside the array or the OTP area.
bool NandChip::DecodeAddress() {
    // Example with two column and three row cycles: 0x00, 0x08, 0x41, 0x01, 0x00 give column 2048
    // and row 0x141 = 321, which is block 5, page 1 at 64 pages per block.
    uint32_t col = 0;
    for (unsigned i = 0; i < m_d.column_cycles; ++i) col |= (uint32_t)m_addr[i] << (8 * i);
    uint32_t row = 0;
    for (unsigned i = 0; i < m_d.row_cycles; ++i)
        row |= (uint32_t)m_addr[m_d.column_cycles + i] << (8 * i);
    // A bad column is counted but does not make the function fail; only the row decides the
    // result.
    if (col >= m_page_bytes) Error(kErrColumn);
    m_col = col;
    m_row = row;
    m_row_valid = m_otp_mode ? row < m_d.otp_pages : row < m_rows;
    if (!m_row_valid) {
        Error(m_otp_mode ? kErrOtpRow : kErrRow);
        m_out = Output::None;
        return false;
    }
    // Latched only after the row check, so a repeated load without address cycles cannot use a row
    // outside the device.
    m_latched = true;
    m_latched_row = row;
    m_latched_col = col;
    return true;
}

// ---------------------------------------------------------------- operations

void NandChip::StartBusy(uint64_t rb_ns, uint64_t array_ns) {
    // An armed hang strikes at the next operation that makes the chip busy. From then on Ready and
    // ArrayReady answer false whatever the deadlines say.
    if (m_stuck_armed) m_stuck = true;
    const uint64_t now = m_clk.NowNs();
    m_busy_until = now + rb_ns;
    m_array_busy_until = now + array_ns;
}

void NandChip::DoReset() {
    // The page register keeps its bytes but no longer counts as a page read, so random output and
    // copy-back need a new load.
    m_state = State::Idle;
    m_out = Output::None;
    m_addr_count = 0;
    m_otp_mode = false;
    m_otp_match = 0;
    m_read_valid = false;
    m_copy_ready = false;
    m_cache_run = false;
    m_latched = false;
    m_fail = 0;
    // The new deadlines replace those of an operation under way. That operation's effect on the
    // array stays, because it was applied when the command was accepted.
    StartBusy(m_d.timing.t_reset_ns, m_d.timing.t_reset_ns);
}

const uint8_t* NandChip::PageData(uint32_t row) const {
    // A null result means erased, either because the block has no store or because the page has
    // none.
    const BlockStore* b = m_blocks[row / m_d.pages_per_block].get();
    return b ? b->page[row % m_d.pages_per_block].get() : nullptr;
}

NandChip::BlockStore& NandChip::Block(uint32_t block) {
    std::unique_ptr<BlockStore>& b = m_blocks[block];
    // Call this only when something will be recorded; read paths use PageData, which allocates
    // nothing.
    if (!b) b.reset(new BlockStore(m_d.pages_per_block));
    return *b;
}

void NandChip::DoPageLoad(bool copy_back) {
    if (m_otp_mode) {
        // The register is filled now, and ReadCycle holds the bytes back until the deadline set at
        // the end. OTP pages take no injected read faults and are not counted.
        const uint8_t* src = m_otp[m_row].get();
        if (src)
            std::memcpy(m_reg.data(), src, m_page_bytes);
        else
            std::memset(m_reg.data(), 0xFF, m_reg.size());
    } else {
        const uint8_t* src = PageData(m_row);
        if (src)
            std::memcpy(m_reg.data(), src, m_page_bytes);
        else
            std::memset(m_reg.data(), 0xFF, m_reg.size());
        // Flips touch the register, not the store, so each normal read shows the same wrong bits.
        // Copy-back loads are exempt; otherwise the flips would be programmed into the target
        // page.
        if (!copy_back && !m_flips.empty()) {
            // Positions count bits through the page: 83 is byte 10, bit 3.
            auto it = m_flips.find(m_row);
            if (it != m_flips.end())
                for (uint32_t pos : it->second) m_reg[pos >> 3] ^= (uint8_t)(1u << (pos & 7));
        }
        if (!copy_back && !m_unstable.empty()) UnstableFlips(m_row);
        ++m_counters[m_row / m_d.pages_per_block].reads;
        if (HangsAt(m_row)) m_stuck = true;
    }
    m_read_valid = true;
    // Only a load with 35h provides a source for a copy-back program; a normal read withdraws an
    // earlier one.
    m_copy_ready = copy_back;
    m_cache_run = false;
    m_out = Output::Data;
    StartBusy(m_d.timing.t_read_ns, m_d.timing.t_read_ns);
}

bool NandChip::FaultAt(const std::unordered_set<uint64_t>& set, uint32_t block, uint32_t page) const {
    if (set.empty()) return false;
    const uint64_t b = (uint64_t)block << 32;
    // A fault applies if it was set for the whole block or for exactly this page.
    return set.count(b | kWholeBlock) != 0 || set.count(b | page) != 0;
}

// Inverts the unstable page's bits of this read in the page register.
void NandChip::UnstableFlips(uint32_t row) {
    auto it = m_unstable.find(row);
    if (it == m_unstable.end()) return;
    const uint32_t bits = m_page_bytes * 8;
    std::vector<uint32_t> done;
    while (done.size() < it->second) {
        // xorshift32: the same positions on every build.
        uint32_t x = m_unstable_state;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The generator state carries over, so the next read continues the sequence instead of
        // repeating these positions.
        m_unstable_state = x;
        const uint32_t pos = x % bits;
        // Flipping the same bit twice would restore it, so a repeated position is drawn again
        // until the requested number of different bits is reached.
        if (std::find(done.begin(), done.end(), pos) != done.end()) continue;
        done.push_back(pos);
        m_reg[pos >> 3] ^= (uint8_t)(1u << (pos & 7));
    }
}

// True (once) when an operation on this row hangs the chip.
bool NandChip::HangsAt(uint32_t row) {
    if (m_stuck_rows.empty() || m_stuck_rows.count(row) == 0) return false;
    m_stuck_rows.erase(row);
    return true;
}

bool NandChip::IsProgramFail(uint32_t block, uint32_t page) const {
    if (m_prog_fail.empty()) return false;
    const uint64_t b = (uint64_t)block << 32;
    return m_prog_fail.count(b | kWholeBlock) != 0 || m_prog_fail.count(b | page) != 0;
}

// ANDs the page register into the page; true when the program passed.
bool NandChip::ProgramMain(uint32_t row, bool* failed) {
    const uint32_t block = row / m_d.pages_per_block;
    const uint32_t page = row % m_d.pages_per_block;
    BlockStore& bs = Block(block);
    uint8_t& nop = bs.nop[page];
    // Counts attempts, including those refused or failed below.
    ++m_counters[block].programs;
    // With a limit of 4, the fifth program of a page since its erase fails and leaves the page
    // unchanged.
    if (nop >= m_d.max_partial_programs) {
        // One partial program too many: refused.
        *failed = true;
        return false;
    }
    // Counted before the faults are looked at, so a failed program also uses up one of the allowed
    // programs. The test stops the 8-bit counter from wrapping to 0.
    if (nop < 0xFF) ++nop;
    // The first matching fault decides: a hang, then a worn-out block, then data that does not
    // stick, then a program failure.
    if (HangsAt(row)) {
        // The chip never finishes this program; the page stays as it was.
        m_stuck = true;
        *failed = false;
        return false;
    }
    if (!m_worn.empty() && m_worn.count(block) != 0) {
        // A worn-out block takes no program.
        *failed = true;
        return false;
    }
    if (!m_no_stick.empty()) {
        const uint64_t b = (uint64_t)block << 32;
        auto it = m_no_stick.find(b | page);
        // An entry for the single page takes precedence over one for the whole block.
        if (it == m_no_stick.end()) it = m_no_stick.find(b | kWholeBlock);
        if (it != m_no_stick.end()) {
            // Reports a pass; only the kept bytes took the data.
            AndInto(bs.page[page], m_reg.data(), std::min(it->second, m_page_bytes), m_page_bytes);
            *failed = false;
            return true;
        }
    }
    if (IsProgramFail(block, page)) {
        // The chip gave up half-way: only the first half got its bits cleared.
        AndInto(bs.page[page], m_reg.data(), m_page_bytes / 2, m_page_bytes);
        *failed = true;
        return false;
    }
    AndInto(bs.page[page], m_reg.data(), m_page_bytes, m_page_bytes);
    *failed = false;
    return true;
}

void NandChip::DoProgram(bool cache) {
    // The sequence is closed first, so every early return below leaves the chip idle with no page
    // to read or copy.
    m_state = State::Idle;
    m_out = Output::None;
    m_read_valid = false;
    m_copy_ready = false;
    if (!m_row_valid) return;  // counted when the address came
    if (cache && m_otp_mode) {
        ErrorByte(kErrOtpRefused, kCmdCacheProgram2);
        return;
    }
    if (cache && m_copy_back) {
        Error(kErrCacheCopyBack);
        return;
    }
    // The chip does not become busy either, and the fail bits of the previous operation stay in
    // the status.
    if (m_wp) return;  // not carried out

    bool failed = false;
    if (m_otp_mode) {
        // An OTP page takes one program only; a second one reports failure and leaves the data
        // alone.
        if (m_otp_programmed[m_row]) {
            failed = true;
        } else {
            m_otp_programmed[m_row] = true;
            AndInto(m_otp[m_row], m_reg.data(), m_page_bytes, m_page_bytes);
        }
    } else {
        ProgramMain(m_row, &failed);
    }

    const uint64_t now = m_clk.NowNs();
    const ChipTiming& t = m_d.timing;
    // A plain 10h that ends a cache run also belongs here, because its page still has to wait for
    // the one before it.
    if (cache || m_cache_run) {
        // Bit 1 reports the page before this one of the cache run.
        m_fail = (uint8_t)(((m_fail & kStatusFail) ? kStatusCacheFail : 0) | (failed ? kStatusFail : 0));
        // This page starts when the previous one has finished.
        const uint64_t start = std::max(now, m_array_busy_until);
        if (m_stuck_armed) m_stuck = true;
        // Say a page takes 200000 ns, the cache step 3000 ns, and cache programs come at 0 and
        // 50000. The second starts at 200000, the chip accepts commands again at 203000 and the
        // array is done at 400000. If the second ends the run, both deadlines are 400000.
        m_array_busy_until = start + t.t_prog_ns;
        m_busy_until = cache ? start + t.t_cache_prog_ns : m_array_busy_until;
        m_cache_run = cache;
    } else {
        // Outside a cache run there is no earlier page to report, so the cache fail bit is cleared
        // as well.
        m_fail = failed ? kStatusFail : 0;
        StartBusy(t.t_prog_ns, t.t_prog_ns);
    }
}

void NandChip::DoErase() {
    m_out = Output::None;
    m_read_valid = false;
    m_copy_ready = false;
    m_cache_run = false;
    uint32_t row = 0;
    for (unsigned i = 0; i < m_d.row_cycles; ++i) row |= (uint32_t)m_addr[i] << (8 * i);
    // Erase decodes its own row because no column cycles come first, and it checks against the
    // main array only.
    if (row >= m_rows) {
        Error(kErrRow);
        return;
    }
    if (m_wp) return;  // not carried out
    // The page part of the row is ignored: rows 320 to 383 all erase block 5 at 64 pages per
    // block.
    const uint32_t block = row / m_d.pages_per_block;
    // Counted before the faults, so failed erases are included.
    ++m_counters[block].erases;
    if (!m_endurance.empty()) {
        auto it = m_endurance.find(block);
        if (it != m_endurance.end()) {
            // The stored number is how many erases still succeed. With 2, the first two work, the
            // third fails, and the block stays worn out from then on.
            if (it->second == 0) {
                m_worn.insert(block);
                m_endurance.erase(it);
            } else {
                --it->second;
            }
        }
    }
    if (!m_worn.empty() && m_worn.count(block) != 0) {
        // A worn-out block: the erase fails and changes nothing.
        m_fail = kStatusFail;
        StartBusy(m_d.timing.t_erase_ns, m_d.timing.t_erase_ns);
        return;
    }
    const bool failed = m_erase_fail.count(block) != 0;
    bool leaves = false;
    // The search stops at the first affected page, and the full scan per page is done below only
    // when needed.
    for (uint32_t p = 0; p < m_d.pages_per_block && !leaves && !m_erase_leaves.empty(); ++p)
        leaves = FaultAt(m_erase_leaves, block, p);
    // A block without a store is already erased, so only the status and the busy time remain to be
    // set. If both faults are set, the failed erase wins over the one that leaves bits.
    if (std::unique_ptr<BlockStore>& bs = m_blocks[block]) {
        if (leaves && !failed) {
            // Reports a pass; the affected pages keep their programmed bits.
            for (uint32_t p = 0; p < m_d.pages_per_block; ++p) {
                if (!FaultAt(m_erase_leaves, block, p)) bs->page[p].reset();
                // The erase reported a pass, so even pages that kept their bits may be programmed
                // the full number of times again.
                bs->nop[p] = 0;
            }
        } else if (failed) {
            // Only the even pages came back to 0xFF.
            for (uint32_t p = 0; p < m_d.pages_per_block; p += 2) {
                bs->page[p].reset();
                bs->nop[p] = 0;
            }
        } else {
            // Dropping the store erases all pages, clears their program counts and gives the
            // memory back.
            bs.reset();
        }
    }
    m_fail = failed ? kStatusFail : 0;
    StartBusy(m_d.timing.t_erase_ns, m_d.timing.t_erase_ns);
}

// ---------------------------------------------------------------- store access

bool NandChip::ReadPageRaw(uint32_t block, uint32_t page, uint8_t* out) const {
    // Raw access bypasses the bus: it takes no simulated time, meets no injected fault and is not
    // counted. The buffer is filled even when the page does not exist.
    if (block >= m_d.blocks || page >= m_d.pages_per_block) {
        std::memset(out, 0xFF, m_page_bytes);
        return false;
    }
    const uint8_t* src = PageData(block * m_d.pages_per_block + page);
    if (src)
        std::memcpy(out, src, m_page_bytes);
    else
        std::memset(out, 0xFF, m_page_bytes);
    return true;
}

bool NandChip::LoadPageRaw(uint32_t block, uint32_t page, const uint8_t* data) {
    if (block >= m_d.blocks || page >= m_d.pages_per_block) return false;
    // A blank page is released rather than stored, keeping null as the form of an erased page.
    if (AllFF(data, m_page_bytes)) {
        if (m_blocks[block]) m_blocks[block]->page[page].reset();
        return true;
    }
    std::unique_ptr<uint8_t[]>& slot = Block(block).page[page];
    if (!slot) slot.reset(new uint8_t[m_page_bytes]);
    // Replaces the page instead of ANDing, so bits can go back to 1 without an erase. The partial
    // program count is not touched.
    std::memcpy(slot.get(), data, m_page_bytes);
    return true;
}

bool NandChip::PageErased(uint32_t block, uint32_t page) const {
    // Pages outside the device count as erased.
    if (block >= m_d.blocks || page >= m_d.pages_per_block) return true;
    const uint8_t* p = PageData(block * m_d.pages_per_block + page);
    return !p || AllFF(p, m_page_bytes);
}

bool NandChip::BlockErased(uint32_t block) const {
    // A block that was never written is answered without visiting its pages, which keeps a scan of
    // the whole device cheap.
    if (block >= m_d.blocks || !m_blocks[block]) return true;
    for (uint32_t p = 0; p < m_d.pages_per_block; ++p)
        if (!PageErased(block, p)) return false;
    return true;
}

std::vector<uint32_t> NandChip::NonBlankBlocks() const {
    std::vector<uint32_t> out;
    for (uint32_t b = 0; b < m_d.blocks; ++b)
        if (!BlockErased(b)) out.push_back(b);
    return out;
}

void NandChip::MarkFactoryBad(uint32_t block) {
    if (block >= m_d.blocks || m_d.bad_mark_column >= m_page_bytes) return;
    const unsigned n = std::min<unsigned>(m_d.bad_mark_page_count, sizeof m_d.bad_mark_pages);
    for (unsigned i = 0; i < n; ++i) {
        const uint32_t p = m_d.bad_mark_pages[i];
        if (p >= m_d.pages_per_block) continue;
        std::unique_ptr<uint8_t[]>& slot = Block(block).page[p];
        if (!slot) slot = BlankPage(m_page_bytes);
        // Only the mark byte is overwritten and the rest of the page stays. The mark is ordinary
        // page data, so a successful erase of the block removes it.
        slot[m_d.bad_mark_column] = 0x00;
    }
}

unsigned NandChip::PartialPrograms(uint32_t block, uint32_t page) const {
    if (block >= m_d.blocks || page >= m_d.pages_per_block || !m_blocks[block]) return 0;
    return m_blocks[block]->nop[page];
}

bool NandChip::ReadOtpPageRaw(uint32_t index, uint8_t* out) const {
    if (index >= m_d.otp_pages || !m_otp[index]) {
        std::memset(out, 0xFF, m_page_bytes);
        // A page in range that was never programmed is a valid answer of all 0xFF; only an index
        // out of range gives false.
        return index < m_d.otp_pages;
    }
    std::memcpy(out, m_otp[index].get(), m_page_bytes);
    return true;
}

bool NandChip::LoadOtpPageRaw(uint32_t index, const uint8_t* data) {
    if (index >= m_d.otp_pages) return false;
    if (AllFF(data, m_page_bytes)) {
        m_otp[index].reset();
        // Loading a blank page also makes it programmable once more.
        m_otp_programmed[index] = false;
        return true;
    }
    if (!m_otp[index]) m_otp[index].reset(new uint8_t[m_page_bytes]);
    std::memcpy(m_otp[index].get(), data, m_page_bytes);
    // The loaded data uses up the page's single program, so a later program over the bus fails.
    m_otp_programmed[index] = true;
    return true;
}

bool NandChip::OtpPageProgrammed(uint32_t index) const {
    return index < m_d.otp_pages && m_otp_programmed[index];
}

// ---------------------------------------------------------------- faults

void NandChip::InjectProgramFail(uint32_t block, int page) {
    if (block >= m_d.blocks) return;
    // The sign is tested before the cast, because a negative page means the whole block and would
    // become a huge number.
    if (page >= 0 && (uint32_t)page >= m_d.pages_per_block) return;
    m_prog_fail.insert(((uint64_t)block << 32) | (page < 0 ? kWholeBlock : (uint32_t)page));
}

void NandChip::InjectEraseFail(uint32_t block) {
    if (block < m_d.blocks) m_erase_fail.insert(block);
}

void NandChip::InjectBitFlip(uint32_t block, uint32_t page, uint32_t byte, uint8_t bit) {
    if (block >= m_d.blocks || page >= m_d.pages_per_block || byte >= m_page_bytes || bit >= 8) return;
    std::vector<uint32_t>& v = m_flips[block * m_d.pages_per_block + page];
    const uint32_t pos = byte * 8 + bit;
    // A position is stored once, since a duplicate would flip the bit back during the load.
    if (std::find(v.begin(), v.end(), pos) == v.end()) v.push_back(pos);
}

void NandChip::InjectProgramNoStick(uint32_t block, int page, uint32_t kept_bytes) {
    if (block >= m_d.blocks) return;
    if (page >= 0 && (uint32_t)page >= m_d.pages_per_block) return;
    // With 0 kept bytes the program reports a pass and stores nothing. A repeated call for the
    // same key replaces the earlier number.
    m_no_stick[((uint64_t)block << 32) | (page < 0 ? kWholeBlock : (uint32_t)page)] =
        std::min(kept_bytes, m_page_bytes);
}

void NandChip::InjectEraseLeavesBits(uint32_t block, int page) {
    if (block >= m_d.blocks) return;
    if (page >= 0 && (uint32_t)page >= m_d.pages_per_block) return;
    m_erase_leaves.insert(((uint64_t)block << 32) | (page < 0 ? kWholeBlock : (uint32_t)page));
}

void NandChip::InjectWearOut(uint32_t block, uint32_t erases) {
    // A new call sets the remaining count again, but a block that is already worn out stays so.
    if (block < m_d.blocks) m_endurance[block] = erases;
}

void NandChip::InjectUnstableRead(uint32_t block, uint32_t page, unsigned bits) {
    // A count of 0 is ignored, so it does not remove an earlier entry.
    if (block >= m_d.blocks || page >= m_d.pages_per_block || bits == 0 || bits > 64) return;
    m_unstable[block * m_d.pages_per_block + page] = bits;
}

void NandChip::InjectStuckBusyAt(uint32_t block, uint32_t page) {
    // Used up by the first page load or program that reaches the row. Erases do not look at this
    // set.
    if (block < m_d.blocks && page < m_d.pages_per_block) m_stuck_rows.insert(block * m_d.pages_per_block + page);
}

void NandChip::InjectWrongId(unsigned index, uint8_t value) {
    // Bytes beyond the ID length can be set but are never put out.
    if (index < sizeof m_id) m_id[index] = value;
}

void NandChip::InjectStuckBusy(bool from_power_on) {
    // Either the chip hangs immediately, or it hangs with the next operation that starts a busy
    // time; a reset counts as one.
    if (from_power_on)
        m_stuck = true;
    else
        m_stuck_armed = true;
}

NandChip::BlockCounters NandChip::Counters(uint32_t block) const {
    // An unknown block reads as never used.
    if (block >= m_d.blocks) return BlockCounters{0, 0, 0};
    return m_counters[block];
}

}  // namespace sim
