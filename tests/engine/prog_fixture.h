// Whole data operations (program, verify, read, erase, blank check) of the
// NAND algorithm on a simulated programmer, for the tests of the program,
// verify and erase units.
//
//   DataOpScheme (unique ID kDataOpSchemeID): a registered bad-block scheme
//   on the skip rule (each socket's bad blocks are stepped over) whose
//   translation, page data, counts, allowances and pre-programmed blocks a
//   test can replace through DataOpConfig().
//
//   DataOpTest: a programmer with the scheme chosen and a small image; the
//   test adjusts `cfg`, marks factory-bad blocks and sets settings, then
//   Start() loads, initialises and powers up.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "engine/stdnand.h"
#include "sim/programmer.h"

namespace dataop {

constexpr u32 kDataOpSchemeID = 0x7E6;
constexpr u32 kPageBytes = 2112;
constexpr u32 kPages = 64;
constexpr u32 kBlockBytes = kPageBytes * kPages;
constexpr u32 kReadGuard = 256;

struct SchemeConfig {
    // Logical -> physical block per DUT; default: the skip rule.
    std::function<void(u32 logical, u32* phys)> translate;
    u32 num_blocks = 0;  // NumBlocksProgGet/NumBlocksReadGet; 0: the device's image blocks (8192)
    // Page data; return false to use the base rule (the image, one buffer).
    std::function<bool(u32 block, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8** data)> page;
    int page_allowance = -1;  // ErrorBitsAllowedPerSector
    int block_budget = -1;    // TotallyErrorBitsAllowedInBlock
    // Pre-programmed blocks: logical block and physical block per DUT.
    std::vector<std::pair<i32, std::array<u32, 4>>> preprog;
    bool disturb_blank_check = false;
    bool scheme_erase = false;  // NeedBBMStyleErase
    u32 read_words = 0;         // NumWordsReadPerPageGet; 0: the base rule
    // Blocks the scheme was asked for page 0 of with a window of its own
    // (the blank check's disturb window): block, first byte, last byte.
    struct WindowSeen {
        u32 block;
        u8* beg;
        u8* end;
        u8 first_byte;
    };
    std::vector<WindowSeen> windows;
};

SchemeConfig& DataOpConfig();

class DataOpTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the programmer (with `image_blocks` of image), loads, initialises
    // and powers up; every step must pass.
    void Start(u32 image_blocks = 4);
    void Build(u32 image_blocks = 4);  // up to the hand-over only
    void Ready();                      // then initialise and power up
    void Set(const std::string& name, u32 v) { cfg.host.settings[name] = sim::Setting::Num(v); }

    sim::CallResult Init() {
        return prog->Call("Initialize", [&] { return alg->Initialize(); });
    }
    sim::CallResult PowerUp() {
        return prog->Call("PowerUp", [&] { return alg->PowerUp(); });
    }
    sim::CallResult Program(u32 first, u32 num, u32 op = 3);
    sim::CallResult Verify(u32 first, u32 num, u32 op = 13);
    sim::CallResult Erase() {
        return prog->Call("Erase", [&] { return nand->Erase(); });
    }
    sim::CallResult BlankCheck() {
        return prog->Call("BlankCheck", [&] { return nand->BlankCheck(); });
    }
    // Reads blocks [first, first + num) of the read socket into `out`, a
    // window followed by kReadGuard guard bytes of 0x5A.
    sim::CallResult Read(u32 first, u32 num, std::vector<u8>& out);

    // The host's window over image blocks [first, first + num).
    ImagePageInfo Window(u32 first, u32 num);
    // Only the listed blocks selected (kind 1 data, 0 erase).
    void SelectOnly(u32 kind, const std::vector<u32>& blocks);

    // Image page bytes.
    u8* ImagePage(u32 block, u32 page) { return host().Image().data() + (size_t)block * kBlockBytes + (size_t)page * kPageBytes; }
    std::vector<u8> ChipPage(unsigned dut, u32 block, u32 page);
    std::vector<u8> Image(u32 block, u32 page) {
        return std::vector<u8>(ImagePage(block, page), ImagePage(block, page) + kPageBytes);
    }
    static std::vector<u8> Erased() { return std::vector<u8>(kPageBytes, 0xFF); }

    sim::Host& host() { return prog->host(); }
    sim::Fpga& fpga() { return prog->fpga(); }
    sim::NandChip& chip(unsigned dut) { return *prog->chip(dut); }
    std::string Debug() const;
    bool EventHas(const std::string& text) const;
    unsigned ProtocolErrors();
    std::string Leaks();

    // Fail reports as "op/mask/0xaddress" strings.
    std::vector<std::string> Reports() const;
    static std::string Report(u32 op, u32 mask, u32 address);

    sim::ProgrammerConfig cfg;
    std::unique_ptr<sim::Programmer> prog;
    TWAlgorithm* alg = nullptr;
    StdNand* nand = nullptr;
    u32 image_blocks = 0;
    bool check_leaks = true;
};

// Formats like printf into a std::string.
std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Fills an image of `blocks` blocks with a pattern that differs per block,
// page and byte.
void FillPattern(std::vector<u8>& image, u32 blocks, u8 seed = 0);

}  // namespace dataop
