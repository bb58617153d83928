// NAND algorithm: construction, the factories, the job settings, the FPGA
// interface object and the bad-block scheme built by Initialize, capability
// queries and destruction.
#include "stdnand.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "engine/device_def.h"
#include "engine/devopts.h"
#include "engine/fpga_regs.h"
#include "engine/stdnand_text.h"
#include "ose.h"

using namespace StdNandText;

namespace {

// Socket adapters of the older generation: the FPGA drives their NAND lines
// in legacy mode.
const u32 kLegacyAdapters[24] = {
    110, 111, 112, 113, 114, 115, 120, 121, 122, 123, 130, 131,
    132, 133, 140, 141, 142, 150, 151, 160, 161, 170, 171, 180,
};

// Pins of the legacy adapters.
const u32 kLegacyPinWE = 0xA6;
const u32 kLegacyPinRE = 0xA7;
const u32 kLegacyPinALE = 0xA5;
const u32 kLegacyPinCLE = 0xA4;
const u32 kPinSE = 0xA9;
const u32 kPinCEDefault = 8;

// Entries of the default mark descriptor of 16-bit small-page devices.
const u32 kDescriptorEntries = 33;
// One code per spare word, so a spare word number is also the index of its code, and the end code
// of a full-length descriptor sits at index 32.
const u32 kDescriptorCodes = 32;  // codes before the end code
const u16 kDescriptorEnd = 0x000F;

// Module-wide state (one StdNand per load; its construction is the load).
bool g_qs_disabled = false;
// Writable on purpose: ReadMarkSettings rewrites it from the job settings, and
// DefaultBBMarkDescriptor hands out this array itself, not a copy.
u16 g_default_descriptor[kDescriptorEntries];

// Called from CtorInit, so the Flux-Stride switch and any descriptor changes made for an earlier
// object do not carry over to a new one.
void ModuleStateReset() {
    g_qs_disabled = false;
    // Code 2 for spare word 0, zeros for words 1 to 5 and the end code at index 6; the loop fills
    // the remaining entries with 0.
    const u16 init[] = {2, 0, 0, 0, 0, 0, kDescriptorEnd};
    for (u32 i = 0; i < kDescriptorEntries; ++i)
        g_default_descriptor[i] = i < sizeof init / sizeof init[0] ? init[i] : 0;
}

bool IsLegacyAdapter(u32 adapter) {
    for (u32 a : kLegacyAdapters)
        if (a == adapter) return true;
    return false;
}

// Verify Level -> verify step.
bool VerifyStepOf(u32 level, u8* step) {
    // The step is 100 divided by the level, so level 25 gives 4. Any other level leaves the step
    // untouched and returns false, which ReadSettings turns into error 553.
    switch (level) {
    case 100: *step = 1; return true;
    case 50: *step = 2; return true;
    case 25: *step = 4; return true;
    case 10: *step = 10; return true;
    default: return false;
    }
}

// A descriptor code rewritten for the compare mask "BB: mark mask" gives.
u16 DescriptorCodeForMask(u16 code, u16 mask) {
    // Codes 1 to 6 form pairs of an odd and an even code, one pair per mask. Everything else,
    // including 0 and the end code 0x000F, passes through unchanged.
    const bool is_or = code == 2 || code == 4 || code == 6;
    const bool is_and = code == 1 || code == 3 || code == 5;
    if (!is_or && !is_and) return code;
    u16 base;
    // The mask selects the pair, named by its odd code. A mask outside these three has no pair, so
    // the code stays as it was.
    if (mask == 0x0000)
        base = 1;
    else if (mask == 0xFF00)
        base = 3;
    else if (mask == 0x00FF)
        base = 5;
    else
        return code;
    // The odd or even kind survives the change of pair: code 2 with mask 0xFF00 has base 3 and
    // becomes 4, while code 5 with mask 0x0000 becomes 1.
    return is_or ? (u16)(base + 1) : base;
}

}  // namespace

// On the 32-bit product the aligned buffer holds this object, the FPGA
// interface object and the largest scheme object (LM_SCHEME_OBJ_CAPACITY).
static_assert(sizeof(void*) != 4 ||
                  ((sizeof(StdNand) + 3) & ~3u) + ((sizeof(NANDHardwareAPI) + 3) & ~3u) <= LM_ALIGNED_BUF_SIZE - LM_SCHEME_OBJ_CAPACITY,
              "StdNand and NANDHardwareAPI leave no room for the largest scheme");

u16* StdNand::DefaultBBMarkDescriptor() { return g_default_descriptor; }
bool StdNand::FluxStrideDisabled() { return g_qs_disabled; }

