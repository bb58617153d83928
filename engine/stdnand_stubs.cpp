// NAND algorithm: PLACEHOLDERS for the operations whose units are not in this
// build yet (program, verify, read, erase, blank check, OTP, pre-programmed
// blocks, Flux-Stride). Each raises error 33 (operation not supported)
// through the host with this unit's file name "..\stdnand".
//
// Whoever adds a unit removes its operations from this file.
#include "engine/stdnand_text.h"
#include "stdnand.h"

#define STDNAND_NOT_YET_AVAILABLE() Raise(33, __LINE__, StdNandText::kNotYetAvailable)

// ---- program: stdnand_program.cpp

// ---- verify and read: stdnand_verify.cpp (the two protect checks stay here)
int StdNand::VerifySecProt() {
    SwitchToDie(0);
    return 0;
}
int StdNand::ReadSecProt() {
    SwitchToDie(0);
    return 0;
}

// ---- erase and blank check: stdnand_erase.cpp
