// "Skip Bad Blocks": each socket's image is laid out over its good blocks
// only, stepping over every listed bad block. The image may use the device's
// blocks less the maximum number of bad blocks. Base of the skip families.
#pragma once

#include "BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
public:
    BBMgr_Skip(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip() override;

    // The three-argument form with start 0, through the virtual interface.
    void BlockNumTranslate(u32 logical, u32* phys) override;
    // min(image blocks, device blocks - maximum bad blocks).
    u32 NumBlocksProgGet() override;
    // NumBlocksProgGet(), through the virtual interface.
    u32 NumBlocksReadGet() override;

    // The skip translation from `start` (blocks below it map to themselves).
    // A result at or beyond the device's end raises error 40 for any socket.
    // A class that overrides one form of BlockNumTranslate brings the other
    // into scope with `using BBMgr_Skip::BlockNumTranslate;`.
    virtual void BlockNumTranslate(u32 logical, u32* phys, u32 start);

protected:
    // For a scheme class that carries the skip rule as its own: the errors of
    // the translation pass `unitFile` (the class's unit), and the destructor
    // leaves its line to the class.
    BBMgr_Skip(const BB_SCHEME_ARGS& a, const char* unitFile);

private:
    const char* m_skip_file;  // null: this unit's file
};
