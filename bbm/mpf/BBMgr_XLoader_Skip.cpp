// "X-Loader Skip": "Generic Multiple Partition" under its own name and ID.
#include "BBSchemeUnit.h"
#include "bbm/mpf/BBMgr_GenericMPF.h"

class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
public:
    explicit BBMgr_XLoader_Skip(const BB_SCHEME_ARGS& a) : BBMgr_GenericMPF(a) {}
};

BB_SCHEME_UNIT(BBMgr_XLoader_Skip, 114, "X-Loader Skip", "..\\BBMgr_X-Loader_Skip")
