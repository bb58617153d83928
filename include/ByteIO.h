// Byte writers and readers for little- and big-endian fields of on-chip
// structures. Every table, header and ECC field is assembled through these,
// never by copying an integer out of memory.
#pragma once

#include "types.h"

inline void PutLE16(u8* p, u16 v) {
    p[0] = (u8)(v & 0xFF);
    p[1] = (u8)(v >> 8);
}
inline void PutLE32(u8* p, u32 v) {
    p[0] = (u8)(v & 0xFF);
    p[1] = (u8)((v >> 8) & 0xFF);
    p[2] = (u8)((v >> 16) & 0xFF);
    p[3] = (u8)(v >> 24);
}
inline void PutBE16(u8* p, u16 v) {
    p[0] = (u8)(v >> 8);
    p[1] = (u8)(v & 0xFF);
}
inline void PutBE32(u8* p, u32 v) {
    p[0] = (u8)(v >> 24);
    p[1] = (u8)((v >> 16) & 0xFF);
    p[2] = (u8)((v >> 8) & 0xFF);
    p[3] = (u8)(v & 0xFF);
}
inline u16 GetLE16(const u8* p) { return (u16)(p[0] | (p[1] << 8)); }
inline u32 GetLE32(const u8* p) {
    return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24);
}
inline u16 GetBE16(const u8* p) { return (u16)((p[0] << 8) | p[1]); }
inline u32 GetBE32(const u8* p) {
    return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | (u32)p[3];
}
