// "MPF - Davinci": the i.MX NFC partition frame for DaVinci targets, whose
// boot ROM reads its loader from the first blocks. The first two partitions
// (the boot area) are placed block for block: a bad block there stays in
// place and is left blank on its socket. Every further partition gets the
// plain skip map. Page 0 of image block 1 must carry the boot descriptor's
// signature ED AC A1 at bytes 1..3. No table is written or read.
#include "BBSchemeUnit.h"
#include "bbm/SchemeMemory.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/controller/ImxNfcFrame.h"

class BBMgr_MPF_DaVinci : public ImxNfcFrame {
public:
    static constexpr u32 kBootPartitions = 2;

    explicit BBMgr_MPF_DaVinci(const BB_SCHEME_ARGS& a);

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    u32 GetNumBlocksPreProg() override { return 0; }
    bool BBMDisturbBlankCheck() override { return true; }
    int BB_TableGetNumPages() override { return 0; }
    bool BB_GetBadBlockInfo(u8*) override { return false; }

protected:
    u32 TableEntries() const override { return m_dev_blocks; }
    u32 TableByteOffset(u32 j) const override { return j; }
    bool TagAccepted(const u8*) const override { return false; }
    bool LastPartitionHoldsTable() const override { return false; }
    bool KeepsBlocks(u32 j) const override { return j < kBootPartitions; }
    void KeptPlaced(u32 d, u32 j, const BadBlkTable* list, u32 listed) override;
    bool DumpAfterMap() const override { return true; }
    const char* PreProgText() const override { return ImxNfcText::kPreProg220; }
    void PostSearching(int) override {}
    void PostSignature(u32, int) override {}
    void PostOwnBlockBad(u32, u32, int, u32, bool) override {}
    void PrintMappedBlocks(u32 d) override;

private:
    u32 m_kernel_block = 50;
};

BB_SCHEME_UNIT(BBMgr_MPF_DaVinci, 284, "MPF - Davinci", "..\\BBMgr_MPF_DaVinci")

namespace {
const u8 kSignature[3] = {0xED, 0xAC, 0xA1};
}  // namespace

BBMgr_MPF_DaVinci::BBMgr_MPF_DaVinci(const BB_SCHEME_ARGS& a)
    : ImxNfcFrame(a, _BBFileName, Checks{true, true}, ImxNfcText::kMallocFailed) {}

void BBMgr_MPF_DaVinci::Initialize() {
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(ImxNfcText::kSettingKernelBlock, &m_kernel_block, 50),
        SchemeSetting::Optional(ImxNfcText::kSettingDebug, &m_debug, 1),
    };
    SettingsRead(settings, _BBFileName);
    Post(ImxNfcText::kBuilt284, __DATE__, __TIME__, (int)m_kernel_block, (int)m_debug);
    ImxNfcFrame::Initialize();
}

void BBMgr_MPF_DaVinci::KeptPlaced(u32 d, u32 j, const BadBlkTable* list, u32 listed) {
    KeptReport(d, j, list, listed, m_debug > 1);
}

void BBMgr_MPF_DaVinci::PrintMappedBlocks(u32 d) { PrintMappedRows(d, m_debug > 1); }

void BBMgr_MPF_DaVinci::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    if (block == 1 && page == 0 && data[0] != nullptr) {
        const u8* img = data[0];
        if (img[1] != kSignature[0] || img[2] != kSignature[1] || img[3] != kSignature[2]) {
            Post(ImxNfcText::kNoSignature284, (unsigned)img[1], (unsigned)img[2], (unsigned)img[3], (unsigned)img[4]);
            MgrErrorRaise(552, __LINE__, _BBFileName, ImxNfcText::kSignatureMissing284);
        }
    }
    // A socket whose block for this logical block is one of its bad blocks
    // (a boot-area block kept in place) gets no data there.
    BlankBadBlocks(block, page, mode, data, ImxNfcText::kBadIgnored284);
}
