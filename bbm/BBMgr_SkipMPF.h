// "Skip with Partition style" and the schemes built like it: the chip divided
// into up to 28 partitions given in pages (the SMP partition model, or a model
// derived from it with its own placement). Each partition's image blocks go
// to the socket's good blocks of that partition; spare tails and the blocks
// outside every partition are taken out of the data operations. The
// power-on scan uses the standard special bad-block-mark descriptor.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeMemory.h"
#include "bbm/SmpPartitionModel.h"
#include "bbm/SpecialMark.h"

template <class Parts>
class SmpSkipScheme : public BBMgr_Skip {
public:
    void Initialize() override {
        BadBlockMgr::Initialize();
        SettingsBeforeParts();
        m_parts.ReadSettings(*this);
        m_parts.DeselectTails();
        m_parts.DeselectOutside();
        m_api_p->BlockSelectionCommit();
        m_parts.MapsAlloc();
        if (!m_special_mark)
            m_special_mark = StandardSpecialBBMarkRead(*this, m_api_p, m_dev_word_size, m_mainarea_sz_words, m_unit_file);
    }
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override { m_parts.Translate(logical, phys); }
    u32 NumBlocksProgGet() override { return m_dev_blocks; }
    bool BadBlocksReadNotify() override {
        if (BadBlockMgr::BadBlocksReadNotify()) return true;
        m_parts.MapBlocks(m_bad_blk_list, m_bad_blk_listed);
        return false;
    }
    bool HasSpecialBBmark() override { return true; }
    u16* GetSpecialBBmark() override { return m_special_mark.get(); }

protected:
    // unitFile: the unit's file for the model's and the descriptor's errors.
    SmpSkipScheme(const BB_SCHEME_ARGS& a, const char* unitFile)
        : BBMgr_Skip(a), m_parts(a.api_p, unitFile, a.dev_blocks, a.pages_per_blk), m_unit_file(unitFile) {}

    // The scheme's own settings, read after the base's and before the
    // partitions'.
    virtual void SettingsBeforeParts() {}

    Parts m_parts;

private:
    HostArray<u16> m_special_mark;  // 64 entries
    const char* m_unit_file;
};

// The SMP model with its 28 partitions, as the schemes above take it.
class SmpSkipPartitions : public SmpPartitionModel {
public:
    SmpSkipPartitions(FlashProgAPI* api, const char* file, u32 devBlocks, u32 pagesPerBlk)
        : SmpPartitionModel(api, file, devBlocks, pagesPerBlk, kMaxPartitions) {}
};
