// Texts of the XSR, RFS and PocketMory schemes that users, the host and the
// debug channel see, each written once. Code and tests use these.
#pragma once

namespace XsrText {
// ---- "Samsung GBBM2.2 For PIA File" ----
inline constexpr char kCtorPiaRfs[] = "BBMgr_GBBM2_PIA_RFS121::ctor\n";
inline constexpr char kDtorPiaRfs[] = "BBMgr_GBBM2_PIA_RFS121: dtor\n";

// ---- "Samsung GBBM2 XSR" ----
inline constexpr char kCtorGbbm2Xsr[] = "BBMgr_Samsung_GBBM2_XSR::ctor\n";
inline constexpr char kDtorGbbm2Xsr[] = "BBMgr_Samsung_GBBM2_XSR: dtor\n";
inline constexpr char kInitDebug[] = "OK1\n";
}  // namespace XsrText
