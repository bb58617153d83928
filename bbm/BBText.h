// Texts of the bad-block framework, the registry and the base schemes that
// users, the host and the debug channel see, each written once: code and
// tests use these.
#pragma once

namespace BBText {
// Source-file name passed with the errors of BadBlockMgr and its registry.
inline constexpr char kFile[] = "..\\BadBlockMgr";

inline constexpr char kNotInitialized[] = "not intialized";
inline constexpr char kNeededGoodAreaTooLarge[] = "NeededGoodBlock area exceeds device size.";
inline constexpr char kMissingParameter[] = "Missing parameter: %s";
inline constexpr char kAssertPostBuf[] = "assert failed: strlen(msg)+6 < buf_len";
inline constexpr char kAssertTableNull[] = "assert failed: pBBTable != NULL";
inline constexpr char kAssertDutRange[] = "assert failed: nDUT < MAX_SOCKET_NUM";

inline constexpr char kTooManyBadBlocks[] = "To many bad blocks on Skt%d, need:%d blocks";
inline constexpr char kBlock0Bad[] = "Block 0 is bad on Skt%d";
inline constexpr char kBadInRequiredArea[] = "Bad block in Required good block area on Skt%d";

inline constexpr char kReportHead[] = "Skt%d bad blocks= ";
inline constexpr char kReportDisabled[] = "<disabled> ";
inline constexpr char kReportFound[] = "<%2d>";
inline constexpr char kReportOnlyListed[] = " found(only %2d listed)";
inline constexpr char kReportBlock[] = " %d,";

inline constexpr char kSpareAreaSettings[] = "Spare Area settings = ";
inline constexpr char kSpareAreaNames[6][17] = {"unused",    "enabled",          "ecc",
                                                "ecc linux", "update ecc field", "ecc imx31"};
inline constexpr char kSpareAreaUnknown[] = "unkonw option";
inline constexpr char kSpareAreaNote[] =
    "Please note spare area will normally programmed even set as DISABLED unless BBM has other handling\n";
inline constexpr char kParamChecksOn[] = "BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n";
inline constexpr char kDtor[] = "BadBlockMgr: dtor\n";

inline constexpr char kUserDataFormat[] = "%s (%d bytes provided, %d bytes max)";
inline constexpr char kUserDataTooLarge[] = "User data image size exceeds maximum available size";
inline constexpr char kUserDataWholeTooLarge[] =
    "Whole user data image size exceeds whole maximum available size on the devic";
inline constexpr char kUserDataDieTooLarge[] =
    "User data image size for the Die exceeds maximum available size on the Die";
inline constexpr char kUserDataSchemeTooLarge[] =
    "User data image size exceeds maximum available size on the Die for the requirement of the BadBlockScheme";

// Registry.
inline constexpr char kRegistryHead[] = "Registered Bad Blocking schemes are:\n";
inline constexpr char kRegistryLine[] = "    %-30s\tID=0x%2X  FileName=%-20s\n";
inline constexpr char kRegistryQueryError[] = "Error querying BadBlocking Scheme\n";
inline constexpr char kRegistryOverRange[] = "BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n";
inline constexpr char kAssertQueryNull[] = "assert failed: fpQuery!=NULL";
inline constexpr char kUnsupportedScheme[] = "Unsupported %s ID=0x%2X";
inline constexpr char kErrorQuerying[] = "Error querying BadBlocking Scheme";
inline constexpr char kErrorConstructing[] = "Error constructing BadBlocking Scheme";
inline constexpr char kSchemeChosen[] = "Bad blocking scheme = ";

// Settings and messages the base schemes share.
inline constexpr char kSettingBBMarkerOffset[] = "Bad Block Marker Offset";
inline constexpr char kInvalidBBMarkerOffset[] = "Invalid setting for \"BB Marker Offset\"";
inline constexpr char kNoEnoughMemory[] = "No Enough Memory!";
inline constexpr char kDropBlock[] = "   Drop Block %d, Skt %d\n";
inline constexpr char kDtorNone[] = "BBMgr_None: dtor\n";
inline constexpr char kDtorSkip[] = "BBMgr_Skip: dtor\n";
inline constexpr char kDtorQualcomm[] = "BBMgr_Qualcomm: dtor\n";
inline constexpr char kDtorNoneIgnoreBB[] = "BBMgr_None_IgnoreBB: dtor\n";
}  // namespace BBText
