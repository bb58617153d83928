// "Qualcomm MSM6280 EFS style": the MSM6100 EFS scheme whose socket check
// asks that all of the socket's bad blocks, wherever they lie, fit in the
// padding.
#include <cstdio>

#include "BBSchemeUnit.h"
#include "bbm/mpf/BBMgr_QualcommEFS.h"
#include "bbm/mpf/MpfText.h"
#include "ose.h"

class BBMgr_Qualcomm6280EFS : public BBMgr_QualcommEFS {
public:
    explicit BBMgr_Qualcomm6280EFS(const BB_SCHEME_ARGS& a);
    ~BBMgr_Qualcomm6280EFS() override;

protected:
    bool SocketCheck(u32 d, u32 n, int s, char* line, size_t size) const override;
};

BB_SCHEME_UNIT(BBMgr_Qualcomm6280EFS, 56, "Qualcomm MSM6280 EFS style", "..\\BBMgr_Qualcomm6280EFS")

BBMgr_Qualcomm6280EFS::BBMgr_Qualcomm6280EFS(const BB_SCHEME_ARGS& a)
    : BBMgr_QualcommEFS(a, _BBFileName, GapRule::kNone) {}

BBMgr_Qualcomm6280EFS::~BBMgr_Qualcomm6280EFS() { dbgprintf("%s", EfsText::kDtor6280); }

bool BBMgr_Qualcomm6280EFS::SocketCheck(u32, u32 n, int s, char* line, size_t size) const {
    if (n <= m_efs_padding) return false;
    std::snprintf(line, size, EfsText::kReserveShort, (int)n, s);
    return true;
}
