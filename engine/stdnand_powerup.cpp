// NAND algorithm: power-up, ID check and power-down.
#include "engine/devopts.h"
#include "engine/stdnand_text.h"
#include "stdnand.h"

using namespace StdNandText;

void StdNand::InitAPIParams(NAND_API_PARMS* parms) {
    *parms = NAND_API_PARMS{};
    parms->PageSize = m_PageWords;
    const u32 cycles = AddressCycleCount();
    if (cycles == 0) Raise(552, __LINE__, kAleStyleInvalid);
    parms->NumAddrBytes = cycles;
    parms->BusWidth = m_DataWidth;
    parms->WaitStates = m_SeqOption;
    parms->TwoByteReadCmd = LargePage() ? 1 : 0;
    parms->uSdelayBusyPoll = m_uSdelayBusyPoll;
}

int StdNand::PowerUp() { Raise(33, __LINE__, kNotYetAvailable); }
int StdNand::PowerDown() { Raise(33, __LINE__, kNotYetAvailable); }
int StdNand::IDCheck() { Raise(33, __LINE__, kNotYetAvailable); }
int StdNand::SetUpPrePowerUp() { Raise(33, __LINE__, kNotYetAvailable); }
int StdNand::SetUpPostPowerUp() { Raise(33, __LINE__, kNotYetAvailable); }