// ------------------------------------------------------------- construction

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params, bool use8bit)
    : FlashAlg64(parms, pins, sectors, AlgorithmTypes::ALGO_TYPE_STDNAND) {
    m_DevBlocks = params->blocks;
    m_ImgBlocks = params->img_blocks;
    m_PagesPerBlock = params->pages_per_block;
    m_BlkBadMax = params->max_bad_blocks;
    m_MainWords = params->main_words;
    m_SpareWords = params->spare_words;
    m_AleStyle = params->address_style;
    m_read_timeout = params->read_timeout;
    m_second_timeout = params->second_timeout;
    m_pinCE = kPinCEDefault;
    m_bUse8BitBadBlockMarking = use8bit;
    // Has to follow the assignments above, because it derives the page size from the word counts
    // and the mark position from the 8-bit marking flag. It also has to precede the test below,
    // because it sets m_bLegacyAdapter.
    CtorInit();
    if (m_bLegacyAdapter) {
        m_pinWE = kLegacyPinWE;
        m_pinRE = kLegacyPinRE;
        m_pinALE = kLegacyPinALE;
        m_pinCLE = kLegacyPinCLE;
        m_pinSE = kPinSE;
    } else {
        m_CtorErrorLine = __LINE__;
        CtorFail(kObsoleteCtor);
    }
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params, u32 die1, u32 die2,
                 u32 die3, u32 die4, u32 die5, bool use8bit)
    : StdNand(parms, pins, sectors, params, nullptr, nullptr, die1, die2, die3, die4, die5, use8bit) {}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params, NAND_OTP_Info* otp,
                 u32 die1, u32 die2, u32 die3, u32 die4, u32 die5, bool use8bit)
    : StdNand(parms, pins, sectors, params, otp, nullptr, die1, die2, die3, die4, die5, use8bit) {}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params, NAND_OTP_Info* otp,
                 NandDieInfo* dies, u32 die1, u32 die2, u32 die3, u32 die4, u32 die5, bool use8bit)
    : FlashAlg64(parms, pins, sectors, AlgorithmTypes::ALGO_TYPE_STDNAND) {
    CtorFinish(params, otp, dies, die1, die2, die3, die4, die5, use8bit);
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params, NAND_OTP_Info* otp,
                 NandDieInfo* dies, DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type, u64 die1, u64 die2,
                 u64 die3, u64 die4, u64 die5, bool use8bit)
    : FlashAlg64(parms, pins, nullptr, type) {
    // This form describes the image by sector groups, so the base class received null for the
    // plain sector list.
    m_sector_groups_p = groups;
    m_devparms64_p = parms64;
    CtorFinish(params, otp, dies, die1, die2, die3, die4, die5, use8bit);
}

void StdNand::CtorFinish(const StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies, u64 die1, u64 die2,
                         u64 die3, u64 die4, u64 die5, bool use8bit) {
    ParamsPinsSet(params);
    m_pOTPInfo = otp;
    m_DieInfo_p = dies;
    m_DieValues[0] = die1;
    m_DieValues[1] = die2;
    // The fifth value is stored third. SchemeBuild reads the array by index (0 and 3 for the
    // available range, 1 and 4 for the image range, 2 for the user maximum), so the order here and
    // there must change together.
    m_DieValues[2] = die5;
    m_DieValues[3] = die3;
    m_DieValues[4] = die4;
    m_bUse8BitBadBlockMarking = use8bit;
    CtorInit();
    CtorCheckPins();
}

void StdNand::ParamsPinsSet(const StdNandParamsPins* params) {
    m_DevBlocks = params->blocks;
    m_ImgBlocks = params->img_blocks;
    m_PagesPerBlock = params->pages_per_block;
    m_BlkBadMax = params->max_bad_blocks;
    m_MainWords = params->main_words;
    m_SpareWords = params->spare_words;
    m_AleStyle = params->address_style;
    m_read_timeout = params->read_timeout;
    m_second_timeout = params->second_timeout;
    m_pinWE = params->pin_we;
    m_pinRE = params->pin_re;
    m_pinALE = params->pin_ale;
    m_pinCLE = params->pin_cle;
    m_pinCE = params->pin_ce;
    m_pinSE = params->pin_se;
    m_SchemeSettingName = params->scheme_setting_name;
    m_BlockOffset = params->block_offset;
    m_SeqOption = params->sequencer_option;
}

// Only records the failure, because no host is available to raise it yet; Finish looks at
// m_CtorError once the constructor has returned.
void StdNand::CtorCheckPins() {
    if (m_devparms_p->adapter == K317_ADAPTER && m_pinSE != kPinSE) {
        m_CtorErrorLine = __LINE__;
        CtorFail(kPinSEOnK317);
    }
}

void StdNand::CtorFail(const char* msg) {
    if (m_CtorError != 0) return;  // the first failure is the one reported
    m_CtorError = 552;
    m_CtorErrorMsg = msg;
}

