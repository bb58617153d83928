// A bad-block scheme on a simulated host, without the engine: builds a scheme
// from a parameter record through the registry, feeds it a power-up's bad
// blocks as the engine does, and walks its translation and page data.
//
//   bbmtest::SchemeFixture f;                   // K9K8G08U0A geometry
//   f.params.blk_bad_max = 40;                  // adjust the record first
//   f.Build(1, {{"Spare area", 2}});            // settings, then the scheme
//   f.Scan({{3, {5, 6}}, {0, {7}}});            // DUT index -> bad blocks
//   auto phys = f.Translate(5);                 // physical block per DUT
//   auto page = f.Page(5, 0);                   // mode, data, image offsets
//   auto err = f.Raised([&] { f.Translate(9000); });   // a host error
//   f.Destroy(); EXPECT_EQ(f.Leaks(), "");
//
// Plain C++ (no test framework), so benchmarks can use it too.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "sim/fpga/fpga.h"
#include "sim/host.h"
#include "sim/mpc8xx.h"
#include "sim/os.h"

namespace bbmtest {

using Settings = std::vector<std::pair<std::string, u32>>;
using BadBlocks = std::map<unsigned, std::vector<u32>>;  // DUT index -> bad blocks

// The source-file name the registered scheme `id` gives its errors, as its
// unit answers it (empty when no unit has that ID).
inline std::string UnitFile(u32 id) {
    BBSchemeQueryFn fp = nullptr;
    void* answer = nullptr;
    if (!BadBlockMgr::GetBBSchemeCallBack((int)id, &fp) || !fp(BadBlockMgr::BB_QUERY_FILE_NAME, &answer) ||
        answer == nullptr)
        return std::string();
    return static_cast<const char*>(answer);
}

// One page as a scheme handed it out.
struct PageResult {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
    std::array<u8*, 4> data{};
    // Image byte offset of data[d] within the fixture's window; -1 when
    // data[d] is null, -2 when it points outside the window (a scheme's own
    // buffer).
    std::array<long long, 4> offset{};
};

class SchemeFixture {
public:
    // The K9K8G08U0A: 8192 blocks of 64 pages of 2048 + 64 bytes, at most 160
    // bad blocks, 8-bit bus.
    static BadBlockMgr::BB_SCHEME_PARAMS DefaultParams() {
        BadBlockMgr::BB_SCHEME_PARAMS p{};
        p.dev_blocks = 8192;
        p.img_blocks = 8192;
        p.pages_per_blk = 64;
        p.blk_bad_max = 160;
        p.mainarea_words = 2048;
        p.spare_words = 64;
        p.api_p = nullptr;
        p.data_width = 8;
        return p;
    }

    explicit SchemeFixture(sim::HostConfig cfg = sim::HostConfig()) : params(DefaultParams()) {
        LM_Phapi::LoadStateReset();
        sim::Os::Get().DebugClear();
        m_mc = std::make_unique<sim::MemController>(sim::Board::Cs3);
        m_fpga = std::make_unique<sim::Fpga>();
        m_host = std::make_unique<sim::Host>(std::move(cfg));
        m_host->on_fpga_reg_addr = [](u32 index) { return sim::Fpga::RegAddrOf(index); };
        m_host->on_port_addr = [](int which) { return sim::Fpga::PortAddr(which); };
        m_host->on_socket_state = [this](u32 socket, bool on) { m_fpga->SetSocketActive(4 - socket, on); };
        LM_Phapi::LMRegisterAPI(m_host.get());
        params.api_p = m_host.get();
    }

    ~SchemeFixture() {
        try {
            Destroy();
        } catch (...) {
        }
        LM_Phapi::LoadStateReset();
    }

    SchemeFixture(const SchemeFixture&) = delete;
    SchemeFixture& operator=(const SchemeFixture&) = delete;

    sim::Host& host() { return *m_host; }
    sim::Fpga& fpga() { return *m_fpga; }
    BadBlockMgr* scheme() { return m_scheme; }
    BadBlockMgr* operator->() { return m_scheme; }

