// "Qualcomm Multiple Partition v2.1" (see BBMgr_QualcommMPF_21.h).
#include "bbm/mpf/BBMgr_QualcommMPF_21.h"

#include <new>

#include "BBSchemeUnit.h"
#include "bbm/BBText.h"
#include "bbm/mpf/MpfText.h"
#include "ose.h"

BB_SCHEME_UNIT(BBMgr_QualcommMPF_21, 115, "Qualcomm Multiple Partition v2.1", "..\\BBMgr_QualcommMPF_21")

// ------------------------------------------------------------ the model

namespace {
const PartitionMaps::PartitionSettings kQmp21Names{QmpText::kSettingStart, QmpText::kSettingEnd,
                                                   QmpText::kSettingLength, PartitionMaps::PartitionUnits::kBlocks};
}  // namespace

Qmp21PartitionModel::Qmp21PartitionModel(FlashProgAPI* api, const char* file, u32 devBlocks, u32 count, u32 offset)
    : QmpPartitionModel(api, file, devBlocks, SmpText::kNotEnoughBlocks, count, 0), m_offset(offset) {}

void Qmp21PartitionModel::ReadSettings(BadBlockMgr& mgr) {
    m_check_end_on_read = true;
    PartitionSettingsRead(mgr, kQmp21Names, m_part_count, Absent::kRaise, 1, m_first_number);
}

void Qmp21PartitionModel::OffsetCheck() {
    LayoutCheck(false);
    for (u32 j = 0; j < m_part_count; ++j)
        if (Used(j) && (u64)m_part_len[j] + m_offset > Size(j))
            Raisef(553, __LINE__, Qmp21Text::kOffsetPastEnd, (unsigned)(j + m_first_number));
}

void Qmp21PartitionModel::MapPartition(u32 d, u32 j, const BadBlockMgr::BadBlkTable* list, u32 listed) {
    SkipPlace(d, m_part_start[j], m_part_end[j], list, listed, m_offset);
}

// ------------------------------------------------------------ the scheme

BBMgr_QualcommMPF_21::BBMgr_QualcommMPF_21(const BB_SCHEME_ARGS& a)
    : BBMgr_QualcommMPF_21(a, _BBFileName, Qmp21Text::kDtor) {}

BBMgr_QualcommMPF_21::BBMgr_QualcommMPF_21(const BB_SCHEME_ARGS& a, const char* file, const char* dtorLine)
    : BBMgr_Qualcomm(a), m_file(file), m_dtor_line(dtorLine) {}

BBMgr_QualcommMPF_21::~BBMgr_QualcommMPF_21() { dbgprintf("%s", m_dtor_line); }

Qmp21PartitionModel* BBMgr_QualcommMPF_21::ModelNew(u32 count, u32 offset) {
    return new (std::nothrow) Qmp21PartitionModel(m_api_p, m_file, m_dev_blocks, count, offset);
}

u32 BBMgr_QualcommMPF_21::MarkPositionWord(u32 pos) const { return pos / 2; }

void BBMgr_QualcommMPF_21::Initialize() {
    BadBlockMgr::Initialize();
    const SchemeSetting count[] = {SchemeSetting::Required(Qmp21Text::kSettingMaxPartitions, &m_part_max)};
    SettingsRead(count, m_file);
    if (m_part_max == 0) MgrErrorRaise(553, __LINE__, m_file, Qmp21Text::kNoPartitions);
    // More partitions than blocks describe no layout; the table is sized by
    // the count only after this check.
    if (m_part_max > m_dev_blocks)
        MgrErrorRaisef(553, __LINE__, m_file, Qmp21Text::kTooManyPartitions, (unsigned)m_part_max);
    const SchemeSetting offset[] = {SchemeSetting::Required(Qmp21Text::kSettingDataOffset, &m_data_offset)};
    SettingsRead(offset, m_file);

    const u64 blockWords = (u64)(m_mainarea_sz_words + m_spare_sz_words) * m_pages_per_blk;
    if (blockWords == 0 || m_data_offset % blockWords != 0)
        MgrErrorRaise(553, __LINE__, m_file, Qmp21Text::kNotBlockOffset);
    m_data_offset_blks = (u32)(m_data_offset / blockWords);

    // The table of an earlier Initialize goes back first.
    m_parts.reset();
    m_parts.reset(ModelNew(m_part_max, m_data_offset_blks));
    if (!m_parts) MgrErrorRaise(553, __LINE__, m_file, BBText::kNoEnoughMemory);
    m_parts->ReadSettings(*this);
    m_parts->OffsetCheck();
    m_parts->SelectImagePartsMoved(m_data_offset_blks);
    m_parts->MapsAlloc();

    if (m_special_mark) return;
    const u32 def = (m_dev_word_size == 1 && m_mainarea_sz_words == 512) ? 5u : 0u;
    u32 pos = def;
    const SchemeSetting mark[] = {SchemeSetting::Optional(Qmp21Text::kSettingBBMarkPosition, &pos, def)};
    SettingsRead(mark, m_file);
    const u32 second = m_dev_word_size == 2 ? MarkPositionWord(pos) : pos;
    m_special_mark = QmpTwoEntryMarkBuild(m_api_p, m_dev_word_size, def, second, m_file);
}

void BBMgr_QualcommMPF_21::BlockNumTranslate(u32 logical, u32* phys) {
    if (m_parts) {
        m_parts->Translate(logical, phys);
        return;
    }
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = BLOCK_UNMAPPED;
}

u32 BBMgr_QualcommMPF_21::NumBlocksProgGet() { return m_dev_blocks; }

bool BBMgr_QualcommMPF_21::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (m_parts) m_parts->MapBlocks(m_bad_blk_list, m_bad_blk_listed);
    return false;
}

bool BBMgr_QualcommMPF_21::HasSpecialBBmark() { return true; }

u16* BBMgr_QualcommMPF_21::GetSpecialBBmark() { return m_special_mark.get(); }
