// "MPF IECC": the i.MX NFC partition frame without a table. Every
// partition, the last one included, gets the plain skip map; the image is
// programmed unchanged, and the blocks from "Internal ECC Starting Block #"
// up are expected to carry the chip's on-chip ECC (absent: none).
#include "BBSchemeUnit.h"
#include "bbm/SchemeMemory.h"
#include "bbm/controller/ControllerText.h"
#include "bbm/controller/ImxNfcFrame.h"

class BBMgr_MPF_IECC : public ImxNfcFrame {
public:
    explicit BBMgr_MPF_IECC(const BB_SCHEME_ARGS& a);

    void Initialize() override;
    u32 GetNumBlocksPreProg() override { return 0; }
    int BB_TableGetNumPages() override { return 0; }
    bool BB_GetBadBlockInfo(u8*) override { return false; }
    int QueryExpOnChipECCState(int blk) override { return (u32)blk >= m_ecc_start ? 0xF : 0; }

protected:
    // No table: every listed block is within reach.
    u32 TableEntries() const override { return m_dev_blocks; }
    u32 TableByteOffset(u32 j) const override { return j; }
    bool TagAccepted(const u8*) const override { return false; }
    bool LastPartitionHoldsTable() const override { return false; }
    bool DumpAfterMap() const override { return true; }
    const char* PreProgText() const override { return ImxNfcText::kPreProg220; }
    void PostSearching(int) override {}
    void PostSignature(u32, int) override {}
    void PostOwnBlockBad(u32, u32, int, u32, bool) override {}

private:
    u32 m_ecc_start = 0;
};

BB_SCHEME_UNIT(BBMgr_MPF_IECC, 257, "MPF IECC", "..\\BBMgr_MPF_IECC")

BBMgr_MPF_IECC::BBMgr_MPF_IECC(const BB_SCHEME_ARGS& a)
    : ImxNfcFrame(a, _BBFileName, Checks{true, true}, ImxNfcText::kMallocFailed) {}

void BBMgr_MPF_IECC::Initialize() {
    u32 present = 0;
    const bool given = m_api_p->SFValueGet(ImxNfcText::kSettingEccStart, &present);
    const SchemeSetting settings[] = {
        SchemeSetting::Optional(ImxNfcText::kSettingDebug, &m_debug, 1),
        SchemeSetting::Optional(ImxNfcText::kSettingEccStart, &m_ecc_start, m_dev_blocks),
    };
    SettingsRead(settings, _BBFileName);
    Post(ImxNfcText::kBuilt257, __DATE__, __TIME__, (int)m_ecc_start, (int)m_debug);
    if (!given) Post(ImxNfcText::kNoEccStart, (int)m_ecc_start);
    ImxNfcFrame::Initialize();
}
