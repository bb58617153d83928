// Texts of the Gravlin schemes (error messages, setting names, debug lines),
// each written once; code and tests use these.
#pragma once

namespace GravlinText {
inline constexpr char kSettingBootSize[] = "Gravlin_Skip: Boot and DMSS Size (in blocks)";
inline constexpr char kSettingData1Size[] = "Gravlin_Skip: Data 1 Size (in blocks)";
inline constexpr char kSettingData2Size[] = "Gravlin_Skip: Data 2 Size (in blocks)";
inline constexpr char kBootTooLarge[] = "Too many bytes in Boot and DMSS Code";
inline constexpr char kData1TooLarge[] = "Data 1 Size too large";
inline constexpr char kData2TooLarge[] = "Data 2 Size too large";
inline constexpr char kAreaOverrun[] = "Device Block in block map exceeds device FS start.";
inline constexpr char kUnusedTranslated[] = "A bad block (unused) padding sector is being translated.";
// The layout serves 2112-byte pages of at least eight pages on 2048 or more blocks.
inline constexpr char kGeometry[] = "Gravlin: device of %u blocks, %u pages of %u bytes is not supported";
// A drive's bad-block list is full (socket number, drive).
inline constexpr char kListFull[] = "Socket %d: bad-block list of drive %d is full";
inline constexpr char kNoMemory[] = "Gravlin: not enough memory";
inline constexpr char kInitOut[] = "Initialize Function Out\n";
inline constexpr char kMapBlocksIn[] = "MapBlocks Function In Socket Count = %d\n";
inline constexpr char kAddBadBlock[] = "add_bad_block drive = %d, bad_block = %d\n";
inline constexpr char kPageDataOut[] = "PageDataGet Function Out BlockNum = %d, PageNum = %d\n";
inline constexpr char kDumpSocket[] = "\n\n\n SKT num = %d\n\n";
inline constexpr char kDumpOffset[] = "\n%08X :";
inline constexpr char kDumpByte[] = "%02X ";
inline constexpr char kDtor[] = "BBMgr_GravlinJ4_Skip: dtor\n";
// The file system's name in the system block.
inline constexpr char kFsName[] = "QZRFS_SYS_FAT_100S";
// The tag at both ends of a drive's bad-block list.
inline constexpr char kListTag[] = "QZRFS1S0";
}  // namespace GravlinText
