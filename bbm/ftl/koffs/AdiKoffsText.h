// Texts of the KoFFS scheme of the ADI platform that users, the host and the
// debug channel see, each written once. Code and tests use these.
#pragma once

namespace AdiKoffsText {
inline constexpr char kCtor[] = "BBMgr_ADI_KoFFS::ctor\n";
inline constexpr char kDtor[] = "BBMgr_ADI_KoFFS: dtor\n";
inline constexpr char kDbgInitialize[] = "BBMgr_ADI_KoFFS::Initialize\n";
inline constexpr char kDbgBootMap[] = "BBMgr_ADI_KoFFS::BootLoaderBlockMapGenerate()\n";
inline constexpr char kDbgBmp[] = "BBMgr_ADI_KoFFS::BMPBufferGenerate()\n";
inline constexpr char kDbgMapBlockSelected[] = "%d block of Map Blocks sets enabled for program\n";
inline constexpr char kDbgMapTranslate[] = "map blk = %d, translated_block_nums = %d\n";
inline constexpr char kDbgBadTranslate[] = "skt : %d bad blk = %d, translated_block_nums = %d\n";
inline constexpr char kDbgMapPage[] = "map blk = %d, dwSequence = %d\n";

inline constexpr char kSettingVersion[] = "KoFFS Version";
// Also read by the XSR scheme of the ADI platform.
inline constexpr char kSettingBootCodeBlocks[] = "BootCode SizeBlock";

inline constexpr char kImageExceedsDevice[] = "Image blks exceed device blks";
inline constexpr char kRbaExceedsDevice[] = "RBA area exceeds device size.";
inline constexpr char kBootAreaTooManyBad[] =
    "There are too many bad blocks in boot partition on the device need:%d blocks of padding on DUT%d \n";
// The same line of the XSR scheme of the ADI platform.
inline constexpr char kBootLoaderAreaTooManyBad[] =
    "There are too many bad blocks in BootLoader Area on the device need:%d blocks of padding on DUT%d \n";
inline constexpr char kAssertBootMap[] = "assert failed: endPart<m_dev_blocks";
inline constexpr char kAssertMapCopy[] = "assert failed: bmp_copy < MAP_TABLE_NUM_BLOCKS && bmp_copy >= 0";
// "BootCode SizeBlock" that leaves the boot area no padding block.
inline constexpr char kBootCodeTooLarge[] = "BootCode SizeBlock must be below 8 blocks";
// An image that does not cover the device: the map copies would not be the
// reserved area's first blocks.
inline constexpr char kImageNotDevice[] = "Image blks less reserved area do not end at the reserved area";
// A map copy longer than a block.
inline constexpr char kMapPastBlock[] = "Reserved area map needs %u pages, a block has %u";
}  // namespace AdiKoffsText
