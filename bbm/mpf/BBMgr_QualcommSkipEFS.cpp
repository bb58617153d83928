// "Qualcomm MSM EFS Skip": the EFS layout without the start-block check; the
// gap's logical blocks go on over the good blocks that follow the boot
// partition, as far as they reach below the device start block (those
// beyond get no block and are not erased).
#include "BBSchemeUnit.h"
#include "bbm/mpf/BBMgr_QualcommEFS.h"
#include "bbm/mpf/MpfText.h"
#include "ose.h"

class BBMgr_QualcommSkipEFS : public BBMgr_QualcommEFS {
public:
    explicit BBMgr_QualcommSkipEFS(const BB_SCHEME_ARGS& a);
    ~BBMgr_QualcommSkipEFS() override;

protected:
    bool SocketCheck(u32 d, u32 n, int s, char* line, size_t size) const override {
        return PaddingShort(d, n, s, line, size);
    }
};

BB_SCHEME_UNIT(BBMgr_QualcommSkipEFS, 43, "Qualcomm MSM EFS Skip", "..\\BBMgr_QualcommSkipEFS")

BBMgr_QualcommSkipEFS::BBMgr_QualcommSkipEFS(const BB_SCHEME_ARGS& a)
    : BBMgr_QualcommEFS(a, _BBFileName, GapRule::kContinue) {}

BBMgr_QualcommSkipEFS::~BBMgr_QualcommSkipEFS() { dbgprintf("%s", EfsText::kDtorSkipEfs); }
