// "X-Loader Skip": "Generic Multiple Partition" under its own name and ID.
#include "BBSchemeUnit.h"
#include "bbm/mpf/BBMgr_GenericMPF.h"

class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
public:
    BBMgr_XLoader_Skip(BB_SCHEME_CTOR_PARAMS) : BBMgr_GenericMPF(BB_SCHEME_CTOR_ARGS) {}
    ~BBMgr_XLoader_Skip() override {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
};

BB_SCHEME_UNIT_FILE(BBMgr_XLoader_Skip, BBMgr_XLoader_Skip, 114, "X-Loader Skip", "..\\BBMgr_X-Loader_Skip")
BB_SCHEME_CONSTRUCT(BBMgr_XLoader_Skip, 0)
