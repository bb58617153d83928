// How a composite scheme builds another registered scheme by its unique ID:
// through the registry's lookup, display name and constructor, with the
// chosen scheme's name in the event log, as the framework builds the job's
// own scheme.
#pragma once

#include "BadBlockMgr.h"

// The scheme with unique ID `id`, constructed from `params` (its host object
// takes the errors and the event-log line "Bad blocking scheme = <name>").
// An ID the registry does not hold raises 553 "Unsupported  ID=0x%2X"; a
// unit that gives no name or no object raises 553 "Error, BBM not
// contructed". Errors carry `file`, the composite's unit. The object lives
// in the aligned buffer; its owner gives it back with DeleteObj.
BadBlockMgr* SchemeChildConstruct(BadBlockMgr::BB_SCHEME_PARAMS* params, int id, const char* file);

// Page 0 of a FlashFX header block as a composite hands it out: the 8
// signature bytes FF FF 8A 0C 13 0F BB BB at `offset` (the first spare
// byte) of every socket's page in `data` (null pages are left alone).
void FxHeaderSignatureStamp(u8* const* data, u32 offset);

// Initialize and NewImageDataNotify of a composite's child; a child that is
// still none raises 553 `missing` with `file`.
void SchemeChildStart(BadBlockMgr* child, FlashProgAPI* api, const char* file, const char* missing);

// Gives a composite's child back (DeleteObj) when there is one; the pointer
// is none afterwards.
void SchemeChildRelease(BadBlockMgr*& child);
