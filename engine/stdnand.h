// The NAND algorithm: one object per load, built by the device-definition
// unit before the host interface is known, initialised by the host's
// Initialize once the interface is registered, then driven operation by
// operation (power-up, ID check, erase, blank check, program, verify, read,
// power-down). It reaches the chips of up to four sockets at once through
// the FPGA interface object and the bad-block scheme through BadBlockMgr.
//
// Units: stdnand.cpp (construction, settings, Initialize), stdnand_dev.cpp
// (addressing and device control), stdnand_powerup.cpp (power-up, ID check,
// power-down), stdnand_scan.cpp (bad-block scan and mark checks); the data
// operations live in units of their own.
#pragma once

#include "BadBlockMgr.h"
#include "TWAlgorithm.h"
#include "engine/NANDAPI.h"
#include "types.h"

class StdNand : public FlashAlg64 {
    friend struct StdNandTestAccess;  // the unit tests' view of the state

public:
    typedef AlgorithmTypes::DEV_OP_E DEV_OP_E;

    // NAND commands.
    enum : u8 {
        CMD_READ = 0x00,          // read (first cycle)
        CMD_READ_CONFIRM = 0x30,  // read confirm of the large-page command set
        CMD_READ_SPARE = 0x50,    // spare-area read of the small-page command set
        CMD_PROGRAM = 0x80,
        CMD_PROGRAM_CONFIRM = 0x10,
        CMD_ERASE = 0x60,
        CMD_ERASE_CONFIRM = 0xD0,
        CMD_STATUS = 0x70,
        CMD_READ_ID = 0x90,
        CMD_RESET = 0xFF,
    };

