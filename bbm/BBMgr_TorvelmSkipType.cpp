// "Mixed style Multiple Partition": two rows of the chip. Row 0 is the boot
// row, blocks 0..7, whose first four good blocks take logical blocks 0..3;
// row 1 is the file-system row from block 8 to the device's end, whose good
// blocks take logical blocks 4 on ("Torvelm FileSystem Partition Length"
// blocks of data). A socket fails when a row holds more bad blocks than it
// tolerates: 4 in row 0, in row 1 the maximum bad blocks per chip or the
// room after the row's data, whichever is less.
#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "bbm/PartitionMaps.h"
#include "ose.h"

#include <cstring>

namespace {

// The two rows as a partition table: row r is partition r, placed by the
// skip rule over its own blocks. Logical blocks 4 on are row 1's blocks from
// block 8 on, so logical l >= 4 reads the map at l + 4. A logical block
// beyond its row's good blocks is not mapped: it never lands in the other
// row or past the device.
class TorvelmRows : public PartitionMaps {
public:
    static constexpr u32 kBootBlocks = 8;
    static constexpr u32 kBootData = 4;

    TorvelmRows(FlashProgAPI* api, const char* file, u32 devBlocks)
        : PartitionMaps(api, file, devBlocks, TorvelmText::kNotEnoughBlocks, PastEnd::kUnmapped) {}

    // Row 1 tolerates `spare` bad blocks: its placed length is the rest.
    void RowsSet(u32 spare) {
        m_part_start[0] = 0;
        m_part_end[0] = kBootBlocks - 1;
        m_part_len[0] = kBootBlocks - kBootData;  // tolerates 4
        m_part_start[1] = kBootBlocks;
        m_part_end[1] = m_dev_blocks - 1;
        m_part_len[1] = m_dev_blocks - kBootBlocks - spare;
        m_part_count = 2;
    }

    void RowTranslate(u32 logical, u32* phys) const {
        if (logical < kBootData) {
            Translate(logical, phys);
            return;
        }
        const u32 at = logical + (kBootBlocks - kBootData);
        if (at < logical) {
            for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = BadBlockMgr::BLOCK_UNMAPPED;
            return;
        }
        Translate(at, phys);
    }
};

}  // namespace

class BBMgr_TorvelmSkipType : public BBMgr_Skip {
public:
    BBMgr_TorvelmSkipType(const BB_SCHEME_ARGS& a);
    ~BBMgr_TorvelmSkipType() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;

private:
    TorvelmRows m_rows;
};

BB_SCHEME_UNIT(BBMgr_TorvelmSkipType, 203, "Mixed style Multiple Partition", "..\\BBMgr_TorvelmSkipType")

BBMgr_TorvelmSkipType::BBMgr_TorvelmSkipType(const BB_SCHEME_ARGS& a)
    : BBMgr_Skip(a), m_rows(a.api_p, _BBFileName, a.dev_blocks) {
    dbgprintf("%s", TorvelmText::kCtor);
}

BBMgr_TorvelmSkipType::~BBMgr_TorvelmSkipType() { dbgprintf("%s", TorvelmText::kDtor); }

void BBMgr_TorvelmSkipType::Initialize() {
    dbgprintf(TorvelmText::kBuilt, __TIME__);
    BadBlockMgr::Initialize();
    const u32 N = m_dev_blocks;
    const u32 room = N > TorvelmRows::kBootBlocks ? N - TorvelmRows::kBootBlocks : 0;

    u32 len = 0;
    const SchemeSetting settings[] = {
        SchemeSetting::Required(TorvelmText::kSettingFsLength, &len).Range(0, room, TorvelmText::kFsLengthTooLarge),
    };
    SettingsRead(settings, _BBFileName);
    // Row 1 tolerates no more bad blocks than the room after its data, so
    // its data never runs past the device.
    const u32 after = room - len;
    m_rows.RowsSet(m_blk_bad_max < after ? m_blk_bad_max : after);

    const u32 data = TorvelmRows::kBootData + len;
    for (u32 b = 0; b < data; ++b) m_api_p->BlockSelectedSet(1, b, true);
    for (u32 b = data; b < N; ++b) m_api_p->BlockSelectedSet(1, b, false);
    m_api_p->BlockSelectionCommit();

    m_rows.MapsAlloc();

    if (m_dev_word_size == 2) {
        char line[sizeof TorvelmText::kWarning16Bit];
        std::memcpy(line, TorvelmText::kWarning16Bit, sizeof line);
        MgrLogMsg(line, (int)sizeof line);
    }
}

void BBMgr_TorvelmSkipType::BlockNumTranslate(u32 logical, u32* phys) { m_rows.RowTranslate(logical, phys); }

u32 BBMgr_TorvelmSkipType::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

bool BBMgr_TorvelmSkipType::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_rows.MapBlocks(m_bad_blk_list, m_bad_blk_listed);
    return false;
}
