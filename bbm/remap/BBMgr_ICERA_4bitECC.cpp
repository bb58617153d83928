// "BBM ICERA 4bit ECC": the header-copy scheme of BBMgr_ICERA.h whose table
// pages carry the 52-bit parity of the 4-bit BCH code per fragment (the last
// fragment 520 bytes, so that it ends before its own parity), and whose
// header also names the last block of the boot copies.
#include <cstring>

#include "BBSchemeUnit.h"
#include "bbm/EccGen.h"
#include "bbm/remap/BBMgr_ICERA.h"
#include "bbm/remap/RemapText.h"

class BBMgr_ICERA_4bitECC : public BBMgr_ICERA {
public:
    explicit BBMgr_ICERA_4bitECC(const BB_SCHEME_ARGS& a);
    ~BBMgr_ICERA_4bitECC() override = default;

    // The parity of every fragment into its field, fragment by fragment, on
    // a page in device byte order.
    void Calculate4bitECC(u8* page) const;

protected:
    void CodePass(u8* page) const override { Calculate4bitECC(page); }
    // The parity fields recomputed in place; a spare area that changed
    // anywhere is a mismatch.
    bool CodesMatch(u32 d, int i, u8* page) override;
    u32 CodeBytes() const override { return 8; }
};

BB_SCHEME_UNIT(BBMgr_ICERA_4bitECC, 240, "BBM ICERA 4bit ECC", "..\\BBMgr_ICERA_4bitECC")

namespace {
const BBMgr_ICERA::Variant& Variant240() {
    static const BBMgr_ICERA::Variant v = {_BBFileName, IceraText::kDbgInitialize4bit, IceraText::kDbgName4bit,
                                           IceraText::kDtor4bit, true};
    return v;
}
}  // namespace

BBMgr_ICERA_4bitECC::BBMgr_ICERA_4bitECC(const BB_SCHEME_ARGS& a) : BBMgr_ICERA(a, Variant240()) {}

void BBMgr_ICERA_4bitECC::Calculate4bitECC(u8* page) const {
    const u32 fr = Fragments();
    for (u32 j = 0; j < fr; ++j) {
        const u32 len = j + 1 == fr ? kFragmentBytes - 8 : kFragmentBytes;
        CalculateParity(page + kFragmentBytes * j, len, page + CodeOffset(m_mainarea_sz_bytes, j));
    }
}

bool BBMgr_ICERA_4bitECC::CodesMatch(u32, int, u8* page) {
    const u32 S = m_page_sz_bytes - m_mainarea_sz_bytes;
    HostArray<u8> saved;
    saved.Take(m_api_p, S, __LINE__, _BBFileName, IceraText::kNoMemory);
    std::memcpy(saved.get(), page + m_mainarea_sz_bytes, S);
    Calculate4bitECC(page);
    return std::memcmp(saved.get(), page + m_mainarea_sz_bytes, S) == 0;
}