// Common part of every constructor. The caller must already have set the word counts and the 8-bit
// marking flag; the adapter, bus width and options come from the device parameters. It also resets
// the module-wide state, so building an object affects more than that object.
void StdNand::CtorInit() {
    dbgprintf(kCtorInit);
    ModuleStateReset();
    ScanModuleStateReset();
    m_type |= kTypeInAlignedBuf;

    m_ChipECCState = 0xF0;
    m_ReadyBit = DevOpt::kDefaultReadyBit;
    m_VerifyStep = 1;
    m_bCheckBBMarkInData = 1;
    m_BBHandlingType = 1;
    m_MarkStyle = BBMARK_DEFAULT;
    m_BlocksToMarkResult = 2;
    m_QSStreamPos = ~(u64)0;
    m_FirstOpFlags = 0xFF;
    // The largest possible budget, so no socket starts out short of allowed bit errors.
    for (auto& a : m_DutErrBitsLeft) a = 0xFFFFFFFFu;

    m_DataWidth = m_devparms_p->bus_width;
    // Set bits are left out of a compare: an 8-bit bus carries nothing in the upper byte, while a
    // 16-bit bus compares all bits.
    m_BusCompMask = m_DataWidth == 8 ? 0xFF00 : 0x0000;
    const u32 pos = m_devparms_p->bb_mark_position;
    // A position from the device parameters wins over the defaults by bus width. It is not final:
    // ReadMarkSettings may replace it, and after that a non-zero offset from the scheme in
    // SchemeBuild.
    if (pos & DevOpt::kMarkPosGiven) {
        m_BBMarkCompMask = m_BusCompMask;
        m_BadBlkmarkOffset = pos & DevOpt::kMarkPosOffsetMask;
    } else if (m_DataWidth == 8) {
        m_BBMarkCompMask = 0xFF00;
        m_BadBlkmarkOffset = 5;
    } else if (m_bUse8BitBadBlockMarking) {
        m_BBMarkCompMask = 0;
        // Counted in 16-bit words: spare byte 5, the position used on an 8-bit bus, lies in word 5
        // / 2 = 2.
        m_BadBlkmarkOffset = 2;
    } else {
        m_BBMarkCompMask = 0;
        m_BadBlkmarkOffset = 0;
    }
    m_bResetBeforeProg = (Opt2() & DevOpt::kOpt2ResetBeforeProgram) != 0;
    m_bResetBeforeRead = (Opt2() & DevOpt::kOpt2ResetBeforeRead) != 0;
    m_bLegacyAdapter = IsLegacyAdapter(m_devparms_p->adapter);

    // The nothrow form lets a failed allocation be recorded like the other constructor errors. One
    // array may then exist without the other, which the destructor's delete[] on null tolerates.
    m_BlocksToMarkCount = new (std::nothrow) int[MAX_SOCKET_NUM];
    m_BlocksToMarkList = new (std::nothrow) u32*[MAX_SOCKET_NUM];
    if (m_BlocksToMarkCount == nullptr || m_BlocksToMarkList == nullptr) {
        m_CtorError = 553;
        m_CtorErrorMsg = kNoMemBlocksToMark;
        m_CtorErrorLine = __LINE__;
    } else {
        for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
            m_BlocksToMarkCount[d] = 0;
            m_BlocksToMarkList[d] = nullptr;
        }
    }

    m_PageWords = m_MainWords + m_SpareWords;
    // Words are bus words: 1056 words on a 16-bit bus and 2112 words on an 8-bit bus both give
    // 2112 bytes.
    m_PageBytes = m_PageWords * m_DataWidth / 8;
}

// Last step of each factory: passes on a good object and takes a failed one apart. The error
// fields are copied out first, because the object's memory is given back before the error is
// reported.
StdNand* StdNand::Finish(StdNand* obj) {
    if (obj == nullptr || obj->m_CtorError == 0) return obj;
    const u32 code = obj->m_CtorError;
    const u16 line = obj->m_CtorErrorLine;
    const char* msg = obj->m_CtorErrorMsg;
    // Called explicitly because the object was built by placement new and the class's operator
    // delete does nothing; the memory goes back separately through AlignedBufFree.
    obj->~StdNand();
    LM_Phapi::AlignedBufFree(obj);
    // Without a host (the normal case: the object is built before signal 3)
    // the error goes to the debug channel and the caller gets no algorithm.
    LM_Phapi::ExceptionThrow(code, line, kFile, msg);
    return nullptr;
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params, bool use8bit) {
    void* mem = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    if (mem == nullptr) return nullptr;
    return Finish(new (mem) StdNand(parms, pins, sectors, params, use8bit));
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params, u32 die1,
                            u32 die2, u32 die3, u32 die4, u32 die5, bool use8bit) {
    void* mem = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    if (mem == nullptr) return nullptr;
    return Finish(new (mem) StdNand(parms, pins, sectors, params, die1, die2, die3, die4, die5, use8bit));
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, u32 die1, u32 die2, u32 die3, u32 die4, u32 die5, bool use8bit) {
    void* mem = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    if (mem == nullptr) return nullptr;
    return Finish(new (mem) StdNand(parms, pins, sectors, params, otp, die1, die2, die3, die4, die5, use8bit));
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, NandDieInfo* dies, u32 die1, u32 die2, u32 die3, u32 die4, u32 die5,
                            bool use8bit) {
    void* mem = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    if (mem == nullptr) return nullptr;
    return Finish(new (mem) StdNand(parms, pins, sectors, params, otp, dies, die1, die2, die3, die4, die5, use8bit));
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                            AlgorithmTypes::ALGO_TYPE_E type, u64 die1, u64 die2, u64 die3, u64 die4, u64 die5,
                            bool use8bit) {
    void* mem = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    if (mem == nullptr) return nullptr;
    return Finish(new (mem) StdNand(parms, pins, groups, params, otp, dies, parms64, type, die1, die2, die3, die4, die5,
                                    use8bit));
}

