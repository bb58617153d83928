// Fixture of the FPGA NAND interface tests: a simulated programmer, the
// interface object in the aligned buffer, and NAND cycles driven through it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LM_Phapi.h"
#include "engine/NANDAPI.h"
#include "regaccess.h"
#include "sim/programmer.h"

namespace nandapi_test {

using sim::Fpga;

constexpr u32 kPage = 2112;
constexpr u32 kPpb = 64;
const char kFile[] = "..\\NANDAPI";

inline std::vector<u8> Pattern(u32 seed, u32 n = kPage) {
    std::vector<u8> v(n);
    u32 x = seed * 2654435761u + 99u;
    for (u32 i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = (u8)(x >> 16);
    }
    return v;
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class NandApi : public ::testing::Test {
protected:
    // Builds the programmer, registers the host and creates the object.
    void Make(u16 version = 0xF116, u8 revision = 5, std::array<bool, 4> enabled = {true, true, true, true},
              std::array<bool, 4> present = {true, true, true, true}) {
        sim::ProgrammerConfig cfg;
        cfg.fpga_version = version;
        cfg.fpga_revision = revision;
        cfg.enabled = enabled;
        cfg.present = present;
        MakeWith(cfg);
    }
    void MakeWith(const sim::ProgrammerConfig& cfg) {
        prog = std::make_unique<sim::Programmer>(cfg);
        LM_Phapi::LoadStateReset();
        auto r = prog->Call("create", [&] {
            LM_Phapi::LMRegisterAPI(&prog->host());
            api = NANDHardwareAPI::CreateObj();
            return 0;
        });
        ASSERT_TRUE(r.ok());
        ASSERT_NE(api, nullptr);
    }
    sim::CallResult Init(bool legacy = false) {
        return prog->Call("init", [&] { return api->Initialize(&prog->host(), legacy); });
    }
    template <class F>
    sim::CallResult Run(F&& f) {
        return prog->Call("run", [&] {
            f();
            return 0;
        });
    }
    // Initialised object with the device's pins, chips powered, CE low.
    void Start(u16 version = 0xF116, u8 revision = 5, std::array<bool, 4> enabled = {true, true, true, true},
               std::array<bool, 4> present = {true, true, true, true}) {
        Make(version, revision, enabled, present);
        auto r = Init();
        ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
        r = Run([&] {
            api->InitPins(8, 0x0A, 9, 0xBC, 0xBD);
            prog->host().Supply1Set(330, 1);
            api->PinSet(8, 0);
        });
        ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
        RegWrite16(Fpga::PortAddr(3), 0xFF00);  // bus compare mask of an 8-bit bus
    }
    void TearDown() override {
        if (api && prog) prog->Call("delete", [&] {
                api->DeleteObj();
                return 0;
            });
        api = nullptr;
        LM_Phapi::LoadStateReset();
    }

    static void ExpectError(const sim::CallResult& r, u32 code, const char* msg) {
        ASSERT_TRUE(r.raised) << (r.faulted ? r.fault : std::string("no error"));
        EXPECT_EQ(r.error.code, code);
        EXPECT_EQ(r.error.file, kFile);
        if (msg) {
            EXPECT_TRUE(r.error.has_message);
            EXPECT_EQ(r.error.message, msg);
        } else {
            EXPECT_FALSE(r.error.has_message) << r.error.message;
        }
    }

    // ---- NAND cycles through the interface ----
    void Cmd(u8 c) {
        api->SetCLE(true);
        api->DataWriteBuff8(&c, 1);
        api->SetCLE(false);
    }
    void Addr(const u32 col[4], const u32 row[4]) {
        for (int cyc = 0; cyc < 5; ++cyc) {
            u16 a[4];
            for (int d = 0; d < 4; ++d) {
                u32 v = cyc < 2 ? col[d] >> (8 * cyc) : row[d] >> (8 * (cyc - 2));
                a[d] = (u16)(v & 0xFF);
            }
            api->AddrWriteSet(a);
        }
    }
    void AddrAll(u32 col, u32 row) {
        const u32 c[4] = {col, col, col, col}, r[4] = {row, row, row, row};
        Addr(c, r);
    }
    void WaitReady() {
        RegWrite16(Fpga::PortAddr(3), (u16)~0x40);
        Cmd(0x70);
        const u8 ready = 0x40;
        for (int i = 0; i < 5000 && api->DataCompareBuff8(&ready, 1) != 0; ++i) {
        }
        RegWrite16(Fpga::PortAddr(3), 0xFF00);
    }
    void ProgramPage(u32 row, const u8* data, u32 n) {
        Cmd(0x80);
        AddrAll(0, row);
        api->DataWriteBuff8(data, n);
        Cmd(0x10);
        WaitReady();
    }
    void ReadSetup(u32 row) {
        Cmd(0x00);
        AddrAll(0, row);
        Cmd(0x30);
        WaitReady();
        Cmd(0x00);
    }
    // ---- the sequencer through the interface ----
    void SmInit(u32 width = 8, u32 page_words = kPage) {
        NAND_API_PARMS p{page_words, 5, width, 0, 1, 0};
        api->SM_InitNandParameters(&p);
        api->SM_Clear();
    }
    // Address slot words: byte d of word k is cycle k of DUT d (column 0).
    static void SlotWords(const u32 row[4], u32 addr[5]) {
        for (u32 k = 0; k < 5; ++k) {
            addr[k] = 0;
            for (u32 d = 0; d < 4; ++d) addr[k] |= (k < 2 ? 0u : (row[d] >> (8 * (k - 2))) & 0xFF) << (8 * d);
        }
    }
    static void SlotWords(u32 row, u32 addr[5]) {
        const u32 r[4] = {row, row, row, row};
        SlotWords(r, addr);
    }
    u8 SmProgram(u32 row, const u8* data, bool half, u32 n = kPage) {
        u32 addr[5];
        SlotWords(row, addr);
        api->SM_SetSwitchMask(2, 1);
        api->SM_SetNandAddr(addr, half);
        api->CopyData2BRAM(data, half, n);
        api->SM_DataWriteBuff8(n, half);
        const u8 m = api->SM_ProgData_GetResult();
        api->SM_ResetSwitchMask();
        return m;
    }
    u8 SmCompare(u32 row, const u8* data, bool half, u32 n = kPage) {
        u32 addr[5];
        SlotWords(row, addr);
        api->SM_SetSwitchMask(2, 1);
        api->SM_SetNandAddr(addr, half);
        api->CopyData2BRAM(data, half, n);
        api->SM_DataCompareBuff8(n, half, true);
        const u8 m = api->SM_VerData_GetResult();
        api->SM_ResetSwitchMask();
        return m;
    }
    std::vector<u8> Raw(unsigned dut, u32 block, u32 page) {
        std::vector<u8> v(kPage);
        prog->chip(dut)->ReadPageRaw(block, page, v.data());
        return v;
    }

    std::unique_ptr<sim::Programmer> prog;
    NANDHardwareAPI* api = nullptr;
};

}  // namespace nandapi_test
