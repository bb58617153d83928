// NAND algorithm: PLACEHOLDERS for the operations whose units are not in this
// build yet (program, verify, read, erase, blank check, OTP, pre-programmed
// blocks, Flux-Stride). Each raises error 33 (operation not supported)
// through the host with this unit's file name "..\stdnand".
//
// Whoever adds a unit removes its operations from this file.
#include "engine/stdnand_text.h"
#include "stdnand.h"

#define STDNAND_NOT_YET_AVAILABLE() Raise(33, __LINE__, StdNandText::kNotYetAvailable)

// ---- program (Program, ProgramBlock_*, GetProgResult, ProgStatusCheck, pre-programmed blocks)
int StdNand::Program(ImagePageInfo&) { STDNAND_NOT_YET_AVAILABLE(); }
int StdNand::ProgStatusCheck() { STDNAND_NOT_YET_AVAILABLE(); }
int StdNand::GetProgResult(u32, u32*, u32) { STDNAND_NOT_YET_AVAILABLE(); }
int StdNand::ProgramBlock_Std(ImagePageInfo&, u32, u32*) { STDNAND_NOT_YET_AVAILABLE(); }
int StdNand::ProgramBlock_SM(ImagePageInfo&, u32, u32*) { STDNAND_NOT_YET_AVAILABLE(); }
int StdNand::PreProgVeriBlocks() { STDNAND_NOT_YET_AVAILABLE(); }
// Runs at the end of every power-up: with no pre-programmed blocks there is
// nothing to select again, and the count handed back is 0.
int StdNand::PreProgVeriBlocksFlagRestore() {
    if (m_bb_mgr_p == nullptr || m_bb_mgr_p->GetNumBlocksPreProg() == 0) return 0;
    STDNAND_NOT_YET_AVAILABLE();
}

// ---- verify and read
int StdNand::Verify(ImagePageInfo&) { STDNAND_NOT_YET_AVAILABLE(); }
int StdNand::VerifyBlock_Std(ImagePageInfo&, u32, u32*) { STDNAND_NOT_YET_AVAILABLE(); }
int StdNand::VerifyBlock_SM(ImagePageInfo&, u32, u32*) { STDNAND_NOT_YET_AVAILABLE(); }
int StdNand::Read(ImagePageInfo&) { STDNAND_NOT_YET_AVAILABLE(); }
int StdNand::VerifySecProt() {
    SwitchToDie(0);
    return 0;
}
int StdNand::ReadSecProt() {
    SwitchToDie(0);
    return 0;
}

// ---- erase and blank check
int StdNand::Erase() { STDNAND_NOT_YET_AVAILABLE(); }
int StdNand::EraseBlock(u32, u32*, u32*) { STDNAND_NOT_YET_AVAILABLE(); }
int StdNand::BlankCheck() { STDNAND_NOT_YET_AVAILABLE(); }

// ---- OTP area
int StdNand::BlankCheckOTP() { STDNAND_NOT_YET_AVAILABLE(); }
int StdNand::ProgramOTP(ImagePageInfo&) { STDNAND_NOT_YET_AVAILABLE(); }
int StdNand::VerifyOTP(ImagePageInfo&) { STDNAND_NOT_YET_AVAILABLE(); }
int StdNand::ReadOTP(ImagePageInfo&) { STDNAND_NOT_YET_AVAILABLE(); }
