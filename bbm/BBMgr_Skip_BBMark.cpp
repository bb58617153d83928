// "Skip with Specail Bad Block Mark": the plain skip, with a special
// bad-block mark that the power-on scan uses: spare bus words 0 and 5 and the
// word at "Bad Block Marker Offset" are compared (low byte on an 8-bit bus;
// on a 16-bit bus the whole word, or its low or high byte by "Bad Block Mark
// Masks" 0, 1, 2). The descriptor has 32 entries; entry 31 ends it.
//
// Words 1 to 4 are always left out of the compare, after the offset's code
// is written: an offset of 1 to 4 compares no word of its own.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "bbm/SchemeMemory.h"
#include "bbm/SpecialMark.h"
#include "ose.h"

class BBMgr_Skip_BBMark : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_BBMark(const BB_SCHEME_ARGS& a);
    ~BBMgr_Skip_BBMark() override;

    void Initialize() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

private:
    static constexpr u32 kEntries = 32;
    static constexpr u32 kEndEntry = kEntries - 1;

    HostArray<u16> m_special_mark;  // kEntries codes, one per spare bus word
};

BB_SCHEME_UNIT(BBMgr_Skip_BBMark, 60, "Skip with Specail Bad Block Mark", "..\\BBMgr_Skip_BBMark")

BBMgr_Skip_BBMark::BBMgr_Skip_BBMark(const BB_SCHEME_ARGS& a) : BBMgr_Skip(a, _BBFileName) {}

BBMgr_Skip_BBMark::~BBMgr_Skip_BBMark() { dbgprintf("%s", FixedSkipText::kDtorBBMark); }

void BBMgr_Skip_BBMark::Initialize() {
    BBMgr_Skip::Initialize();
    if (!m_special_mark) m_special_mark.Take(m_api_p, kEntries, __LINE__, _BBFileName, BBText::kNoEnoughMemory);
    u16* desc = m_special_mark.get();
    for (u32 k = 0; k < kEntries; ++k) desc[k] = SpecialBBMarkDescriptor::kIgnore;
    desc[kEndEntry] = SpecialBBMarkDescriptor::kEnd;

    u32 offset = 0;
    u32 masks = 0;
    // Entry 31 is the end code: an offset there would be swallowed by it, one
    // beyond it would be written past the descriptor.
    const SchemeSetting settings[] = {
        SchemeSetting::Required(BBText::kSettingBBMarkerOffset, &offset)
            .Range(0, kEndEntry - 1, FixedSkipText::kMarkOffsetPastEnd),
        SchemeSetting::Optional(SpecialMarkText::kSettingMasks, &masks, 0),
    };
    SettingsRead(settings, _BBFileName);

    u16 code = SpecialBBMarkDescriptor::kIgnore;
    if (m_dev_word_size == 1) {
        code = SpecialBBMarkDescriptor::kLowByteAnd;
    } else if (m_dev_word_size == 2) {
        // Any other masks value would write no code at all: no block could
        // ever read bad.
        if (masks == 0)
            code = SpecialBBMarkDescriptor::kWordAnd;
        else if (masks == 1)
            code = SpecialBBMarkDescriptor::kLowByteAnd;
        else if (masks == 2)
            code = SpecialBBMarkDescriptor::kHighByteAnd;
        else
            MgrErrorRaisef(553, __LINE__, _BBFileName, FixedSkipText::kMarkMasksInvalid, (unsigned)masks);
    } else {
        MgrErrorRaise(553, __LINE__, _BBFileName, SpecialMarkText::kBadDataWidth);
    }

    desc[0] = code;
    desc[5] = code;
    desc[offset] = code;
    for (u32 k = 1; k <= 4; ++k) desc[k] = SpecialBBMarkDescriptor::kIgnore;
    desc[kEndEntry] = SpecialBBMarkDescriptor::kEnd;
}

bool BBMgr_Skip_BBMark::HasSpecialBBmark() { return true; }

u16* BBMgr_Skip_BBMark::GetSpecialBBmark() { return m_special_mark.get(); }
