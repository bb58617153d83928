// The NAND algorithm on a simulated programmer, for the engine's tests.
//
//   StdNandTest: loads the module, hands over the host, and runs host calls
//   (Init, PowerUp, ...) through the programmer's call boundary; after each
//   test the algorithm is destroyed and nothing may be left behind.
//
//   RecordingScheme (unique ID kRecordingSchemeID): a registered bad-block
//   scheme that logs every call the engine makes and answers as the test's
//   SchemeConfig says; it keeps BadBlockMgr's own lists and report.
//
//   StdNandTestAccess: the tests' view of the algorithm's state.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "engine/stdnand.h"
#include "engine/stdnand_text.h"
#include "sim/programmer.h"

namespace sntest {

constexpr u32 kRecordingSchemeID = 0x7E5;
constexpr char kRecordingSchemeName[] = "Engine test recorder";

struct SchemeConfig {
    int style = BBMARK_DEFAULT;
    bool special_mark = false;
    std::vector<u16> descriptor;  // GetSpecialBBmark
    u32 marker_offset = 0;        // GetBadBlockMarkOffset
    u32 preprog_blocks = 0;       // GetNumBlocksPreProg
    bool read_notify_stop = false;
    int blocks_to_mark_result = 2;
    std::array<std::vector<u32>, 4> blocks_to_mark;  // per DUT, when the result is not 2
    bool disturb_blank_check = false;
    std::function<int(int block)> ecc_state;  // QueryExpOnChipECCState
    // BlockNumTranslate; default: every socket gets the logical block.
    std::function<void(u32 logical, u32* phys)> translate;
    u32 num_blocks_prog = 0;  // 0: the image blocks
    int report_bad_block_result = 0;
    // Table and page-check styles.
    int table_pages = 0;
    std::function<int(int i, int& block, int& page)> table_query;
    std::function<int(int i, u16** data)> table_analyze;
    std::function<bool(u8* table)> get_bad_block_info;
    std::function<int(int block)> mark_pages;
    std::function<int(int i, int block, int& page, u16* data, u16* mask)> mark_query;
    std::function<int(int i, int block, u16* result)> mark_analyze;
};

struct SchemeLog {
    std::vector<std::string> calls;
    BadBlockMgr::BB_SCHEME_PARAMS params{};
    int constructed = 0;
    int destroyed = 0;
    // Whether a call named `name` (prefix match) was logged.
    bool Has(const std::string& name) const;
    size_t Count(const std::string& name) const;
    // The logged calls that start with one of the prefixes, in order.
    std::vector<std::string> Only(const std::vector<std::string>& prefixes) const;
};

SchemeConfig& Config();
SchemeLog& Log();
// Clears the log and the configuration.
void ResetScheme();

// A host of the test's own: BufAlloc may refuse the n-th request of a
// size, SocketFailReport answers by a rule, and a reported socket may be
// switched off as host firmware does. Wire() gives it the programmer's
// registers, sockets and chip power.
class TestHost : public sim::Host {
public:
    explicit TestHost(const sim::HostConfig& cfg) : sim::Host(cfg) {}
    void* BufAlloc(u32 bytes) override {
        if (bytes == refuse_size && ++m_seen == refuse_nth) return nullptr;
        return sim::Host::BufAlloc(bytes);
    }
    bool SocketFailReport(u32 op, u8 mask, u32 address, u16 data) override {
        bool go_on = sim::Host::SocketFailReport(op, mask, address, data);
        if (answer) go_on = answer(sim::FailReport{op, mask, address, data});
        if (sockets_off_on_fail)
            for (u32 d = 0; d < 4; ++d)
                if (mask & (1u << d)) SetSocketEnabled(4 - d, false);
        return go_on;
    }
    void Wire(sim::Programmer& prog) {
        sim::Host& h = prog.host();
        on_pin_level = h.on_pin_level;
        on_socket_state = h.on_socket_state;
        on_mass_storage = h.on_mass_storage;
        on_fpga_reg_addr = h.on_fpga_reg_addr;
        on_port_addr = h.on_port_addr;
        on_supply = [this, &prog](int, u16) {
            for (unsigned d = 0; d < 4; ++d)
                if (prog.chip(d)) prog.chip(d)->SetPower(SupplyLevel(1) != 0);
        };
    }
    u32 refuse_size = 0;
    int refuse_nth = 1;
    std::function<bool(const sim::FailReport&)> answer;
    bool sockets_off_on_fail = false;

private:
    int m_seen = 0;
};

}  // namespace sntest

