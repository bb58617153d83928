// Texts of the FlashFX schemes (event-log lines, debug lines, error messages,
// setting names), each written once; code and tests use these.
#pragma once

namespace FfxText {
// The block-map core (FlashFX Pro 3).
inline constexpr char kImgExceedsDev[] = "Image blks exceed device blks";
inline constexpr char kUbaExceedsDev[] = "UBA area exceeds device size.";
inline constexpr char kRbaExceedsDev[] = "RBA area exceeds device size.";
inline constexpr char kUbaInRba[] = "UBA start block is in RBA area.";
// The image is smaller than the reserve: no user blocks.
inline constexpr char kImgBelowReserve[] = "Image blks (%u) smaller than the reserved area (%u blocks)";
// The reserve has more blocks than one block-map page has entries.
inline constexpr char kReserveExceedsMap[] = "Reserved area of %u blocks exceeds the block map of %u entries";
inline constexpr char kMaxUserData[] = "Max user data size = %d bytes";
inline constexpr char kMallocFailed[] = "Malloc is not successful.";
inline constexpr char kRsvTooSmall[] = "Reserved block array too small, need:%d blocks on DUT%d \n";
inline constexpr char kMapTooSmall[] = "Map table is too small for %d blocks on DUT%d \n";
inline constexpr char kRbaBadBlock[] = "RBA area bad blocks - Skt:%X Index:%X";
inline constexpr char kTooManyBlocks[] = "BlockMapGenerate found too many blocks!\n";
inline constexpr char kParityBitInvalid[] = "parity bit location invalid";
inline constexpr char kAssertBmpCopy[] = "assert failed: bmp_copy<2 && bmp_copy>=0";
inline constexpr char kDtorV3[] = "BBMgrDatalight_v3: dtor\n";

// FlashFX Pro 4.1.
inline constexpr char kSettingEcc1From[] = "ECC1 store from";
inline constexpr char kSettingEcc2From[] = "ECC2 store from";
inline constexpr char kSettingHardwareEcc[] = "Hardware ECC";
inline constexpr char kSettingStatusPos[] = "Block Status Position";
inline constexpr char kSettingHeaderEcc[] = "FlashFX: Header ECC";
inline constexpr char kDbgInitV41[] = "BBMgrDatalight_v41 Initialize()\n";
inline constexpr char kCtorV41[] = "BBMgrDatalight_v41 construct\n";
inline constexpr char kDtorV41[] = "BBMgrDatalight_v41 Destruct()\n";
inline constexpr char kHwEccHeader[] = "HW ECC will be used for the header.";
inline constexpr char kTwoEccCopies[] = "Two copies of ECC result stored from #%d and #%d of spare area, 0 based.";
inline constexpr char kStatusAt[] = "Block Status is stored at #%dth byte of spare area, 0 based. will be updated";

// FlashFX Pro 4.1 with OMAP.
inline constexpr char kSettingOmapBlockCnt[] = "OMAP ECC Block Cnt";
inline constexpr char kSettingEccFrom[] = "ECC store from";
inline constexpr char kDbgInitOmap[] = "BBMgrDatalight_v41_OMAP Initialize()\n";
inline constexpr char kCtorOmap[] = "BBMgrDatalight_v41_OMAP construct\n";
inline constexpr char kDtorOmap[] = "BBMgrDatalight_v41_OMAP Destruct()\n";
inline constexpr char kEccFromInvalid[] = "WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n";
inline constexpr char kOmapEccFrom[] = "OMAP ECC result store from #%d byte of spare area, 0 based.\n";
// FlashFX Pro 3.3 bad-block header (206, 208, 263).
inline constexpr char kSettingBbMax[] = "BB: max allowed";
inline constexpr char kSettingSerial[] = "Serial Number";
inline constexpr char kDbgReserve[] = "m_blk_bad_max = 0x%X m_ReservedAreaBlocks = 0x%X\n";
inline constexpr char kDbgSerial[] = "Serial Number = 0x%X\n";
inline constexpr char kNoMemory[] = "NO enough memory gotten\n";
inline constexpr char kWarnImgBlocks[] =
    "WARNNING!!!!Only #%d blocks had been supported by the algo while this chips has #%d blocks, Please note the "
    "block#%dth within your data file have to be empty, otherwise this BBM CANNOT work properly!\n";
inline constexpr char kTruncated[] =
    "Please note the blocks from #%d to #%d of data file will be truncated as this is bad block reserved area!\n";
inline constexpr char kLoadFromMaster[] = "Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n";
inline constexpr char kNoHeaderNext[] = "FAILED to found m_HeaderPhyBlockNext at dut%d";
inline constexpr char kNoHeaderBlock[] = "FAILED to found m_HeaderPhyBlock at dut%d";
inline constexpr char kDbgHeaderBlocks[] = "HEADER was programmed to phical block for [0~3]: #%d, #%d, #%d, #%d\n";
inline constexpr char kDtorV33[] = "BBMgrDatalight_v33: dtor\n";
// FlashFX Pro 3.3 with BCM5892.
inline constexpr char kDbgInitBcm[] = "BBMgrDatalight_v33_BCM5892 Initialize()\n";
inline constexpr char kCtorBcm[] = "BBMgrDatalight_v33_BCM5892 construct\n";
inline constexpr char kDtorBcm[] = "BBMgrDatalight_v33_BCM5892 Destruct()\n";
inline constexpr char kPageSizeNotSupported[] = "Page size note supported yet!\n";
inline constexpr char kEccResultFrom[] = "ECC result store from #%d byte of spare area, 0 based.\n";
// FlashFX Tera.
inline constexpr char kEccFromMissed[] = "<<ECC store from>> missed, check Database !!!";
inline constexpr char kDbgEccStoreFrom[] = "m_ECCStoreFrom_Byte = %x\n";
inline constexpr char kEccFromNoRoom[] =
    "ECC store from #%u leaves no room for %u sector codes in a spare area of %u bytes";
inline constexpr char kDtorTera[] = "BBMgr_Datalight_FlashFX_Tera: dtor\n";
}  // namespace FfxText