    // ---- constructors (see CreateObj) ----
    // Older parameter set without pins (legacy adapters only).
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params, bool use8bit_bb_marking);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params, u32 die1, u32 die2,
            u32 die3, u32 die4, u32 die5, bool use8bit_bb_marking);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params, NAND_OTP_Info* otp,
            u32 die1, u32 die2, u32 die3, u32 die4, u32 die5, bool use8bit_bb_marking);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params, NAND_OTP_Info* otp,
            NandDieInfo* dies, u32 die1, u32 die2, u32 die3, u32 die4, u32 die5, bool use8bit_bb_marking);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params, NAND_OTP_Info* otp,
            NandDieInfo* dies, DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type, u64 die1, u64 die2, u64 die3,
            u64 die4, u64 die5, bool use8bit_bb_marking);
    ~StdNand() override;

    // Factories, one per constructor: the object is built in a block of the
    // platform layer's aligned buffer. A constructor check that fails (they
    // run before the host is known) gives the block back and returns null.
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params,
                              bool use8bit_bb_marking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params, u32 die1,
                              u32 die2, u32 die3, u32 die4, u32 die5, bool use8bit_bb_marking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                              NAND_OTP_Info* otp, u32 die1, u32 die2, u32 die3, u32 die4, u32 die5,
                              bool use8bit_bb_marking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                              NAND_OTP_Info* otp, NandDieInfo* dies, u32 die1, u32 die2, u32 die3, u32 die4, u32 die5,
                              bool use8bit_bb_marking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                              NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                              AlgorithmTypes::ALGO_TYPE_E type, u64 die1, u64 die2, u64 die3, u64 die4, u64 die5,
                              bool use8bit_bb_marking);

    static void* operator new(size_t, void* where) { return where; }
    static void operator delete(void*, void*) {}
    static void operator delete(void*) {}

    // ---- the host's operations (FlashAlg view) ----
    int Initialize() override;
    u32 AlgoTypeGet() override;
    int PowerUp() override;
    int PowerDown() override;
    int IDCheck() override;
    int BlankCheck() override;
    int Erase() override;
    int Protect() override;

    // ---- the host's operations (image-paging view) ----
    using FlashAlg64::Program;
    using FlashAlg64::Read;
    using FlashAlg64::Verify;
    int Program(ImagePageInfo& info) override;
    int Verify(ImagePageInfo& info) override;
    int VerifySecProt() override;
    int Read(ImagePageInfo& info) override;
    bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E q, void** out) override;
    int ReadSecProt() override;

    // ---- StdNand's own virtual operations, in dispatch order ----
    virtual int SetUpPrePowerUp();
    virtual int SetUpPostPowerUp();
    virtual int ProgStatusCheck();
    virtual int GetProgResult(u32 block, u32* dieblocks, u32 page);
    using FlashAlg64::EraseBlock;
    virtual int EraseBlock(u32 block, u32* dieblocks, u32* physblocks);
    virtual int ProgramBlock_Std(ImagePageInfo& info, u32 block, u32* dieblocks);
    virtual int ProgramBlock_SM(ImagePageInfo& info, u32 block, u32* dieblocks);
    virtual int VerifyBlock_Std(ImagePageInfo& info, u32 block, u32* dieblocks);
    virtual int VerifyBlock_SM(ImagePageInfo& info, u32 block, u32* dieblocks);
    virtual int PreProgVeriBlocks();
    virtual int PreProgVeriBlocksFlagRestore();
    virtual int BlankCheckOTP();
    virtual int ProgramOTP(ImagePageInfo& info);
    virtual int VerifyOTP(ImagePageInfo& info);
    virtual int ReadOTP(ImagePageInfo& info);
    // Logical block -> physical block and die block per DUT (and die index).
    // phys given: the scheme translates blocks it knows; a block it does not
    // know is taken from phys as it is. phys null: the block is physical.
    // A socket without a block (BadBlockMgr::BLOCK_UNMAPPED or beyond the
    // device) keeps BLOCK_UNMAPPED as its die block; see UnmappedDutMask.
    virtual int BlockNumTranslate(u32 logical, u32* phys, u32* dieblocks, u32* dies);
    // Records and reports failing sockets; non-zero: go on.
    virtual int MisCompare(DEV_OP_E op, u8 dut_mask, u32 address, u16 data);
    virtual bool CheckDieExist(u32 die, u32* dies);
    virtual bool SwitchToDie(u32 die, u32* dies = nullptr);
    virtual int GetBBMarkPages(int block);
    virtual int GetRealBBMarkPage(int block, int i);

    // ---- addressing and device control (stdnand_dev.cpp) ----
    // block << 12 | page: the failure address of every report.
    static u32 DeviceAddrCompute(u32 block, u32 page) { return block << 12 | page; }
    // The host's socket value: n for 1..4, otherwise 0.
    static u16 GetSocketEnumFromWord(u16 n) { return (n >= 1 && n <= 4) ? n : 0; }
    // Socket number shown to users and passed to the host: 4 - DUT index.
    static u32 SocketOfDut(u32 dut) { return 4 - dut; }

    // Command cycle: CLE, the byte on the gang port (every active socket).
    void CmdWrite(u8 cmd);
    // CE pin of the current die: high (deselect) or low (select).
    void CeHigh();
    void CeLow();
    void CePulse();  // high, then low
    // Address cycles of the device's address style from each DUT's die block
    // and the page; column bytes carry `column` (0 in every addressed command
    // but the mark read of the scan). Row-only skips the column cycles.
    void AddressCycles(const u32* dieblocks, u32 page, u32 column, bool row_only);
    // One gang cycle in which DUT d receives value[d] through its own data
    // register (ALE high for an address cycle, else a data cycle).
    void PerDutCycle(const u16 value[4], bool ale);
    // Command with each socket's address; 0 ok, 1 busy failure (host stop).
    int BlkAddSet(u8 cmd, bool confirm, u32 block, u32* dieblocks, u32 page, u32 passes, bool row_only);
    int BlkAddSet(u8 cmd, bool confirm, u32 block, u32 page, u32 passes, bool row_only);
    // The device's page read set-up up to data output (large page: 00, address,
    // 30, busy wait, 00; small page: 00 with address and confirm). 0 ok,
    // 1 stopped in the address set-up, 2 stopped in the busy wait.
    int ReadPageSetup(u32 block, u32* dieblocks, u32 page, u32 column = 0);
    // Status busy-wait: 0 ready (or failures reported and the host goes on),
    // 1 the host stops.
    int BusyWait(int passes, DEV_OP_E op, int address, bool report);
    int ResetDevice();  // 0 ok
    int ResetDie();     // 0 ok, 1 failure
    // Enables/disables sockets so that the wanted DUTs are active; true while
    // at least one DUT stays active.
    bool SetDutsState(u32 wanted_mask);
    void DisableAllDutsExcept(int dut, bool disabled[4]);
    void EnableDutsExcept(int dut, bool disabled[4]);
    // One page written on one socket alone; 0 ok, 1 aborted, 2 address set-up failed.
    int PageProgramDut(int dut, u32 block, u32* dieblocks, int page, u8* data, u32 bytes);
    // Common page data, n bus words, to the gang port.
    void PageProgramGang(u8* data, u32 words);
    static void _FLUSH_CACHE(void* address, u32 length);
    // DUTs whose translated block is unmapped or beyond the device.
    u8 UnmappedDutMask(const u32* blocks) const;
    // Counted idle loop (short delays between bus cycles).
    static void IdleLoop(u32 iterations);

    // ---- power-up (stdnand_powerup.cpp) ----
    void InitAPIParams(NAND_API_PARMS* parms);
    int IDCheckLoop(int count);

    // ---- bad-block scan and marks (stdnand_scan.cpp) ----
    int BadBlockMemUpdate(u8* table);
    u16 SpecialBBmarkCompare(u16* descriptor);
    void CheckImageBadBlkmark(u32 words, u8** data, BadBlockMgr::DATA_MODE_E mode, u32 block, u32 page,
                              u16* descriptor);
    void AddNewBadBlocksToTable(u8* table);
    bool IsBlockBad(u32 dut, u32 block);
    void SetChipECC(u8 state);
    u8 QueryExpOnChipECCState(int block);
    // The module's default descriptor of 16-bit small-page devices.
    static u16* DefaultBBMarkDescriptor();

    // ---- program, verify, read, erase, blank check, OTP, Flux-Stride ----
    // (units of their own)
    int Program_Std(ImagePageInfo& info);
    int Program_SM(ImagePageInfo& info);
    u8 CheckDutlife(BadBlockMgr::DATA_MODE_E mode, u8** data);
    int CheckBlockFreePages(ImagePageInfo& info, u32 block);
    bool SkipPageAsFree(u32 block, u32 page);
    int CheckPageFree(u8* data, u32 block, u32 page, u16 words);
    void PageProgramSet(u8** data, u32 words);
    int Verify_Std(ImagePageInfo& info);
    int Verify_SM(ImagePageInfo& info);
    u16 ProcessVerifyBitFail(u32 block, u32 page, u16 fail_mask, int* counts);
    int PageVerifyGang(u32 block, u32 page, u8* data, u32 words);
    int PageVerifySet(u32 block, u32 page, u8** data, u32 words);
    void GenerateDevAddr(u32* dieblocks, u32 page, u32 addr[5]);
    void GetDutsValue(u16 values[4]);
    int EraseFullDevice();
    int EraseUsingBBM();
    int BlankCheck_Std();
    int BlankCheck_SM();
    void WriteNewBadBlocks();
    void FillBadBlock();
    void MarkBadBlock();
    int SetBadBlockMarks();
    int PV_QS(ImagePageInfo& info, DEV_OP_E op);

    // ---- Flux-Stride engine (stdnand_qs.cpp) ----
    // Seeks the host's stream to `position` and sets the run's counters to
    // the current page-RAM half; 1.
    int QS_Seek(u64 position, int& loaded, int& required, int& unused, u32& read_address);
    // One page of 0xDE bytes as a window of block `block`, page `page`; 1.
    int CreatePseudoImagePageInfo(ImagePageInfo& pseudo, int block, int page);
    void DestroyPseudoImagePageInfo(ImagePageInfo& pseudo);
    struct QsRun;  // one streamed run: stream bookkeeping and the page pipeline

    // ---- OTP area helper (stdnand_otp.cpp) ----
    // One walk over the OTP records: READ, VERIFY or PROGRAM with the
    // request's window, BLANK_CHECK without one (info null).
    int OTPPass(ImagePageInfo* info, DEV_OP_E op);
    // ---- end of the OTP area helper ----

    // ---- program, verify and erase unit helpers ----
    // (stdnand_program.cpp, stdnand_verify.cpp, stdnand_erase.cpp)
    // Sockets that take page p of block b: the scheme's data for it (mode,
    // data, asked with the window info), then CheckDutlife's answer without
    // the sockets whose block is unmapped (`unmapped`, a DUT mask); 0xF =
    // every active socket, 0 = none, else the DUT mask.
    u8 PageLiveMask(ImagePageInfo& info, u32 b, u32 p, u8 unmapped, BadBlockMgr::DATA_MODE_E& mode, u8** data);
    // A live mask (0xF = every active socket, 0 = none, else the DUT mask)
    // without the sockets in `unmapped`, in the same terms.
    u8 LiveWithoutUnmapped(u8 live, u8 unmapped);
    // Image position in bytes and size in bus words of image sector s, from
    // DEVSECTORS or the sector groups; false (0, 0) when there is none.
    bool SectorPosGet(u32 sector, u64* pos, u32* size);
    // Result of the sequencer's program of a page (with interleaved verify
    // also its compare): 0, 6 or 11 when the host stops.
    int SMProgCollect(u32 block, u32* dieblocks, u32 page);
    // The image's bad-block mark check of page p of block b (n bus words of
    // data), when p is one of the block's mark pages. Only pages of the data
    // file (inside the window) are judged; a mark page a scheme built itself
    // is noted per socket (on the live sockets, at m_ProgPhys) so that the
    // power-down scan does not take its bytes for a new bad block.
    void ImageMarkPageCheck(const ImagePageInfo& info, u32 b, u32 p, u32 n, u8** data,
                            BadBlockMgr::DATA_MODE_E mode, u8 live);
    // Blocks whose every page the sequencer compared while programming them
    // since power-up, kept as one range of blocks.
    void ComparedRangeClear();
    void ComparedRangeUpdate(u32 block, bool compared);
    bool ComparedRangeHas(u32 block) const;
    // Verify path: page read set-up (interrupts locked around the address and
    // 0x30 when int_lock); 0 ok, non-zero stopped.
    int VerifyReadSetup(u32 block, u32* dieblocks, u32 page, bool int_lock);
    // Page allowance and every DUT's block budget for a block.
    void VerifyAllowancesSet(u32 block);
    // Gang compare of n bus words that counts each socket's bit errors
    // (counting stops above limit); mask of the sockets above limit; pos[d]
    // = the word where DUT d went above limit, else its last differing word.
    u16 PageCompareCount(const u8* data, u32 words, u32 limit, u32 counts[4], u32 pos[4]);
    // Result of the sequencer's compare of a page: 0, or 11 when the host stops.
    int SMVerifyCollect(u32 block, u32 page);
    // Blank check of a selected block: its live sockets (0xF = every one;
    // asked of the scheme with `window` when it is not null) without the
    // unmapped ones, set as the DUT states, and its address blocks and dies;
    // 0 check it, -1 pass it over, 1 the host stops.
    int BlankBlockSetup(u32 block, ImagePageInfo* window, u8* live, u32* ablocks, u32* dies);

    // ---- state the operations share ----
    BadBlockMgr* SchemeGet() const { return m_bb_mgr_p; }
    NANDHardwareAPI* NandApiGet() const { return m_nandapi_p; }
    u32 DieCount() const;
    // Whether the module-wide Flux-Stride switch is off for good.
    static bool FluxStrideDisabled();