// The tests' view of the algorithm's state.
struct StdNandTestAccess {
    static u32& BlkBadMax(StdNand& n) { return n.m_BlkBadMax; }
    static u32& BadBlkmarkOffset(StdNand& n) { return n.m_BadBlkmarkOffset; }
    static u16& BBMarkCompMask(StdNand& n) { return n.m_BBMarkCompMask; }
    static u8& VerifyStep(StdNand& n) { return n.m_VerifyStep; }
    static u8& VerifyAfterProg(StdNand& n) { return n.m_bVerifyAfterProg; }
    static u32* ErrBitsInPage(StdNand& n) { return n.m_ErrBitsAllowedInPage; }
    static u32& ExtraIDCount(StdNand& n) { return n.m_ExtraIDCount; }
    static u16* ExtraIDs(StdNand& n) { return n.m_ExtraIDs; }
    static u32& AleStyle(StdNand& n) { return n.m_AleStyle; }
    static u32& DisabledDutMask(StdNand& n) { return n.m_DisabledDutMask; }
    static u32* Pins(StdNand& n) { return &n.m_pinCE; }  // CE, WE, RE, ALE, CLE, SE
    static u32& PinCE(StdNand& n) { return n.m_pinCE; }
    static u32& PinWE(StdNand& n) { return n.m_pinWE; }
    static u32& PinRE(StdNand& n) { return n.m_pinRE; }
    static u32& PinALE(StdNand& n) { return n.m_pinALE; }
    static u32& PinCLE(StdNand& n) { return n.m_pinCLE; }
    static u32& PinSE(StdNand& n) { return n.m_pinSE; }
    static u16& ReadyBit(StdNand& n) { return n.m_ReadyBit; }
    static u32& MarkStyle(StdNand& n) { return n.m_MarkStyle; }
    static u32& BBHandlingType(StdNand& n) { return n.m_BBHandlingType; }
    static u8& CheckBBMarkInData(StdNand& n) { return n.m_bCheckBBMarkInData; }
    static u8& Fill00(StdNand& n) { return n.m_bFill00InitialBB; }
    static u8& SafetyIDCheckOff(StdNand& n) { return n.m_bSafetyIDCheckOff; }
    static u8& HardwareECC(StdNand& n) { return n.m_bHardwareECC; }
    static u8& ForceOTPBlankCheck(StdNand& n) { return n.m_bForceOTPBlankCheck; }
    static u8& SkipFreePages(StdNand& n) { return n.m_bSkipFreePages; }
    static u8& SkipLastFreeSpace(StdNand& n) { return n.m_bSkipLastFreeSpace; }
    static u8& ImageMarkCheckDone(StdNand& n) { return n.m_bImageMarkCheckDone; }
    static u8& ReadSincePowerUp(StdNand& n) { return n.m_bReadSincePowerUp; }
    static u8& FirstOpFlags(StdNand& n) { return n.m_FirstOpFlags; }
    static u8& ChipECCState(StdNand& n) { return n.m_ChipECCState; }
    static u32* DutErrBitsLeft(StdNand& n) { return n.m_DutErrBitsLeft; }
    static u64& QSStreamPos(StdNand& n) { return n.m_QSStreamPos; }
    static u32& UsDelayBusyPoll(StdNand& n) { return n.m_uSdelayBusyPoll; }
    static i32& BlocksToMarkResult(StdNand& n) { return n.m_BlocksToMarkResult; }
    static u8* Primary(StdNand& n) { return n.m_PrimaryBadBlockInfo_p; }
    static u8* Secondary(StdNand& n) { return n.m_SecondaryBadBlockInfo_p; }
    static u8* PageBuf(StdNand& n) { return n.m_PageBuf_p; }
    static u8* Snapshot(StdNand& n) { return n.m_PowerUpSnapshot_p; }
    static u8* PreProg(StdNand& n) { return n.m_PreProgBlocks_p; }
    static u8* PageFreeStatus(StdNand& n) { return n.m_pPageFreeStatus; }
    static u16* LastFreeSpace(StdNand& n) { return n.m_pBlockLastFreeSpaceBgnPage; }
    static u64* DieValues(StdNand& n) { return n.m_DieValues; }
    static NandDieInfo* DieInfo(StdNand& n) { return n.m_DieInfo_p; }
    static u32& BBDetection(StdNand& n) { return n.m_BBDetection; }
};

// The module loaded on a simulated programmer with the recording scheme
// chosen; the test adjusts `cfg` before Start().
class StdNandTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the programmer, loads the module and hands over the host.
    void Start();
    void Set(const std::string& name, u32 v) { prog->host().SetSetting(name, v); }

    sim::CallResult Init() {
        return prog->Call("Initialize", [&] { return alg->Initialize(); });
    }
    sim::CallResult PowerUp() {
        return prog->Call("PowerUp", [&] { return alg->PowerUp(); });
    }
    sim::CallResult PowerDown() {
        return prog->Call("PowerDown", [&] { return alg->PowerDown(); });
    }
    template <class F>
    sim::CallResult Run(const std::string& name, F&& f) {
        return prog->Call(name, std::forward<F>(f));
    }

    sim::Host& host() { return test_host ? *test_host : prog->host(); }
    sim::Fpga& fpga() { return prog->fpga(); }
    sim::NandChip& chip(unsigned dut) { return *prog->chip(dut); }
    std::string Debug() const { return sim::Os::Get().DebugText(); }
    const std::vector<std::string>& Events() { return host().EventLog(); }
    // Events from index `from` on.
    std::vector<std::string> EventsFrom(size_t from);
    // Whether the texts appear in the debug channel in this order.
    bool DebugInOrder(const std::vector<std::string>& texts) const;
    // Total protocol errors of the chips present.
    unsigned ProtocolErrors();
    std::string LastProtocolErrors();
    // What the destroyed algorithm left behind; empty: nothing.
    std::string Leaks();

    // Hands the algorithm a host of the test's own (after Start(), before
    // Init(): the host's memory must be given back to the host it came from).
    sntest::TestHost& UseTestHost();

    sim::ProgrammerConfig cfg;
    std::unique_ptr<sim::Programmer> prog;
    std::unique_ptr<sntest::TestHost> test_host;
    TWAlgorithm* alg = nullptr;
    StdNand* nand = nullptr;
    bool check_leaks = true;
};

// Formats like printf into a std::string.
std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