// Also runs on an object whose constructor check failed, so each member may still be null. The die
// records are not freed, since m_DieInfo_p points either to the caller's records or to
// m_DefaultDie inside this object.
StdNand::~StdNand() {
    dbgprintf(kDtor);
    if (m_nandapi_p) {
        NANDHardwareAPI* api = m_nandapi_p;
        m_nandapi_p = nullptr;
        api->DeleteObj();
    }
    if (m_bb_mgr_p) {
        BadBlockMgr* mgr = m_bb_mgr_p;
        m_bb_mgr_p = nullptr;
        mgr->DeleteObj();
    }
    HostFree(m_PrimaryBadBlockInfo_p);
    HostFree(m_SecondaryBadBlockInfo_p);
    HostFree(m_PageBuf_p);
    HostFree(m_pPageFreeStatus);
    HostFree(m_pBlockLastFreeSpaceBgnPage);
    HostFree(m_PreProgBlocks_p);
    m_PrimaryBadBlockInfo_p = m_SecondaryBadBlockInfo_p = m_PageBuf_p = m_pPageFreeStatus = nullptr;
    m_pBlockLastFreeSpaceBgnPage = nullptr;
    m_PreProgBlocks_p = nullptr;
    // These arrays come from new[], unlike the buffers above, which belong to the host's allocator
    // and must go back through HostFree.
    delete[] m_BlocksToMarkCount;
    delete[] m_BlocksToMarkList;
    delete[] m_PowerUpSnapshot_p;
    delete[] m_SchemeMarkBlocks_p;
    m_SchemeMarkBlocks_p = nullptr;
    m_BlocksToMarkCount = nullptr;
    m_BlocksToMarkList = nullptr;
    m_PowerUpSnapshot_p = nullptr;
    m_pOTPInfo = nullptr;
}

// ------------------------------------------------------------ host helpers

void StdNand::Raise(u32 code, u16 line, const char* msg) const {
    // A registered host gets the error first; ExcErrorMsg is reached without a host or if
    // ErrorRaise comes back.
    if (m_flashapi_p) m_flashapi_p->ErrorRaise(code, line, kFile, msg);
    ExcErrorMsg(code, line, kFile, msg);
}

void StdNand::RaiseF(u32 code, u16 line, const char* fmt, ...) const {
    char msg[256];
    va_list ap;
    va_start(ap, fmt);
    // Text beyond 255 characters is cut, and the result is always terminated.
    std::vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    Raise(code, line, msg);
}

void StdNand::EvtLog(const char* text) const {
    if (m_flashapi_p) m_flashapi_p->EvtLogPost(text);
}

void StdNand::EvtLogF(const char* fmt, ...) const {
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    EvtLog(text);
}

bool StdNand::SettingGet(const char* name, u32* value) const {
    // False without a host as well as for a setting that is not there, so callers keep the default
    // they already hold.
    return m_flashapi_p != nullptr && m_flashapi_p->SFValueGet(name, value);
}

void* StdNand::HostAlloc(u32 bytes, const char* msg) const {
    void* p = m_flashapi_p ? m_flashapi_p->BufAlloc(bytes) : nullptr;
    // Because Raise does not return, callers may use the result without a null check. The reported
    // line is the same for every allocation; the message is what tells them apart.
    if (p == nullptr) Raise(553, __LINE__, msg);
    return p;
}

void StdNand::HostFree(void* p) const {
    // Without a host nothing can have been allocated through HostAlloc, so doing nothing is right
    // when the destructor runs before Initialize.
    if (p != nullptr && m_flashapi_p != nullptr) m_flashapi_p->BufFree(p);
}

u32 StdNand::DieCount() const { return DevOpt::DieCount(Opt3()); }

// --------------------------------------------------------------- Initialize