    void Set(const std::string& name, u32 value) { m_host->SetSetting(name, value); }
    void Set(const Settings& settings) {
        for (const auto& s : settings) m_host->SetSetting(s.first, s.second);
    }

    // The engine's initialisation: "Bad block handling type" := id (unless
    // the settings name it), Construct, GetBadBlockMarkOffset, Initialize,
    // NewImageDataNotify. Host errors propagate (sim::HostError); a scheme
    // that was constructed stays owned by the fixture.
    BadBlockMgr& Build(u32 id, const Settings& settings = {}, const char* settingName = nullptr) {
        Destroy();
        m_host->SetSetting(settingName ? settingName : BadBlockMgr::m_setting_BB_type, id);
        Set(settings);
        m_scheme = BadBlockMgr::Construct(&params, settingName);
        return Start();
    }

    // The same with a construction function of the caller's (a scheme class
    // of a test, or a unit's Construct), without the registry.
    BadBlockMgr& BuildFrom(BBSchemeCtrFn construct, const Settings& settings = {}) {
        Destroy();
        Set(settings);
        m_scheme = construct(&params);
        return Start();
    }

    // A scheme class of a test as the scheme (typed access).
    template <class T>
    T& As() {
        return *dynamic_cast<T*>(m_scheme);
    }

    // Gives the scheme back as the engine's destructor does (DeleteObj).
    void Destroy() {
        BadBlockMgr* s = m_scheme;
        m_scheme = nullptr;
        if (s) s->DeleteObj();
    }

    // A power-up's result as the engine hands it over: GetBlocksToMarkBad,
    // NewDevicesNotify, one ReportBadBlock(mask, block) per bad block in
    // ascending order, ReportBackBadBlock, PostBadBlockInfo,
    // BadBlocksReadNotify. Returns BadBlocksReadNotify's answer (true: stop).
    bool Scan(const BadBlocks& bad) {
        std::map<u32, u16> masks;
        for (const auto& socket : bad)
            for (u32 b : socket.second) masks[b] |= (u16)(1u << socket.first);
        int counts[4] = {0, 0, 0, 0};
        u32* blocks[4] = {nullptr, nullptr, nullptr, nullptr};
        u8 flags[4] = {0, 0, 0, 0};
        int extra = 0;
        m_scheme->GetBlocksToMarkBad(counts, blocks, flags, &extra);
        m_scheme->NewDevicesNotify();
        std::vector<u8> map(params.dev_blocks, 0);
        for (const auto& m : masks) {
            m_scheme->ReportBadBlock(m.second, m.first);
            if (m.first < map.size()) map[m.first] = (u8)m.second;
        }
        m_scheme->ReportBackBadBlock(map.data());
        m_scheme->PostBadBlockInfo();
        return m_scheme->BadBlocksReadNotify();
    }

    std::array<u32, 4> Translate(u32 logical) {
        std::array<u32, 4> phys{};
        m_scheme->BlockNumTranslate(logical, phys.data());
        return phys;
    }

    // A window over blocks [first, first + count) of the image; its bytes
    // hold ImageByte(image offset). Stays valid while the fixture lives.
    ImagePageInfo& Window(u32 first, u32 count) {
        const u64 page = PageBytes();
        const u64 begin = (u64)first * params.pages_per_blk * page;
        const u64 bytes = (u64)count * params.pages_per_blk * page;
        m_windows.emplace_back(std::vector<u8>((size_t)(bytes ? bytes : 1)));
        std::vector<u8>& w = m_windows.back();
        for (u64 i = 0; i < bytes; ++i) w[(size_t)i] = ImageByte(begin + i);
        ImagePageInfo info{};
        info.beg_data_p = w.data();
        info.end_data_p = w.data() + (bytes ? bytes - 1 : 0);
        info.beg_data_offset_lo = (u32)begin;
        info.beg_data_offset_hi = (u32)(begin >> 32);
        info.first_block = first;
        info.num_blocks = count;
        info.req_type = 1;
        info.stream_offset = ~0ull;
        m_infos.push_back(info);
        m_window_begin.push_back(begin);
        return m_infos.back();
    }

