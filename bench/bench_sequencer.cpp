// Host time per 2,112-byte page programmed into four chip models through the
// FPGA sequencer (address slot, page RAM, start, result, halves alternating)
// against the standard path (the processor drives every cycle through the
// gang port and polls the status), in the same run. Device time per page is
// printed beside it.
#include <cstdio>
#include <vector>

#include "LM_Phapi.h"
#include "bench_common.h"
#include "engine/NANDAPI.h"
#include "regaccess.h"
#include "sim/programmer.h"

namespace {

constexpr unsigned kPage = 2112;
constexpr unsigned kPages = 1024;  // 16 blocks per path

using bench::Clock;
using bench::Seconds;

// Fills the five address words for one page. The first two stay zero (column 0) and the other
// three take the row, low byte first. Each byte is repeated in all four byte lanes of its word, so
// every socket gets the same address: row 0x123 gives 0, 0, 0x23232323, 0x01010101, 0.
void SlotWords(unsigned row, u32 addr[5]) {
    for (unsigned k = 0; k < 5; ++k) {
        const u32 b = k < 2 ? 0 : (row >> (8 * (k - 2))) & 0xFF;
        addr[k] = b | b << 8 | b << 16 | b << 24;
    }
}

}  // namespace

int main() {
    std::vector<unsigned char> page(kPage);
    // The multiplier is odd, so the pattern runs through all 256 byte values before it repeats (i
    // = 51 wraps to 0), and a shifted or lost byte shows up in the readback.
    for (unsigned i = 0; i < kPage; ++i) page[i] = (unsigned char)(i * 5 + 1);

    sim::Programmer prog;
    LM_Phapi::LoadStateReset();
    double seq_s = 0, std_s = 0;
    uint64_t seq_dev = 0, std_dev = 0;
    unsigned fails = 0;
    auto r = prog.Call("bench", [&] {
        LM_Phapi::LMRegisterAPI(&prog.host());
        NANDHardwareAPI* api = NANDHardwareAPI::CreateObj();
        api->Initialize(&prog.host(), false);
        api->InitPins(8, 0x0A, 9, 0xBC, 0xBD);
        prog.host().Supply1Set(330, 1);
        api->PinSet(8, 0);
        NAND_API_PARMS p{kPage, 5, 8, 0, 1, 0};
        api->SM_InitNandParameters(&p);
        api->SM_Clear();
        auto cmd = [&](u8 c) {
            api->SetCLE(true);
            api->DataWriteBuff8(&c, 1);
            api->SetCLE(false);
        };

        // Sequencer path: page p + 1 is set up while page p runs.
        auto t0 = Clock::now();
        uint64_t d0 = sim::DeviceClock().NowNs();
        // Setting and resetting the mask both fall inside the timed span, so their cost counts
        // towards the sequencer path.
        api->SM_SetSwitchMask(2, 1);
        bool half = false;
        for (unsigned row = 0; row < kPages; ++row) {
            u32 addr[5];
            SlotWords(row, addr);
            api->SM_SetNandAddr(addr, half);
            api->CopyData2BRAM(page.data(), half, kPage);
            // The result taken here belongs to the page started in the previous round, so row 0
            // has none to collect. Address and data go into the other half first, which leaves
            // only the start to do once the running page is finished.
            if (row > 0 && api->SM_ProgData_GetResult() != 0) ++fails;
            api->SM_DataWriteBuff8(kPage, half);
            half = !half;
        }
        // The loop collects 1,023 results for 1,024 starts; this takes the last one, before the
        // clocks are read.
        if (api->SM_ProgData_GetResult() != 0) ++fails;
        api->SM_ResetSwitchMask();
        seq_s = Seconds(t0, Clock::now());
        seq_dev = sim::DeviceClock().NowNs() - d0;

        // Standard path.
        RegWrite16(sim::Fpga::PortAddr(3), (u16)~0x40);
        t0 = Clock::now();
        d0 = sim::DeviceClock().NowNs();
        // Rows 1024 to 2047 (blocks 16 to 31) were not touched by the sequencer path, so the
        // readback can check each path on its own pages.
        for (unsigned row = kPages; row < 2 * kPages; ++row) {
            cmd(0x80);
            for (unsigned b : {0u, 0u, row & 0xFF, (row >> 8) & 0xFF, (row >> 16) & 0xFF}) {
                const u16 a[4] = {(u16)b, (u16)b, (u16)b, (u16)b};
                api->AddrWriteSet(a);
            }
            api->DataWriteBuff8(page.data(), kPage);
            cmd(0x10);
            cmd(0x70);
            const u8 ready = 0x40;
            // The 0x70 command makes the chips output their status, and the loop polls until the
            // compare against the ready bit returns 0. This wait is part of both the host and the
            // device time.
            while (api->DataCompareBuff8(&ready, 1) != 0) {
            }
        }
        std_s = Seconds(t0, Clock::now());
        std_dev = sim::DeviceClock().NowNs() - d0;
        api->DeleteObj();
        return 0;
    });
    if (bench::Raised(r)) return 1;
    std::vector<unsigned char> got(kPage);
    for (unsigned d = 0; d < 4; ++d)
        for (unsigned row : {kPages - 1, 2 * kPages - 1}) {
            prog.chip(d)->ReadPageRaw(row / 64, row % 64, got.data());
            if (got != page) {
                std::printf("chip %u does not hold page %u\n", d, row);
                return 1;
            }
        }
    const double seq_us = seq_s * 1e6 / kPages, std_us = std_s * 1e6 / kPages;
    std::printf("pages: %u per path, %u bytes, 4 sockets, %u sequencer failures\n", kPages, kPage, fails);
    std::printf("sequencer path: %.2f us host, %.1f us device per page\n", seq_us, seq_dev / 1e3 / kPages);
    std::printf("standard path:  %.2f us host, %.1f us device per page\n", std_us, std_dev / 1e3 / kPages);
    std::printf("ratio (standard / sequencer host time): %.2f\n", seq_us > 0 ? std_us / seq_us : 0.0);
    return 0;
}