int StdNand::Initialize() {
    dbgprintf(kBuiltAt, __DATE__ " " __TIME__);
    if (m_flashapi_p == nullptr) {
        // Nothing can be set up without the host (it owns settings and memory).
        dbgprintf("StdNand::Initialize: no host interface\n");
        return 0;
    }
    ScanTablesAlloc();
    TWAlgorithm::Initialize();  // the host's port words
    FpgaInterfaceInit();
    // Has to come before SchemeBuild, which hands the bad-block limit to the scheme and may then
    // replace the mark offset read here.
    ReadMarkSettings();
    dbgprintf(kBBSettings, (int)m_BlkBadMax, (int)m_BadBlkmarkOffset, (unsigned)m_BBMarkCompMask);
    BusyPollDelaySet();
    SequencerPinsInit();
    BadBlockMgr::GetAllBBSchemes();  // the registry's listing
    // The later steps that use m_bb_mgr_p do not test it for null; they rely on this step raising
    // an error when there is no scheme.
    SchemeBuild();
    // Needs the FPGA interface object for the version check, and must come before
    // FreePageTablesInit and FluxStrideSetUp, which act on the skip flags it reads.
    ReadSettings();
    DutRegistersGet();
    ReadyBitSet();
    PageBufferInit();
    FreePageTablesInit();
    ReadStyleSetting();
    DiesSet();
    DeviceOptionsLog();
    PreProgTableInit();
    AddressFormatLog();
    ReadSafetySettings();
    FluxStrideSetUp();
    ExtraIDsRead();
    return 0;
}

// Tables of the power-up and the power-down bad-block scans (one byte per
// device block).
void StdNand::ScanTablesAlloc() {
    // The null test lets Initialize run again on the same object without allocating a second
    // table.
    if (m_PrimaryBadBlockInfo_p == nullptr)
        m_PrimaryBadBlockInfo_p = static_cast<u8*>(HostAlloc(m_DevBlocks, kNoMemPrimary));
    if (m_SecondaryBadBlockInfo_p == nullptr)
        m_SecondaryBadBlockInfo_p = static_cast<u8*>(HostAlloc(m_DevBlocks, kNoMemSecondary));
}

// The FPGA interface object, created once and set up with the host.
void StdNand::FpgaInterfaceInit() {
    if (m_nandapi_p == nullptr) m_nandapi_p = NANDHardwareAPI::CreateObj();
    if (m_nandapi_p == nullptr || m_nandapi_p->Initialize(m_flashapi_p, m_bLegacyAdapter != 0) != 0)
        Raise(552, __LINE__, kNandApiInitFailed);
}

// The sequencer's delay before its first busy poll, from the device options.
void StdNand::BusyPollDelaySet() {
    const u32 n = (Opt2() >> DevOpt::kOpt2BusyPollDelayShift) & DevOpt::kOpt2BusyPollDelayMask;
    // Doubles and adds 50 at each step: n = 1 gives 50, n = 2 gives 150 and n = 3 gives 350.
    m_uSdelayBusyPoll = n == 0 ? 0 : 50u * ((1u << n) - 1u);
    dbgprintf(kBusyPollDelay, (int)m_uSdelayBusyPoll);
}

// The bad-block scheme of the job, built once from the device geometry and
// the die values; error 553 when there is none.
void StdNand::SchemeBuild() {
    // A later Initialize keeps the existing scheme, so changed limits or settings do not reach it
    // through this record.
    if (m_bb_mgr_p == nullptr) {
        BadBlockMgr::BB_SCHEME_PARAMS rec;
        rec.dev_blocks = m_DevBlocks;
        rec.img_blocks = m_ImgBlocks;
        rec.pages_per_blk = m_PagesPerBlock;
        rec.blk_bad_max = m_BlkBadMax;
        rec.mainarea_words = m_MainWords;
        rec.spare_words = m_SpareWords;
        rec.api_p = m_flashapi_p;
        rec.data_width = m_DataWidth;
        // The constructor's values 1 and 3 bound the available blocks, 2 and 4 the image blocks,
        // and 5 is the user maximum. The scheme takes 32-bit values, so the upper halves are
        // dropped.
        rec.die_avail_beg = (u32)m_DieValues[0];
        rec.die_img_beg = (u32)m_DieValues[1];
        rec.die_avail_end = (u32)m_DieValues[3];
        rec.die_img_end = (u32)m_DieValues[4];
        rec.dev_user_max = (u32)m_DieValues[2];
        m_bb_mgr_p = BadBlockMgr::Construct(&rec, m_SchemeSettingName);
        if (m_bb_mgr_p != nullptr) {
            const u32 off = m_bb_mgr_p->GetBadBlockMarkOffset();
            // Zero means that the scheme names no offset of its own, and the one from the device
            // or the settings stays. Otherwise the low byte counts: 0x0105 gives offset 5.
            if (off != 0) m_BadBlkmarkOffset = off & 0xFF;
            m_bb_mgr_p->Initialize();
            m_bb_mgr_p->NewImageDataNotify();
            m_bSchemeReady = 1;
        }
    }
    if (!m_bSchemeReady) Raise(553, __LINE__, kInitFailed);
}

// The per-DUT FPGA registers: read-back data, per-DUT data and its select.
void StdNand::DutRegistersGet() {
    FlashProgAPI* host = m_flashapi_p;
    for (u32 d = 0; d < 4; ++d) {
        m_DutReadReg[d] = host->FpgaRegAddrGet(FpgaReg::kDutReadBack0 + d);
        m_DutDataReg[d] = host->FpgaRegAddrGet(FpgaReg::kDutData0 + d);
    }
    m_DutSelReg = host->FpgaRegAddrGet(FpgaReg::kDutDataSelect);
}

