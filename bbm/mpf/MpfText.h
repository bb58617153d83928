// Texts of the multiple-partition schemes and their models that users, the
// host and the debug channel see, each written once: code and tests use
// these. One namespace per family.
#pragma once

#include "types.h"

// The QMP partition model and "Qualcomm Multiple Partition style".
namespace QmpText {
inline constexpr char kSettingStart[] = "QMP Partition %u Start";
inline constexpr char kSettingEnd[] = "QMP Partition %u End";
inline constexpr char kSettingLength[] = "QMP Partition %u Length";

inline constexpr char kNotEnoughBlocksSkt[] = "Not enough blocks in partition %d on SKT %d \n";
inline constexpr char kPageSizeNotSupported[] = "Page Size is not supported";
inline constexpr char kStartInvalid[] = "Partition Start Address is invalid value.";
inline constexpr char kLengthInvalid[] = "Partition Length is invalid value.";

// Refusals of settings that describe no sound layout (n: the setting's
// partition number).
inline constexpr char kEndBelowStart[] = "QMP Partition %u End lies below its Start.";
inline constexpr char kLengthTooLarge[] = "QMP Partition %u Length exceeds the partition.";
inline constexpr char kOutOfOrder[] = "QMP Partition %u starts at or below the end of QMP Partition %u.";
inline constexpr char kImageOverlap[] = "QMP Partition %u starts inside the image part of QMP Partition %u.";
inline constexpr char kUsedAfterUnused[] = "QMP Partition %u is used but QMP Partition %u is not.";
inline constexpr char kOffsetPastDescriptor[] =
    "Bad Block Marker Offset %u is past the special BB mark descriptor (at most %u).";

inline constexpr char kDtorQualcommMPF[] = "BBMgr_QualcommMPF: dtor\n";
}  // namespace QmpText

// "Generic Multiple Partition" and the schemes built on it.
namespace GenericMpfText {
// The source-file name of the family's settings errors and map checks.
inline constexpr char kHeaderFile[] = "..\\BBMgr_GenericMPF.h";
inline constexpr char kDtor[] = "BBMgr_GenericMPF: dtor\n";
}  // namespace GenericMpfText

// "Marvell File System".
namespace MarvellText {
inline constexpr char kDtor[] = "BBMgr_Marvell: dtor\n";
}  // namespace MarvellText

// "Multiple Partition Uboot".
namespace UbootText {
inline constexpr char kTableTooLarge[] = "Bad block manager does not support creating tables larger than 1 page.";
inline constexpr char kNoMemory[] = "Not Enough Available memory.";
inline constexpr char kTableAreaBad[] = "Device failed due to bad block in table area: skt:%d blkNum:%d";
}  // namespace UbootText

// "Skip Zolte": its messages and the names of the partition head's entries.
namespace ZolteText {
inline constexpr char kCheckFailed[] = "BBMgr_Skip_Zolte::Initialize===> Partition table check failed!";
inline constexpr char kNotContiguous[] = "Partition %d start %d not contiguous with Parition %d end %d\n";
inline constexpr char kBlockSize[] = "m_blocksize = 0x%X\n";
inline constexpr char kHeadPastDevice[] =
    "Skip Zolte: the partition head needs QMP Partitions 1 to 9 on the device; QMP Partition %u %s is block %u, "
    "past the good blocks of SKT %u.";
inline constexpr char kHeadStart[] = "Start";
inline constexpr char kHeadEnd[] = "End";
inline constexpr u32 kMagic = 0xB005F1ADu;
inline constexpr u32 kEntries = 9;
inline constexpr char kNames[kEntries][16] = {"boot1", "boot2", "ctrl",  "nvdata", "k0",
                                              "k1",    "root0", "root1", "ZolteFS"};
}  // namespace ZolteText

// The schemes fixed to one page geometry (PageGeometry.h).
namespace MpfPageText {
inline constexpr char kOnly2048Plus64[] = "Bad block manager supports only 8-bit pages of 2048 + 64 bytes.";
}  // namespace MpfPageText
