// "Datalight FlashFX Pro 3.3": the FlashFX 3.3 header core with a reserve
// of N * 24 / 1024 blocks and the header in logical block M - 2, written to
// the lower of the socket's two highest good blocks.
#pragma once

#include "bbm/ftl/ffx/FlashFXHeaderScheme.h"

class BBMgrDatalight_v33 : public FlashFXHeaderScheme {
public:
    explicit BBMgrDatalight_v33(const BB_SCHEME_ARGS& a);
    ~BBMgrDatalight_v33() override;
};
