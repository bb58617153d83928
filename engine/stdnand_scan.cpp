// NAND algorithm: the power-on bad-block scan and the bad-block mark checks.
#include "engine/devopts.h"
#include "engine/stdnand_text.h"
#include "stdnand.h"

using namespace StdNandText;

void StdNand::SetChipECC(u8 state) { m_ChipECCState = state; }

u8 StdNand::QueryExpOnChipECCState(int block) {
    u8 m = m_bHardwareECC ? 0x0F : 0x00;
    return (u8)(m | (u8)m_bb_mgr_p->QueryExpOnChipECCState(block));
}

bool StdNand::IsBlockBad(u32 dut, u32 block) {
    if (block >= m_DevBlocks) Raise(32, __LINE__, kAssertBlockNum);
    return (m_PrimaryBadBlockInfo_p[block] >> dut) & 1;
}

int StdNand::GetBBMarkPages(int) { Raise(33, __LINE__, kNotYetAvailable); }
int StdNand::GetRealBBMarkPage(int, int) { Raise(33, __LINE__, kNotYetAvailable); }
