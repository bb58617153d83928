// The data-operation tests' scheme and programmer fixture.
#include "prog_fixture.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "BBSchemeUnit.h"
#include "LM_Phapi.h"
#include "engine/stdnand_text.h"

namespace dataop {

namespace {

SchemeConfig g_config;

class DataOpScheme : public BadBlockMgr {
public:
    DataOpScheme(const BB_SCHEME_ARGS& a) : BadBlockMgr(a) {}

    void BlockNumTranslate(u32 logical, u32* phys) override {
        if (g_config.translate) {
            g_config.translate(logical, phys);
            return;
        }
        BlockNumTranslate_Skip(logical, phys, 0);
    }
    u32 NumBlocksProgGet() override { return g_config.num_blocks ? g_config.num_blocks : m_img_blocks; }
    u32 NumBlocksReadGet() override { return g_config.num_blocks ? g_config.num_blocks : m_img_blocks; }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override {
        if (page == 0 && info.req_type == 0 && info.num_blocks == 1 && info.first_block == block &&
            g_config.disturb_blank_check)
            g_config.windows.push_back({block, info.beg_data_p, info.end_data_p, info.beg_data_p[0]});
        if (g_config.page && g_config.page(block, page, mode, data)) return;
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
    }
    u32 GetNumBlocksPreProg() override { return (u32)g_config.preprog.size(); }
    i32 GetPreProgBlock(u32 i, u32* phys) override {
        if (i >= g_config.preprog.size()) return -1;
        for (int d = 0; d < 4; ++d) phys[d] = g_config.preprog[i].second[d];
        return g_config.preprog[i].first;
    }
    bool BBMDisturbBlankCheck() override { return g_config.disturb_blank_check; }
    bool NeedBBMStyleErase() override { return g_config.scheme_erase; }
    u32 NumWordsReadPerPageGet(u32 block, u32 page) override {
        return g_config.read_words ? g_config.read_words : BadBlockMgr::NumWordsReadPerPageGet(block, page);
    }
    int ErrorBitsAllowedPerSector(int) override { return g_config.page_allowance; }
    int TotallyErrorBitsAllowedInBlock(int) override { return g_config.block_budget; }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return new (ALIGNED_BUF) DataOpScheme(BB_SCHEME_ARGS{*p, 0});
    }
};

bool Query(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {
    static const char kName[] = "Data operation test scheme";
    static const char kFileName[] = "..\\DataOpTestScheme";
    return BBSchemeAnswer(q, answer, kName, kDataOpSchemeID, kFileName, &DataOpScheme::Construct);
}

const int g_registered = BadBlockMgr::AddBBScheme(&Query);

}  // namespace

SchemeConfig& DataOpConfig() { return g_config; }

std::string Fmt(const char* fmt, ...) {
    char b[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(b, sizeof b, fmt, ap);
    va_end(ap);
    return b;
}

void FillPattern(std::vector<u8>& image, u32 blocks, u8 seed) {
    image.resize((size_t)blocks * kBlockBytes);
    for (u32 b = 0; b < blocks; ++b)
        for (u32 p = 0; p < kPages; ++p) {
            u8* q = image.data() + (size_t)b * kBlockBytes + (size_t)p * kPageBytes;
            for (u32 i = 0; i < kPageBytes; ++i) q[i] = (u8)(seed + b * 31 + p * 7 + i * 13 + (i >> 8));
            q[2048] = 0xFF;  // the bad-block mark byte of the spare area stays unmarked
        }
}

void DataOpTest::SetUp() {
    (void)g_registered;
    g_config = SchemeConfig();
    Set(StdNandText::kSetBBHandlingType, kDataOpSchemeID);
    // Every test runs on a few blocks: the rest of the device sits out.
    cfg.host.selection_blocks = 8192;
}

void DataOpTest::Build(u32 blocks) {
    image_blocks = blocks;
    prog = std::make_unique<sim::Programmer>(cfg);
    FillPattern(host().Image(), blocks);
    // Only the image blocks take part in data operations and erase.
    host().SelectAll(1, false);
    host().SelectAll(0, false);
    for (u32 b = 0; b < blocks; ++b) {
        host().Select(1, b, true);
        host().Select(0, b, true);
    }
    prog->Load();
    alg = prog->HandOver();
    ASSERT_NE(alg, nullptr);
    nand = static_cast<StdNand*>(FlashAlg64::FromRoot(alg));
}

void DataOpTest::Start(u32 blocks) {
    Build(blocks);
    if (HasFatalFailure()) return;
    Ready();
}

void DataOpTest::Ready() {
    auto r = Init();
    ASSERT_TRUE(r.ok()) << r.error.code << " " << r.error.message << r.fault;
    r = PowerUp();
    ASSERT_TRUE(r.ok()) << r.error.code << " " << r.error.message << r.fault;
    host().ClearFailReports();
    host().ClearEventLog();
}

void DataOpTest::TearDown() {
    if (!prog) return;
    if (prog->algorithm()) {
        EXPECT_TRUE(prog->Destroy());
    }
    if (check_leaks) {
        EXPECT_EQ(Leaks(), "");
    }
    EXPECT_EQ(ProtocolErrors(), 0u);
}

ImagePageInfo DataOpTest::Window(u32 first, u32 num) {
    ImagePageInfo w;
    std::memset(&w, 0, sizeof w);
    w.beg_data_p = host().Image().data() + (size_t)first * kBlockBytes;
    w.end_data_p = w.beg_data_p + (size_t)num * kBlockBytes - 1;
    w.beg_data_offset_lo = first * kBlockBytes;
    w.first_block = first;
    w.num_blocks = num;
    w.req_type = 0;
    w.stream_offset = ~(u64)0;
    return w;
}

sim::CallResult DataOpTest::Program(u32 first, u32 num, u32 op) {
    host().SetCurrentOp(op);
    ImagePageInfo w = Window(first, num);
    return prog->Call("Program", [&] { return nand->Program(w); });
}

sim::CallResult DataOpTest::Verify(u32 first, u32 num, u32 op) {
    host().SetCurrentOp(op);
    ImagePageInfo w = Window(first, num);
    return prog->Call("Verify", [&] { return nand->Verify(w); });
}

sim::CallResult DataOpTest::Read(u32 first, u32 num, std::vector<u8>& out) {
    out.assign((size_t)num * kBlockBytes + kReadGuard, 0x5A);
    ImagePageInfo w;
    std::memset(&w, 0, sizeof w);
    w.beg_data_p = out.data();
    w.end_data_p = out.data() + (size_t)num * kBlockBytes - 1;
    w.beg_data_offset_lo = first * kBlockBytes;
    w.first_block = first;
    w.num_blocks = num;
    w.stream_offset = ~(u64)0;
    return prog->Call("Read", [&] { return nand->Read(w); });
}

void DataOpTest::SelectOnly(u32 kind, const std::vector<u32>& blocks) {
    host().SelectAll(kind, false);
    for (u32 b : blocks) host().Select(kind, b, true);
}

std::vector<u8> DataOpTest::ChipPage(unsigned dut, u32 block, u32 page) {
    std::vector<u8> p(kPageBytes);
    chip(dut).ReadPageRaw(block, page, p.data());
    return p;
}

std::string DataOpTest::Debug() const { return sim::Os::Get().DebugText(); }

bool DataOpTest::EventHas(const std::string& text) const {
    for (const auto& e : prog->host().EventLog())
        if (e == text) return true;
    return false;
}

unsigned DataOpTest::ProtocolErrors() {
    unsigned n = 0;
    for (unsigned d = 0; d < 4; ++d)
        if (prog->chip(d)) n += prog->chip(d)->ProtocolErrors();
    return n;
}

std::string DataOpTest::Leaks() {
    std::string r;
    host().CheckGuards();
    if (host().LiveBuffers()) r += std::to_string(host().LiveBuffers()) + " host buffers live; ";
    for (const auto& f : host().MemoryFaults()) r += f + "; ";
    if (LM_Phapi::AlignedBufLiveCount())
        r += std::to_string(LM_Phapi::AlignedBufLiveCount()) + " aligned-buffer blocks live; ";
    return r;
}

std::string DataOpTest::Report(u32 op, u32 mask, u32 address) {
    char b[64];
    std::snprintf(b, sizeof b, "%u/0x%X/0x%X", op, mask, address);
    return b;
}

std::vector<std::string> DataOpTest::Reports() const {
    std::vector<std::string> r;
    for (const auto& f : prog->host().FailReports()) r.push_back(Report(f.op, f.dut_mask, f.address));
    return r;
}

}  // namespace dataop
