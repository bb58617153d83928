// NAND algorithm: the one-time-programmable area. A device whose definition
// carries an OTP description (NAND_OTP_Info) reaches its OTP pages through a
// vendor entry sequence instead of the normal block addressing; each OTP page
// holds the bytes of one image sector. After a successful program, verify,
// read or blank check of the image blocks the data operation runs one OTP
// pass over the description's records (ReadOTP, VerifyOTP, ProgramOTP,
// BlankCheckOTP). Without a description there is no OTP area and every OTP
// operation is a pass with nothing to do.
//
// Per record and die: die reset (which also leaves the OTP area of the page
// before), entry command bytes, read or program command, the address with
// the record's column and row, then the final read byte or the data and the
// confirm byte, the host's step wait, a ready wait, and the data transfer or
// compare. A program's status is read and a failing socket reported.
#include "LM_Phapi.h"
#include "engine/devopts.h"
#include "engine/stdnand_ops.h"
#include "engine/stdnand_otptext.h"
#include "ose.h"
#include "regaccess.h"
#include "stdnand.h"

using namespace StdNandOtpText;

namespace {

constexpr u32 kSettleWait = 50000;  // host wait before the first OTP read of a pass
constexpr u32 kStepWait = 5;        // host wait after each OTP page command

}  // namespace

int StdNand::ReadOTP(ImagePageInfo& info) { return OTPPass(&info, AlgorithmTypes::READ); }

int StdNand::VerifyOTP(ImagePageInfo& info) { return OTPPass(&info, AlgorithmTypes::VERIFY); }

int StdNand::ProgramOTP(ImagePageInfo& info) { return OTPPass(&info, AlgorithmTypes::PROGRAM); }

int StdNand::BlankCheckOTP() { return OTPPass(nullptr, AlgorithmTypes::BLANK_CHECK); }