protected:
    // Host error with this unit's file name; does not return.
    [[noreturn]] void Raise(u32 code, u16 line, const char* msg) const;
    [[noreturn]] void RaiseF(u32 code, u16 line, const char* fmt, ...) const
#if defined(__GNUC__)
        __attribute__((format(printf, 4, 5)))
#endif
        ;
    void EvtLog(const char* text) const;
    void EvtLogF(const char* fmt, ...) const
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    bool SettingGet(const char* name, u32* value) const;
    // Host memory owned by the caller, or error 553 with msg.
    void* HostAlloc(u32 bytes, const char* msg) const;
    void HostFree(void* p) const;

    // Register access through the host's port addresses.
    RegAddr GangPort() const { return m_host_words[1]; }
    RegAddr CmpValueReg() const { return m_host_words[6]; }
    RegAddr CmpMaskReg() const { return m_host_words[7]; }
    u16 GangRead();
    void GangWrite(u16 v);
    void CmpValueSet(u16 v);
    void CmpMaskSet(u16 v);
    u16 CmpMaskGet();
    u16 CmpValueGet();

    u32 Opt1() const { return m_devparms_p->option1; }
    u32 Opt2() const { return m_devparms_p->option2; }
    u32 Opt3() const { return m_devparms_p->option3; }
    bool LargePage() const;
    u32 AddressCycleCount() const;  // 0 for a style above 7

    // Power-up helpers (stdnand_powerup.cpp).
    // Appends "1, " .. "4, " for DUT bits 3 .. 0 of the mask.
    void SocketListAppend(char* text, size_t cap, u8 dut_mask) const;
    // Error 32 when the host calls a device operation before Initialize.
    void RequireInitialized(u16 line) const;
    // The sequencer's defaults and NAND parameters (when it is installed),
    // then the bus pins.
    void SequencerPinsInit();
    // Chip enable and the read-ID command with its address cycle, given twice
    // (the compare value set to maker between) when the device wants
    // commands repeated; the caller sets the compare registers after it.
    void ReadIDStart(u16 maker);
    // Bad-block scan helpers (stdnand_scan.cpp); 0 go on, 1 stop.
    int ScanIDSanity(u32 block);
    int ScanDefault(u8* table, bool host_opt8);
    int ScanTable(u8* table);
    int ScanPageCheck(u8* table);
    int Fill00MarkPages(u32 block, u32* dieblocks, u8 duts);
    int ReadSchemePage(u32 block, u32* dieblocks, u32 page, const char* no_confirm_text, const char* confirm_text);
    static void ScanModuleStateReset();
    static int s_BBMarkPages;  // mark pages per block, computed once (-1: not yet)