// The status bit that reads ready: the device's own, else the default.
void StdNand::ReadyBitSet() {
    if (Opt1() & DevOpt::kOpt1ReadyBitGiven) {
        // The option field holds a bit number, not a mask: 6 gives 1 << 6 = 0x40.
        m_ReadyBit = (u16)(1u << ((Opt1() >> DevOpt::kOpt1ReadyBitShift) & DevOpt::kOpt1ReadyBitMask));
        dbgprintf(kReadyBit, (unsigned)m_ReadyBit);
    } else {
        m_ReadyBit = DevOpt::kDefaultReadyBit;
    }
}

// One page of 0xFF bytes.
void StdNand::PageBufferInit() {
    if (m_PageBuf_p == nullptr) m_PageBuf_p = static_cast<u8*>(HostAlloc(m_PageBytes, kNoMemPageBuffer));
    std::memset(m_PageBuf_p, 0xFF, m_PageBytes);
}

// With free pages or the last free space skipped: the free-page map (no page
// free yet) and each block's first page of its last free space (none yet).
void StdNand::FreePageTablesInit() {
    // Both tables are made when either option is on, so code working for one of them finds both.
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return;
    if (m_bSkipFreePages) dbgprintf(kSkipFreePages);
    if (m_bSkipLastFreeSpace) dbgprintf(kSkipLastFreeSpace);
    // One bit per page, rounded up to whole bytes.
    const u32 map_bytes = (u32)(((u64)m_ImgBlocks * m_PagesPerBlock + 7) / 8);
    // For 1024 image blocks of 64 pages the map takes (65536 + 7) / 8 = 8192 bytes; the product is
    // formed in 64 bits so that it cannot overflow.
    if (m_pPageFreeStatus == nullptr)
        m_pPageFreeStatus = static_cast<u8*>(HostAlloc(map_bytes, kNoMemPageFreeStatus));
    if (m_pBlockLastFreeSpaceBgnPage == nullptr)
        m_pBlockLastFreeSpaceBgnPage = static_cast<u16*>(HostAlloc(m_ImgBlocks * 2, kNoMemLastFreeSpace));
    std::memset(m_pPageFreeStatus, 0, map_bytes);
    // Filling with 0xFF bytes makes every 16-bit entry 0xFFFF, the value for a block without a
    // last free space.
    std::memset(m_pBlockLastFreeSpaceBgnPage, 0xFF, (size_t)m_ImgBlocks * 2);
}

// Debug lines of the detection, the dies and the device options in force.
void StdNand::DeviceOptionsLog() {
    dbgprintf(kBBDetectionIs, (int)m_BBDetection);
    dbgprintf(kDieNumber, (int)DieCount());
    if (Opt3() & DevOpt::kOpt3DieBlockFromZero) dbgprintf(kSubtractStartBlk);
    if (Opt3() & DevOpt::kOpt3ForceStdEngine) dbgprintf(kForceStdMode);
    if (m_PageBytes % 4 != 0) dbgprintf(kPageNotAligned, (int)m_PageBytes);
    if (m_bb_mgr_p->BBMDisturbBlankCheck()) dbgprintf(kDisturbBlankCheck);
}

// The flags of the scheme's pre-programmed blocks (none taken yet), made anew.
void StdNand::PreProgTableInit() {
    const u32 npre = m_bb_mgr_p->GetNumBlocksPreProg();
    if (npre == 0) return;
    HostFree(m_PreProgBlocks_p);
    // Cleared before the allocation, because HostAlloc may raise an error instead of returning; a
    // stale pointer would then be freed a second time by the destructor.
    m_PreProgBlocks_p = nullptr;
    m_PreProgBlocks_p = static_cast<u8*>(HostAlloc(npre + 5, kNoMemPreProg));
    std::memset(m_PreProgBlocks_p, 0, npre + 5);
    dbgprintf(kPreProgBlocks, (int)npre);
}

// The event log's key to the failure addresses.
void StdNand::AddressFormatLog() {
    EvtLog(kAddrFormat1);
    EvtLog(kAddrFormat2);
}

// Settings of the safety ID check and the hardware ECC.
void StdNand::ReadSafetySettings() {
    u32 v = 0;
    if (SettingGet(kSetSafetyIDCheckOff, &v)) {
        m_bSafetyIDCheckOff = v != 0;
        if (v != 0) EvtLog(kSafetyIDCheckOff);
    }
    // Only the value 1 switches hardware ECC on, unlike the safety ID setting above, where any
    // non-zero value counts.
    if (SettingGet(kSetHardwareECC, &v)) m_bHardwareECC = v == 1;
}

// Whether the Flux-Stride engine may run, and its warnings when it may.
void StdNand::FluxStrideSetUp() {
    // Must run first, because IsSupported reads the switch that these rules set; otherwise the
    // warnings could appear for an engine that is about to be disabled.
    FluxStrideRules();
    if (IsSupported(AlgorithmTypes::ALG_SUPPORT_FLUX_STRIDE, nullptr)) {
        EvtLog(kQSWarn1);
        EvtLog(kQSWarn2);
    }
}

