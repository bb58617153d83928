// Texts of the XSR, RFS and PocketMory schemes that users, the host and the
// debug channel see, each written once. Code and tests use these.
#pragma once

#include "bbm/ftl/koffs/AdiKoffsText.h"

namespace XsrText {
// ---- "Samsung GBBM2.2 For PIA File" ----
inline constexpr char kCtorPiaRfs[] = "BBMgr_GBBM2_PIA_RFS121::ctor\n";
inline constexpr char kDtorPiaRfs[] = "BBMgr_GBBM2_PIA_RFS121: dtor\n";

// ---- "Samsung GBBM2 XSR" ----
inline constexpr char kCtorGbbm2Xsr[] = "BBMgr_Samsung_GBBM2_XSR::ctor\n";
inline constexpr char kDtorGbbm2Xsr[] = "BBMgr_Samsung_GBBM2_XSR: dtor\n";
inline constexpr char kInitDebug[] = "OK1\n";

// ---- "XSR with ADI solution" ----
inline constexpr char kInitAdiXsr[] = "BBMgr_ADI_XSR::Initialize\n";
inline constexpr char kDtorAdiXsr[] = "BBMgr_ADI_XSR: dtor\n";
using AdiKoffsText::kSettingBootCodeBlocks;
inline constexpr char kLogAdiAreas[] = "m_usRBAStartNo=%d, m_usRBABlkAmount=%d m_dwBootLoaderBlks = %d";
inline constexpr char kRbaSizeMismatch[] = "RBA block number does not match";
inline constexpr char kBootOverlapsXsr[] = "bootloader block size overlaps with XSR area";
using AdiKoffsText::kBootLoaderAreaTooManyBad;
// An image whose special blocks would not be the RBA's first blocks.
inline constexpr char kImageNotAtRba[] = "Image blks less RBA size do not end at RBA start";

// ---- "Samsung PocketMory Filesystem" ----
inline constexpr char kCtorPocketMory[] = "BBMgr_SAMSUNG_Pocketmory: ctor\n";
inline constexpr char kDtorPocketMory[] = "BBMgr_SAMSUNG_Pocketmory: dtor\n";
inline constexpr char kInitPocketMory[] = "BBMgr_SAMSUNG_Pocketmory: Initialize\n";
inline constexpr char kPmEndExceeds[] = "Partition End Address exceeds device size.";
inline constexpr char kPmRegionOrder[] = "PocketMory regions overlap or exceed the bank.";
inline constexpr char kPmNoMemory[] = "No Enough Memory!";
inline constexpr char kPmBankNum[] = "m_dwTotBankNum = %d\n";
inline constexpr char kPmPadDebug[] = "dwBankCnt = %d, dwStart = %d, m_dwPad[%d] = %d\n";
inline constexpr char kPmSystemBad[] = "System block is bad, %d bad block in socket %d \n";
inline constexpr char kPmTocShort[] = "Not enough blocks in TOC on DUT%d \n";
inline constexpr char kPmVfsShort[] = "Not enough blocks in VFS reserved area on DUT%d \n";
inline constexpr char kPmPlainBad[] = "Bad block in region 1 data on DUT%d \n";
inline constexpr char kPmPairShort[] = "Not enough block pairs in region 3 on DUT%d \n";
inline constexpr char kPmStart[] = "PocketMory %u Start";
inline constexpr char kPmEnd[] = "PocketMory %u End";
inline constexpr char kPmLength[] = "PocketMory %u Length";
inline constexpr char kPmOption[] = "PocketMory %u Option";
}  // namespace XsrText
