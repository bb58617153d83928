// Texts of the QIMG scheme (setting names, event-log lines, debug lines,
// error messages), each written once; code and tests use these.
#pragma once

namespace QimgText {
inline constexpr char kSettingSwVersion[] = "QIMG: SwVersion";
inline constexpr char kSettingTotalBlocks[] = "QIMG: TotalBlocks";
inline constexpr char kSettingHeadPartition[] = "QIMG: BlockHeadStartPartition";

inline constexpr char kDbgBuild[] = "Build ALGO data and time : %s  %s\n";
inline constexpr char kDbgSwVersion[] = "QIMG: SwVersion = 0x%X\n";
inline constexpr char kDbgTotalBlocks[] = "QIMG: TotalBlocks = 0x%X\n";
inline constexpr char kDbgHeadPartition[] = "QIMG: BlockHeadStartPartition = 0x%X\n";
inline constexpr char kDbgHeadStart[] = "m_dwDevicePartitionStartBlock[m_BlockHeadStartPartition] = 0x%X\n";
inline constexpr char kDbgHeadTotal[] = "BLOCKHEADTOTAL = 0x%X\n";
inline constexpr char kDbgMapBbtFailed[] = "BBMgr_BBM_QIMG::mapBBT() failed!\n";
inline constexpr char kDbgHeadFailed[] = "BBMgr_BBM_QIMG::GenerateBlockHead() failed!\n";
inline constexpr char kDbgTotal[] = "m_TotalBlocks = %d\n";
inline constexpr char kDbgWfs0Crc[] = "WFS0 tmp_CRC = 0x%X\n";
inline constexpr char kDbgWfs1Crc[] = "WFS1 tmp_CRC = 0x%X\n";
inline constexpr char kDbgActive[] = "%d ActiveDUTMaskGet = 0x%X\n";
inline constexpr char kDtor[] = "BBMgr_BBM_QIMG: dtor\n";

// Table blocks (DUT index, table block).
inline constexpr char kBbtAreaExceeded[] = "Dut %d BB in the BBT area exceed 2, cause BBT to block %d\n";
inline constexpr char kGetBbtBlockRange[] = "Paremeter Out of range only could be 2 choices";
inline constexpr char kSignatureRange[] = "Paremeter Out of range int SetSpareBBTSignature :only could be 2 choices";
inline constexpr char kPreProgRange[] = "GetPreProgBlock =>Paremeter Out of range";
inline constexpr char kPreProgBlock[] = "BBMgr_BBM_QIMG- PreProgram (BB-table) Block # %d ";

// Table read-back (socket number, block, pass).
inline constexpr char kSignatureFound[] = "BB-Signature found in device: %d  block: %d  index: %d";
inline constexpr char kOwnMarkDisable[] =
    "BBmark found: s:%d b:%d i:%d, Disabling Erase & Program for BBTABLE block.";
inline constexpr char kOwnMarkEnable[] = "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.";
inline constexpr char kMixed[] = "Fresh and Reprogram devices are mixed %x";

// Refusals of settings and devices the tables cannot describe.
inline constexpr char kTotalBlocksRange[] = "QIMG: TotalBlocks %u exceeds the 32766 entries of a block-head table.";
inline constexpr char kHeadPartitionRange[] = "QIMG: BlockHeadStartPartition %u is not a partition from 1 to 15.";
// Partition number.
inline constexpr char kHeadPartitionUnused[] = "QIMG: block-head partition %u is not used.";
// Partition number, its Start.
inline constexpr char kHeadPastDevice[] =
    "QIMG: the block heads of partition %u (Start %u) and their TotalBlocks entries run past the device.";
// Blocks, pages per block, main bytes, spare bytes.
inline constexpr char kGeometry[] =
    "QIMG: device of %u blocks, %u pages of %u + %u bytes is not supported (at most 8192 blocks, a 2048-byte "
    "table page, a 131072-byte block head).";
// Socket number, logical block.
inline constexpr char kHeadUnmapped[] = "QIMG: socket %d has no block for logical block %d of its block-head table";
inline constexpr char kNoMemory[] = "QIMG: not enough memory";
}  // namespace QimgText