void StdNand::ReadMarkSettings() {
    u32 v = 0;
    // A limit that is not below the number of device blocks is ignored without a message, and the
    // value from the parameter set stays.
    if (SettingGet(kSetBBMaxAllowed, &v) && v < m_DevBlocks) m_BlkBadMax = v;

    const bool small16 = m_DataWidth == 16 && m_MainWords < 1024;
    if (SettingGet(kSetBBMarkPosition, &v) && v < m_SpareWords) {
        if (small16) {
            // The descriptor describes the first 32 spare words only.
            if (v >= kDescriptorCodes) Raise(553, __LINE__, kMarkPosBeyondDescriptor);
            // Clears the whole descriptor, including the default mark at word 0, so that the
            // chosen word is the only one with a mark code.
            for (u32 i = 0; i < kDescriptorCodes; ++i) g_default_descriptor[i] = 0;
            g_default_descriptor[v] = 2;
            // The loop also removed the default end code at index 6. Placing it behind all 32
            // codes keeps a position such as 20 inside the descriptor.
            g_default_descriptor[kDescriptorCodes] = kDescriptorEnd;
        }
        m_BadBlkmarkOffset = v;
    }

    // 0xFFFF would leave no bit to compare, so it counts as no mask given. This step follows the
    // position setting so that it rewrites the code just placed: position 5 with mask 0x00FF turns
    // entry 5 from 2 into 6.
    if (SettingGet(kSetBBMarkMask, &v) && v != 0xFFFF && m_DataWidth != 8 && !m_bUse8BitBadBlockMarking) {
        m_BBMarkCompMask = (u16)v;
        if (small16)
            for (u32 i = 0; i < kDescriptorCodes; ++i)
                g_default_descriptor[i] = DescriptorCodeForMask(g_default_descriptor[i], (u16)v);
    }
}

void StdNand::ReadSettings() {
    FlashProgAPI* host = m_flashapi_p;
    u32 v = 0;
    if (SettingGet(kSetCheckBBMarkInData, &v)) m_bCheckBBMarkInData = v != 0;

    if (SettingGet(kSetErrBitsInPage, &v)) {
        m_ErrBitsAllowedInPage[0] = m_ErrBitsAllowedInPage[1] = v;
        EvtLogF(kErrBitsInPage, (int)v);
        const u16 ver = m_nandapi_p->FPGAVersionGet();
        // More than 14 bits needs one of these two FPGA versions. The next test still applies to
        // them: 300 passes here, then also needs a non-zero ErrBitsAllowedPerSector.
        if (v > 14 && ver != 0xF116 && ver != 0xF117) Raise(553, __LINE__, kErrBitsMax14);
        if (v > 254) {
            if (m_nandapi_p->ErrBitsAllowedPerSector != 0)
                EvtLog(kErrBitsNoSFCheck);
            else
                Raise(553, __LINE__, kErrBitsMax254);
        }
    }

    if (SettingGet(kSetForceOTPBlankCheck, &v)) {
        m_bForceOTPBlankCheck = v != 0;
        if (v != 0) dbgprintf(kForceOTPBlankCheck);
    }

    if (SettingGet(kSetBBHandlingType, &v)) {
        m_BBHandlingType = v;
        if (v == 0) dbgprintf(kEraseBadBlocksAllowed);
    }

    if (SettingGet(kSetFill00InitialBB, &v)) {
        if (v != 0) {
            // Job type 1 is the only one that accepts this setting; the check comes before the
            // flag is set, so a refused job leaves it unchanged.
            if (host->JobTypeGet() != 1) Raise(553, __LINE__, kFill00ProgramJobOnly);
            m_bFill00InitialBB = 1;
            dbgprintf(kFill00On);
        } else {
            m_bFill00InitialBB = 0;
        }
    }

    if (SettingGet(kSetVerifyAfterProg, &v)) {
        EvtLogF(kSettingValue, kSetVerifyAfterProg, (int)v);
        // Checked before the cast below, which would otherwise turn 256 into 0 and accept it.
        if (v > 1) RaiseF(553, __LINE__, kUnexpectedSetting, kSetVerifyAfterProg);
        m_bVerifyAfterProg = (u8)v;
    }

    if (SettingGet(kSetVerifyLevel, &v)) {
        EvtLogF(kSettingValue, kSetVerifyLevel, (int)v);
        if (!VerifyStepOf(v, &m_VerifyStep)) RaiseF(553, __LINE__, kUnexpectedSetting, kSetVerifyLevel);
    }

    if (SettingGet(kSetSkipFreePages, &v)) m_bSkipFreePages = v != 0;
    if (SettingGet(kSetSkipLastFreeSpace, &v)) m_bSkipLastFreeSpace = v != 0;
}

