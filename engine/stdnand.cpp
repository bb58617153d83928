#include "stdnand.h"

#include "LM_Phapi.h"
#include "ose.h"

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins*, u32, u32, u32, u32,
                 u32, bool)
    : FlashAlg64(parms, pins, sectors, AlgorithmTypes::ALGO_TYPE_STDNAND) {
    CtorInit();
}

StdNand::~StdNand() { dbgprintf("StdNand dtor\n"); }

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                            u32 die1, u32 die2, u32 die3, u32 die4, u32 die5, bool use8bit) {
    void* mem = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    if (mem == nullptr) return nullptr;
    return new (mem) StdNand(parms, pins, sectors, params, die1, die2, die3, die4, die5, use8bit);
}

void StdNand::CtorInit() {
    dbgprintf("StdNand CtorInit\n");
    m_type |= kTypeInAlignedBuf;
}

int StdNand::Initialize() { return TWAlgorithm::Initialize(); }

u32 StdNand::AlgoTypeGet() { return m_type & 0xFFFF; }
