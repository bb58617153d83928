// Texts of the NAND algorithm's OTP area operations: debug lines, each
// written once and used by the code and its tests.
#pragma once

namespace StdNandOtpText {

inline constexpr char kReadOTP[] = "StdNand::ReadOTP() sector #%d\n";
inline constexpr char kVerifyOTP[] = "StdNand_MT29FOTP::VerifyOTP() sector #%d\n";
inline constexpr char kProgramOTP[] = "StdNand::ProgramOTP() sector #%d\n";
inline constexpr char kBlankCheckOTP[] = "StdNand::BlankCheckOTP()\n";
inline constexpr char kBlankCheckOTPDone[] = "StdNand::BlankCheck()  BlankCheck OTP pages finished\n";

// Error 40: a record's image sector does not lie wholly in the request's window.
inline constexpr char kOtpOutsideWindow[] = "OTP sector %d lies outside the image window";

}  // namespace StdNandOtpText