private:
    void CtorInit();
    // What every constructor does after its own fields: parameters and pins,
    // OTP and die descriptions, die values, then the common set-up and the pin check.
    void CtorFinish(const StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies, u64 die1, u64 die2,
                    u64 die3, u64 die4, u64 die5, bool use8bit);
    void ParamsPinsSet(const StdNandParamsPins* params);
    void CtorCheckPins();
    void CtorFail(const char* msg);
    static StdNand* Finish(StdNand* obj);
    // Steps of Initialize, in the order it takes them.
    void ScanTablesAlloc();
    void FpgaInterfaceInit();
    void ReadMarkSettings();
    void BusyPollDelaySet();
    void SchemeBuild();
    void ReadSettings();
    void DutRegistersGet();
    void ReadyBitSet();
    void PageBufferInit();
    void FreePageTablesInit();
    void ReadStyleSetting();
    void DiesSet();
    void DeviceOptionsLog();
    void PreProgTableInit();
    void AddressFormatLog();
    void ReadSafetySettings();
    void FluxStrideSetUp();
    void FluxStrideRules();
    void ExtraIDsRead();

protected:
    // ---- members ----
    BadBlockMgr* m_bb_mgr_p{};
    NANDHardwareAPI* m_nandapi_p{};
    u32 m_AleStyle{};
    u32 m_DevBlocks{};
    u32 m_ImgBlocks{};
    u32 m_BlkBadMax{};
    // The five die values of the constructor, stored as values 1, 2, 5, 3, 4.
    u64 m_DieValues[5]{};
    u64 m_BlockOffset{};  // added to every block number asked of the host's selection
    NAND_OTP_Info* m_pOTPInfo{};
    u32 m_PagesPerBlock{};
    u32 m_MainWords{};
    u32 m_SpareWords{};
    u32 m_PageWords{};
    u32 m_PageBytes{};
    u32 m_read_timeout{};    // busy-poll passes for reads
    u32 m_second_timeout{};  // busy-poll passes after resets
    u32 m_SeqOption{};       // sequencer option of the parameter set
    u32 m_ErrBitsAllowedInPage[2]{};
    u32 m_DutErrBitsLeft[4]{};  // remaining bit errors the verify path may accept per DUT
    u32 m_pinCE{};
    u32 m_pinWE{};
    u32 m_pinRE{};
    u32 m_pinALE{};
    u32 m_pinCLE{};
    u32 m_pinSE{};
    const char* m_SchemeSettingName{};  // null: "Bad block handling type"
    u16 m_BusCompMask{};                // 0xFF00 on an 8-bit bus, else 0
    u16 m_ReadyBit{};
    u8 m_DataWidth{};
    u32 m_BadBlkmarkOffset{};
    u16 m_BBMarkCompMask{};
    u8 m_VerifyStep{};  // 1, 2, 4 or 10
    u8 m_bUse8BitBadBlockMarking{};
    u8 m_bLegacyAdapter{};
    u8 m_bCheckBBMarkInData{};
    u8 m_bSchemeReady{};
    u8 m_bVerifyAfterProg{};
    u8 m_bResetBeforeProg{};
    u8 m_bResetBeforeRead{};
    u8 m_bForceOTPBlankCheck{};
    u8 m_bReadSincePowerUp{};
    u8 m_bPowerUpScanDone{};  // the power-up scan filled the primary table
    u8 m_bImageMarkCheckDone{};
    u8* m_PrimaryBadBlockInfo_p{};    // power-up scan: bit d = bad on DUT d
    u8* m_SecondaryBadBlockInfo_p{};  // power-down scan
    RegAddr m_DutReadReg[4]{};        // FpgaReg::kDutReadBack0 + d: read-back data of DUT d
    RegAddr m_DutDataReg[4]{};        // FpgaReg::kDutData0 + d: per-DUT data of DUT d
    RegAddr m_DutSelReg{};            // FpgaReg::kDutDataSelect: per-DUT data select
    i32 m_BlocksToMarkResult{};       // last result of the scheme's GetBlocksToMarkBad
    int* m_BlocksToMarkCount{};       // 4, heap
    u32** m_BlocksToMarkList{};       // 4, heap
    u8* m_PageBuf_p{};                // page bytes, 0xFF
    i32 m_MarkPage{};
    u8* m_PowerUpSnapshot_p{};  // heap copy of the scan table before new bad blocks
    // Since power-up, bit d: DUT d's block had a mark page written from a
    // page the scheme built (heap, m_DevBlocks bytes; taken when first needed).
    u8* m_SchemeMarkBlocks_p{};
    u32 m_ProgPhys[4]{};  // physical blocks of the block being programmed
    u32 m_DisabledDutMask{};    // DUTs the algorithm itself disabled
    u8 m_FirstOpFlags{};        // bit 0: first Program pending, bit 1: first Verify pending
    NandDieInfo* m_DieInfo_p{};
    NandDieInfo m_DefaultDie{};  // the single die without die records
    u32 m_BBHandlingType{};
    u8 m_bFill00InitialBB{};
    u8* m_pPageFreeStatus{};              // 1 bit per page of the image blocks
    u16* m_pBlockLastFreeSpaceBgnPage{};  // per image block, 0xFFFF = none
    u8 m_bSkipFreePages{};
    u8 m_bSkipLastFreeSpace{};
    u32 m_uSdelayBusyPoll{};
    u32 m_MarkStyle{};  // BBMARK_STYLE_E
    u32 m_BBDetection{};
    u8* m_PreProgBlocks_p{};  // n + 5 bytes
    u8 m_ChipECCState{};      // 0xF0 until set
    u8 m_bHardwareECC{};
    u8 m_bSafetyIDCheckOff{};
    u32 m_ExtraIDCount{};
    u16 m_ExtraIDs[10]{};
    u64 m_QSStreamPos{};  // Flux-Stride: start position of the last streamed run
    // Program and verify pass state (stdnand_program.cpp, stdnand_verify.cpp).
    u8 m_ProgBySequencer{};  // the page whose status is read was written by the sequencer
    u8 m_ProgPending{};      // a page the processor programmed still has its status unread
    u8 m_ProgPendingLive{};  // the sockets that took it (0xF: all)
    u8 m_SMBlockCompared{};  // ProgramBlock_SM: the sequencer compared every page of the block
    u32 m_ProgPendingBlk{};
    u32 m_ProgPendingPage{};
    u32 m_ProgPendingDieBlocks[4]{};
    u32 m_ComparedBeg{};  // [beg, end): blocks compared while programming
    u32 m_ComparedEnd{};
    // A constructor check that failed (they run before the host is known).
    u32 m_CtorError{};
    u16 m_CtorErrorLine{};
    const char* m_CtorErrorMsg{};
};