    // PageDataGet(block, page) through a window over that block alone.
    PageResult Page(u32 block, u32 page) {
        if (m_page_window < 0 || m_infos[(size_t)m_page_window].first_block != block) {
            Window(block, 1);
            m_page_window = (long)m_infos.size() - 1;
        }
        return Page(block, page, m_infos[(size_t)m_page_window]);
    }

    PageResult Page(u32 block, u32 page, ImagePageInfo& info) {
        PageResult r;
        u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
        m_scheme->PageDataGet(block, page, r.mode, data, info);
        u64 begin = 0;
        for (size_t i = 0; i < m_infos.size(); ++i)
            if (&m_infos[i] == &info) begin = m_window_begin[i];
        for (int d = 0; d < 4; ++d) {
            r.data[d] = data[d];
            if (data[d] == nullptr)
                r.offset[d] = -1;
            else if (data[d] < info.beg_data_p || data[d] > info.end_data_p)
                r.offset[d] = -2;
            else
                r.offset[d] = (long long)(begin + (u64)(data[d] - info.beg_data_p));
        }
        return r;
    }

    u64 PageBytes() const { return (u64)(params.data_width / 8u) * (params.mainarea_words + params.spare_words); }
    // Image offset of a page by the default layout (every page with its spare area).
    u64 PageOffset(u32 block, u32 page) const { return ((u64)block * params.pages_per_blk + page) * PageBytes(); }
    static u8 ImageByte(u64 offset) { return (u8)(offset ^ (offset >> 8) ^ (offset >> 16) ^ (offset >> 24)); }

    // Active sockets (bit d = DUT index d), as the FPGA's socket control shows them.
    void SetActive(u16 dut_mask) {
        for (unsigned d = 0; d < 4; ++d) m_fpga->SetSocketActive(d, (dut_mask >> d) & 1);
    }

    std::string Debug() const { return sim::Os::Get().DebugText(); }
    void DebugClear() { sim::Os::Get().DebugClear(); }
    const std::vector<std::string>& Events() const { return m_host->EventLog(); }

    // The host error that f raised, if any.
    template <class F>
    static std::optional<sim::HostError> Raised(F&& f) {
        try {
            f();
        } catch (const sim::HostError& e) {
            return e;
        }
        return std::nullopt;
    }

    // What the scheme left behind once destroyed: host buffers still live,
    // host memory faults, blocks still in the aligned buffer. Empty: clean.
    std::string Leaks() {
        std::string r;
        m_host->CheckGuards();
        if (m_host->LiveBuffers()) r += std::to_string(m_host->LiveBuffers()) + " host buffers live; ";
        for (const auto& f : m_host->MemoryFaults()) r += f + "; ";
        if (LM_Phapi::AlignedBufLiveCount())
            r += std::to_string(LM_Phapi::AlignedBufLiveCount()) + " aligned-buffer blocks live; ";
        return r;
    }

    BadBlockMgr::BB_SCHEME_PARAMS params;
    u32 marker_offset = 0;  // GetBadBlockMarkOffset() at Build

private:
    BadBlockMgr& Start() {
        marker_offset = m_scheme->GetBadBlockMarkOffset();
        m_scheme->Initialize();
        m_scheme->NewImageDataNotify();
        return *m_scheme;
    }

    std::unique_ptr<sim::MemController> m_mc;
    std::unique_ptr<sim::Fpga> m_fpga;
    std::unique_ptr<sim::Host> m_host;
    BadBlockMgr* m_scheme = nullptr;
    std::deque<std::vector<u8>> m_windows;
    std::deque<ImagePageInfo> m_infos;
    std::vector<u64> m_window_begin;
    long m_page_window = -1;
};

}  // namespace bbmtest