void StdNand::ReadStyleSetting() {
    u32 v = 0;
    if (SettingGet(kSetBBDetection, &v)) m_BBDetection = v;
    // With detection off the scheme is not asked, and the style is reset explicitly in case an
    // earlier Initialize had set another one.
    if (m_BBDetection == 0) {
        m_MarkStyle = BBMARK_DEFAULT;
        return;
    }
    m_MarkStyle = (u32)m_bb_mgr_p->BB_QueryStyle();
    EvtLog(kStyleWarn1);
    EvtLog(kStyleWarn2);
    switch (m_MarkStyle) {
    case BBMARK_DEFAULT:
        EvtLog(kStyleDefault);
        if (Opt3() & DevOpt::kOpt3MarkZeroMeansBad) EvtLog(kStyleZeroIsBad);
        break;
    case BBMARK_PAGECHECK: EvtLog(kStylePageCheck); break;
    case BBMARK_TABLE: EvtLog(kStyleTable); break;
    default: Raise(553, __LINE__, kStyleUnknown);
    }
}

void StdNand::DiesSet() {
    // Set either by the caller's records or by an earlier Initialize; both are kept.
    if (m_DieInfo_p != nullptr) return;
    // The fallback below describes a single die, so a device with more dies cannot do without
    // records from the caller.
    if (DieCount() > 1) Raise(553, __LINE__, kNoDieInfo);
    m_DefaultDie.device_id = m_devparms_p->device_id;
    m_DefaultDie.ce_pin = m_pinCE;
    m_DefaultDie.first_block = 0;
    // The last block is inclusive: 1024 device blocks give the range 0 to 1023.
    m_DefaultDie.last_block = m_DevBlocks - 1;
    // Points into this object, so it is valid only as long as the object lives and stays at its
    // address.
    m_DieInfo_p = &m_DefaultDie;
}

// Each rule can only turn the engine off, and the switch stays off until the next construction
// resets it. There is no early return, so the event log names every rule that applies.
void StdNand::FluxStrideRules() {
    if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
        g_qs_disabled = true;
        EvtLog(kQSOffSkipFree);
    }
    const u32 nprog = m_bb_mgr_p->NumBlocksProgGet();
    for (u32 b = 0; b < nprog; ++b) {
        // The host numbers blocks with the block offset added, while the ECC query takes the
        // number without it. One selected block with a non-zero state is enough, hence the break.
        if (m_flashapi_p->BlockSelectedGet(1, (u32)(b + m_BlockOffset)) && QueryExpOnChipECCState((int)b) != 0) {
            g_qs_disabled = true;
            EvtLog(kQSOffOnChipECC);
            break;
        }
    }
    if (DieCount() > 1) {
        g_qs_disabled = true;
        EvtLog(kQSOffMultiDie);
    }
    u32 v = 0;
    if (SettingGet(kSetDisableFluxStride, &v) && v != 0) {
        g_qs_disabled = true;
        EvtLog(kQSOffSetting);
    }
}

void StdNand::ExtraIDsRead() {
    u32 v = 0;
    if (!SettingGet(kSetExtraIDCount, &v)) return;
    // A count outside 1 to 10 becomes 0 instead of being clamped, so 11 reads no IDs at all; 10 is
    // also the size of m_ExtraIDs.
    m_ExtraIDCount = (v >= 1 && v <= 10) ? v : 0;
    char text[160];
    size_t len = (size_t)std::snprintf(text, sizeof text, kExtraIDsHead, (int)m_ExtraIDCount);
    for (u32 k = 0; k < m_ExtraIDCount; ++k) {
        char name[48];
        std::snprintf(name, sizeof name, kSetExtraIDValue, (int)(k + 1));
        // Kept when the numbered setting is missing, so a gap in the list still fills its place.
        // The setting names count from 1, the array from 0.
        u32 id = 0xFFFF;
        SettingGet(name, &id);
        m_ExtraIDs[k] = (u16)id;
        // snprintf returns the length the full text would have had, so len can pass the buffer
        // size after a cut. Without this test the subtraction below would wrap to a huge size.
        if (len < sizeof text)
            len += (size_t)std::snprintf(text + len, sizeof text - len, kExtraIDItem, (unsigned)m_ExtraIDs[k]);
    }
    if (m_ExtraIDCount > 0) EvtLog(text);
}

// ------------------------------------------------------------------ queries

bool StdNand::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E q, void** out) {
    if (out) *out = nullptr;
    if (q == AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING) return true;
    if (q == AlgorithmTypes::ALG_SUPPORT_FLUX_STRIDE) {
        // This query needs the interface object made by Initialize; asked earlier, it raises an
        // error instead of answering no.
        if (m_nandapi_p == nullptr) Raise(552, __LINE__, nullptr);
        if (g_qs_disabled) return false;
        return m_nandapi_p->IsQSSupported();
    }
    return false;
}

// m_type also takes the flag that CtorInit adds, so callers get only the low 16 bits.
u32 StdNand::AlgoTypeGet() { return m_type & 0xFFFF; }

int StdNand::Protect() {
    dbgprintf(kProtect);
    SwitchToDie(0);
    return 0;
}
