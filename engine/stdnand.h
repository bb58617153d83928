// The NAND algorithm.
#pragma once

#include "TWAlgorithm.h"
#include "types.h"

class BadBlockMgr;
class NANDHardwareAPI;

class StdNand : public FlashAlg64 {
public:
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params, u32 die1, u32 die2,
            u32 die3, u32 die4, u32 die5, bool use8bit_bb_marking);
    ~StdNand() override;

    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                              u32 die1, u32 die2, u32 die3, u32 die4, u32 die5, bool use8bit_bb_marking);

    static void* operator new(size_t, void* where) { return where; }
    static void operator delete(void*, void*) {}
    static void operator delete(void*) {}

    int Initialize() override;
    u32 AlgoTypeGet() override;

private:
    void CtorInit();
};