int StdNand::OTPPass(ImagePageInfo* info, DEV_OP_E op) {
    const NAND_OTP_Info* otp = m_pOTPInfo;
    if (otp == nullptr) return 0;  // no OTP area
    const bool blank = info == nullptr;
    if (blank) dbgprintf("%s", kBlankCheckOTP);
    const bool program = op == AlgorithmTypes::PROGRAM;
    const u32 records = otp->records != nullptr ? otp->num_records : 0;
    const u32 entry_len = otp->entry_len < NAND_OTP_MAX_ENTRY ? otp->entry_len : NAND_OTP_MAX_ENTRY;
    const bool wide = m_DataWidth == 16;
    const u32 word_bytes = wide ? 2 : 1;
    const RegAddr single = SingleSktBaseAddrGet();

    // The request's sectors and the image position of its first one.
    u64 req_beg = 0, req_end = 0, base = 0;
    if (!blank) {
        req_beg = info->first_block;
        req_end = (u64)info->first_block + info->num_blocks;
        u32 base_size = 0;
        SectorPosGet(info->first_block, &base, &base_size);
    }

    StdNandOps::DutStateGuard duts(this);
    bool settle = op == AlgorithmTypes::READ;
    int r = 0;
    for (u32 i = 0; i < records && r == 0; ++i) {
        const NAND_OTP_Page& rec = otp->records[i];
        if (!blank && (rec.sector < req_beg || rec.sector >= req_end)) continue;
        const bool selected = m_flashapi_p->BlockSelectedGet(1, rec.sector);
        if (!selected && !(blank && m_bForceOTPBlankCheck)) continue;
        if (op == AlgorithmTypes::READ) dbgprintf(kReadOTP, (int)i);
        if (op == AlgorithmTypes::VERIFY) dbgprintf(kVerifyOTP, (int)i);
        if (program) dbgprintf(kProgramOTP, (int)i);

        u64 pos = 0;
        u32 words = 0;
        SectorPosGet(rec.sector, &pos, &words);
        u8* data = nullptr;
        if (!blank && words != 0) {
            // The sector's bytes must lie in the host's window as a whole:
            // a read never writes past it, a one-time page never takes a part.
            const u64 bytes = (u64)words * word_bytes;
            const u64 room =
                (info->beg_data_p != nullptr && info->end_data_p >= info->beg_data_p)
                    ? (u64)(info->end_data_p - info->beg_data_p) + 1
                    : 0;
            const u64 off = pos >= base ? (pos - base) * m_DataWidth / 8 : room;
            if (off >= room || bytes > room - off) RaiseF(40, __LINE__, kOtpOutsideWindow, (int)rec.sector);
            data = info->beg_data_p + off;
        }

        // An OTP page address is the device's own: no scheme translation.
        u32 dieblocks[4], dies[4];
        BlockNumTranslate(rec.device_block, nullptr, dieblocks, dies);
        for (u32 d = 0; d < 4; ++d)
            if (dieblocks[d] == BadBlockMgr::BLOCK_UNMAPPED) dieblocks[d] = rec.device_block;
        const u32 addr = rec.column + DeviceAddrCompute(dieblocks[0], rec.page);

        for (u32 die = 0; die < DieCount() && r == 0; ++die) {
            if (!CheckDieExist(die, dies) || !SwitchToDie(die, dies)) continue;
            CeLow();
            if (ResetDie() != 0) {
                r = program ? 6 : 12;
                break;
            }
            if (settle) {
                m_flashapi_p->OtpSettleWait(kSettleWait);
                settle = false;
            }
            CeLow();
            for (u32 k = 0; k < entry_len; ++k) CmdWrite(otp->entry[k]);
            CmdWrite(program ? CMD_PROGRAM : CMD_READ);
            if (Opt1() & DevOpt::kOpt1CePulseAfterCmd) CePulse();
            AddressCycles(dieblocks, rec.page, rec.column, false);
            if (program) {
                CeLow();
                if (wide)
                    m_nandapi_p->DataWriteBuff16(reinterpret_cast<const u16*>(data), words);
                else
                    m_nandapi_p->DataWriteBuff8(data, words);
                if (otp->flags & NAND_OTP_CONFIRM_AFTER_DATA) CmdWrite(otp->confirm_cmd);
            } else if (otp->flags & NAND_OTP_FINAL_AFTER_ADDR) {
                CmdWrite(otp->final_cmd);
            }
            CeLow();
            m_flashapi_p->OtpStepWait(kStepWait);

            if (program) {
                // The page's status: ready, not protected, passed.
                const u16 want = (u16)(m_ReadyBit | 0x80);
                CmpValueSet(want);
                CmpMaskSet((u16)~(m_ReadyBit | 0x81));
                CmdWrite(CMD_STATUS);
                u16 m = 0;
                for (u32 pass = 0; pass < m_devparms_p->program_timeout; ++pass) {
                    m = GangRead();
                    if (m == 0) break;
                    if (Opt3() & DevOpt::kOpt3RepeatCommands) CmdWrite(CMD_STATUS);
                    IdleLoop(10);
                }
                if (m != 0 && MisCompare(AlgorithmTypes::PROGRAM, (u8)(m & 0xFF), addr, want) == 0) r = 6;
                continue;
            }

            // Data output only once the page is in the chips' registers.
            const int stopped_result = op == AlgorithmTypes::READ ? 12 : op == AlgorithmTypes::VERIFY ? 11 : 3;
            if (BusyWait((int)m_read_timeout, AlgorithmTypes::READ, (int)addr, true) != 0) {
                r = stopped_result;
                break;
            }
            CmdWrite(CMD_READ);  // back from status to data output

            if (op == AlgorithmTypes::READ) {
                if (wide) {
                    u16* out = reinterpret_cast<u16*>(data);
                    for (u32 k = 0; k < words; ++k) out[k] = RegRead16(single);
                } else {
                    for (u32 k = 0; k < words; ++k) data[k] = (u8)(RegRead16(single) & 0xFF);
                }
                continue;
            }
            CmpMaskSet(m_BusCompMask);
            if (blank) CmpValueSet(0xFFFF);
            for (u32 k = 0; k < words; ++k) {
                u16 expected = 0xFFFF;
                if (!blank) {
                    expected = wide ? reinterpret_cast<const u16*>(data)[k] : data[k];
                    CmpValueSet(expected);
                }
                const u16 m = GangRead();
                if (m != 0 && MisCompare(op, (u8)(m & 0xFF), addr + k, expected) == 0) {
                    r = stopped_result;
                    break;
                }
            }
        }
    }
    if (blank && r == 0) dbgprintf("%s", kBlankCheckOTPDone);
    return r;
}
