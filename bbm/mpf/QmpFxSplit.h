// The numbering split of the composite that gives the QMP v2.1 scheme the
// chip's front and a FlashFX scheme the last partition: the owner of a job
// block and the block number the owner is handed. Translation, page data and
// bad-block reports all go through it.
#pragma once

#include "types.h"

enum class QmpFxOwner { Qmp, Fx, None };

struct QmpFxBlock {
    QmpFxOwner owner;
    u32 block;  // in the owner's numbering
};

// [0, fxStart): the QMP scheme, the job's own number; [fxStart, devBlocks):
// the FlashFX scheme, block - fxStart; from devBlocks on: no owner.
inline QmpFxBlock QmpFxSplit(u32 block, u32 fxStart, u32 devBlocks) {
    if (block < fxStart) return {QmpFxOwner::Qmp, block};
    if (block < devBlocks) return {QmpFxOwner::Fx, block - fxStart};
    return {QmpFxOwner::None, block};
}
