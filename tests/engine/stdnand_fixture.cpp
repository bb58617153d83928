// The engine tests' recording scheme and the programmer fixture.
#include "stdnand_fixture.h"

#include <cstdarg>
#include <cstdio>

#include "BBSchemeUnit.h"

namespace sntest {

namespace {

// Implements a bad-block scheme whose overrides write their calls to one shared log and take many
// of their answers from one shared configuration, plus the fixture that runs the NAND algorithm
// with it. SetUp() clears both objects and picks the scheme by its ID in the host settings;
// Start() builds the programmer, loads the module and fetches the algorithm; TearDown() destroys
// it and looks for leftovers. A test fills Config() before the calls that consult it and reads
// Log() afterwards. Both objects are file globals, so they outlive the scheme object, whose
// destructor still writes to the log.
SchemeConfig g_config;
SchemeLog g_log;

std::string F(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string F(const char* fmt, ...) {
    // Text beyond 255 characters is cut off by vsnprintf, so a long entry is shortened and does
    // not overrun the buffer.
    char b[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(b, sizeof b, fmt, ap);
    va_end(ap);
    return b;
}

// Some overrides log and then forward to BadBlockMgr, which keeps the base lists current; others
// replace the base answer with the configured one. Logging comes before forwarding, so calls the
// base makes in turn appear after the call that caused them.
class RecordingScheme : public BadBlockMgr {
public:
    RecordingScheme(const BB_SCHEME_ARGS& a) : BadBlockMgr(a) {}
    ~RecordingScheme() override {
        ++g_log.destroyed;
        g_log.calls.push_back("dtor");
    }

    void Initialize() override {
        g_log.calls.push_back("Initialize");
        BadBlockMgr::Initialize();
    }
    void BlockNumTranslate(u32 logical, u32* phys) override {
        g_log.calls.push_back(F("BlockNumTranslate(%u)", logical));
        // Without a hook, logical block 7 gives {7, 7, 7, 7}. With a hook, entries it does not
        // fill keep the caller's values.
        if (g_config.translate) {
            g_config.translate(logical, phys);
            return;
        }
        for (int d = 0; d < 4; ++d) phys[d] = logical;
    }
    u32 NumBlocksProgGet() override {
        g_log.calls.push_back("NumBlocksProgGet");
        // Zero stands for "not configured", so a test cannot ask for a count of zero blocks here.
        // NumBlocksReadGet() uses the same field, so the two counts cannot be set apart.
        return g_config.num_blocks_prog ? g_config.num_blocks_prog : m_img_blocks;
    }
    u32 NumBlocksReadGet() override {
        g_log.calls.push_back("NumBlocksReadGet");
        return g_config.num_blocks_prog ? g_config.num_blocks_prog : m_img_blocks;
    }
    int ReportBadBlock(u16 mask, u32 block) override {
        g_log.calls.push_back(F("ReportBadBlock(0x%X,%u)", mask, block));
        // The base still records the block, but its return value is dropped; the caller sees only
        // the configured result.
        BadBlockMgr::ReportBadBlock(mask, block);
        return g_config.report_bad_block_result;
    }
    int ReportBackBadBlock(u8* map) override {
        g_log.calls.push_back("ReportBackBadBlock");
        return BadBlockMgr::ReportBackBadBlock(map);
    }
    void NewDevicesNotify() override {
        g_log.calls.push_back("NewDevicesNotify");
        BadBlockMgr::NewDevicesNotify();
    }
    bool BadBlocksReadNotify() override {
        g_log.calls.push_back("BadBlocksReadNotify");
        // The base runs first and unconditionally, so its work is done even when the test forces a
        // stop. The configuration can add a stop but cannot cancel one from the base.
        bool stop = BadBlockMgr::BadBlocksReadNotify();
        return stop || g_config.read_notify_stop;
    }
    void NewImageDataNotify() override { g_log.calls.push_back("NewImageDataNotify"); }
    u32 GetBadBlockMarkOffset() override {
        g_log.calls.push_back("GetBadBlockMarkOffset");
        return g_config.marker_offset;
    }
    void PostBadBlockInfo() override {
        g_log.calls.push_back("PostBadBlockInfo");
        BadBlockMgr::PostBadBlockInfo();
    }
    int GetBlocksToMarkBad(int* counts, u32** blocks, u8* flags, int* extra) override {
        g_log.calls.push_back("GetBlocksToMarkBad");
        (void)flags;
        (void)extra;
        // With result 2 the output arrays stay untouched. Otherwise each DUT gets a count and a
        // pointer into the configuration's own vectors, so these must not be resized while the
        // caller uses them; the clean-up call has nothing to free.
        if (g_config.blocks_to_mark_result != 2)
            for (int d = 0; d < 4; ++d) {
                counts[d] = (int)g_config.blocks_to_mark[d].size();
                blocks[d] = g_config.blocks_to_mark[d].data();
            }
        return g_config.blocks_to_mark_result;
    }
    void CleanUpGetBlocksToMarkBad(int*, u32**) override { g_log.calls.push_back("CleanUpGetBlocksToMarkBad"); }
    bool HasSpecialBBmark() override {
        g_log.calls.push_back("HasSpecialBBmark");
        return g_config.special_mark;
    }
    u16* GetSpecialBBmark() override {
        g_log.calls.push_back("GetSpecialBBmark");
        return g_config.descriptor.empty() ? nullptr : g_config.descriptor.data();
    }
    u32 GetNumBlocksPreProg() override {
        g_log.calls.push_back("GetNumBlocksPreProg");
        return g_config.preprog_blocks;
    }
    bool BBMDisturbBlankCheck() override {
        g_log.calls.push_back("BBMDisturbBlankCheck");
        return g_config.disturb_blank_check;
    }
    int BB_QueryStyle() override {
        g_log.calls.push_back("BB_QueryStyle");
        return g_config.style;
    }
    int BB_InitialHandleBBMark() override {
        g_log.calls.push_back("BB_InitialHandleBBMark");
        return 1;
    }
    int BB_MarkQueryPage(int i, int block, int& page, u16* data, u16* mask) override {
        g_log.calls.push_back(F("BB_MarkQueryPage(%d,%d)", i, block));
        return g_config.mark_query ? g_config.mark_query(i, block, page, data, mask) : 0;
    }
    int BB_MarkAnalyzePageResult(int i, int block, u16* result) override {
        g_log.calls.push_back(F("BB_MarkAnalyzePageResult(%d,%d)", i, block));
        return g_config.mark_analyze ? g_config.mark_analyze(i, block, result) : 0xFF00;
    }
    // Not logged, like BB_TableGetNumPages(), so tests that compare the call list do not see these
    // queries.
    int BB_MarkGetNumPages(int block) override { return g_config.mark_pages ? g_config.mark_pages(block) : 0; }
    int BB_TableQueryPage(int i, int& block, int& page) override {
        g_log.calls.push_back(F("BB_TableQueryPage(%d)", i));
        return g_config.table_query ? g_config.table_query(i, block, page) : 0;
    }
    int BB_TableAnalyzeResult(int i, u16** data) override {
        g_log.calls.push_back(F("BB_TableAnalyzeResult(%d)", i));
        return g_config.table_analyze ? g_config.table_analyze(i, data) : 0;
    }
    int BB_TableGetNumPages() override { return g_config.table_pages; }
    bool BB_GetBadBlockInfo(u8* table) override {
        g_log.calls.push_back("BB_GetBadBlockInfo");
        return g_config.get_bad_block_info ? g_config.get_bad_block_info(table) : false;
    }
    int QueryExpOnChipECCState(int block) override {
        // Leaves before logging when no hook is set, so the query appears in the log only for
        // tests that configure it.
        if (!g_config.ecc_state) return 0;
        g_log.calls.push_back(F("QueryExpOnChipECCState(%d)", block));
        return g_config.ecc_state(block);
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        g_log.calls.push_back("Construct");
        // The parameters are copied by value, so a test can inspect them after the caller's block
        // is gone.
        g_log.params = *p;
        ++g_log.constructed;
        return new (ALIGNED_BUF) RecordingScheme(BB_SCHEME_ARGS{*p, 0});
    }
};

bool Query(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {
    static const char kFileName[] = "..\\EngineTestRecorder";
    return BBSchemeAnswer(q, answer, kRecordingSchemeName, kRecordingSchemeID, kFileName, &RecordingScheme::Construct);
}

// Registration is a side effect of this initialiser, so no test has to call anything before
// choosing the scheme by its ID.
const int g_registered = BadBlockMgr::AddBBScheme(&Query);

}  // namespace

bool SchemeLog::Has(const std::string& name) const { return Count(name) > 0; }

// Matches prefixes: "BlockNumTranslate(1" counts block 1 but also block 12. Include the closing
// bracket to pin one block.
size_t SchemeLog::Count(const std::string& name) const {
    size_t n = 0;
    for (const auto& c : calls)
        if (c.compare(0, name.size(), name) == 0) ++n;
    return n;
}

std::vector<std::string> SchemeLog::Only(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> r;
    for (const auto& c : calls)
        for (const auto& p : prefixes)
            if (c.compare(0, p.size(), p) == 0) {
                r.push_back(c);
                // Stops at the first matching prefix, so a call that fits two of them is listed
                // once.
                break;
            }
    return r;
}

SchemeConfig& Config() { return g_config; }
SchemeLog& Log() { return g_log; }

// The references from Config() and Log() stay valid, but vector storage is released, so this must
// not run while a scheme's caller still holds pointers into the lists or the descriptor.
void ResetScheme() {
    (void)g_registered;
    g_config = SchemeConfig();
    g_log = SchemeLog();
}

}  // namespace sntest

std::string Fmt(const char* fmt, ...) {
    char b[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(b, sizeof b, fmt, ap);
    va_end(ap);
    return b;
}

void StdNandTest::SetUp() {
    sntest::ResetScheme();
    cfg.host.settings[StdNandText::kSetBBHandlingType] = sim::Setting::Num(sntest::kRecordingSchemeID);
}

void StdNandTest::Start() {
    prog = std::make_unique<sim::Programmer>(cfg);
    prog->Load();
    alg = prog->HandOver();
    // A failed ASSERT returns from Start() only; the test body carries on with nand still null.
    ASSERT_NE(alg, nullptr);
    // The cast down to StdNand has no run-time check, so the loaded module must really be one.
    nand = static_cast<StdNand*>(FlashAlg64::FromRoot(alg));
}

sntest::TestHost& StdNandTest::UseTestHost() {
    test_host = std::make_unique<sntest::TestHost>(cfg.host);
    // Wired before the algorithm receives the pointer, so its first access already reaches the
    // programmer's registers and chips.
    test_host->Wire(*prog);
    alg->ProgApiPtrSet(test_host.get());
    return *test_host;
}

void StdNandTest::TearDown() {
    if (!prog) return;
    // A test may have destroyed the algorithm itself; the leak check below still applies then.
    if (prog->algorithm()) {
        EXPECT_TRUE(prog->Destroy());
    }
    if (check_leaks) {
        EXPECT_EQ(Leaks(), "");
    }
}

std::vector<std::string> StdNandTest::EventsFrom(size_t from) {
    const auto& e = Events();
    // Clamping gives an empty list when `from` lies past the end, instead of an invalid iterator.
    return std::vector<std::string>(e.begin() + (long)std::min(from, e.size()), e.end());
}

bool StdNandTest::DebugInOrder(const std::vector<std::string>& texts) const {
    const std::string d = Debug();
    size_t pos = 0;
    for (const auto& t : texts) {
        size_t p = d.find(t, pos);
        if (p == std::string::npos) return false;
        // Searching resumes behind the match, so a text listed twice must occur twice.
        pos = p + t.size();
    }
    return true;
}

unsigned StdNandTest::ProtocolErrors() {
    unsigned n = 0;
    for (unsigned d = 0; d < 4; ++d)
        if (prog->chip(d)) n += prog->chip(d)->ProtocolErrors();
    return n;
}

std::string StdNandTest::LastProtocolErrors() {
    std::string r;
    for (unsigned d = 0; d < 4; ++d)
        if (prog->chip(d) && prog->chip(d)->ProtocolErrors())
            r += "DUT" + std::to_string(d) + ": " + prog->chip(d)->LastProtocolError() + "; ";
    return r;
}

std::string StdNandTest::Leaks() {
    // Empty means a pass, since TearDown() compares with "", so a new check may add text only on
    // failure.
    std::string r;
    host().CheckGuards();
    if (host().LiveBuffers()) r += std::to_string(host().LiveBuffers()) + " host buffers live; ";
    for (const auto& f : host().MemoryFaults()) r += f + "; ";
    if (LM_Phapi::AlignedBufLiveCount())
        r += std::to_string(LM_Phapi::AlignedBufLiveCount()) + " aligned-buffer blocks live; ";
    return r;
}
