// GBBM v2.2 volumes: six special blocks per socket (two blank blocks, the
// first and second UPCB from the start of the RBA, the first and second LPCB
// at the top of the device), a partition-information page built from the
// numbered partition settings, an EPIA page and four-sector block maps. The
// common code of "GBBM v2.2 for KRL Image Format" and "TOLV GBBM v2.2"; each
// of them is a unit of its own.
#pragma once

#include "bbm/SchemeMemory.h"
#include "bbm/gbbm/GbbmText.h"
#include "bbm/gbbm/GbbmVolume.h"

class GbbmV22Scheme : public GbbmVolume {
public:
    // A DUT with more listed bad blocks gets no generated pages.
    static const u32 kSocketLimit = 254;
    // Sectors of each block map (the 2048-byte map area).
    static const u32 kMapSectors = 4;
    static const u32 kKinds = 7;

    ~GbbmV22Scheme() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool PCBBufferGenerate() override;

    // The generated page of kind `kind` (0..6) of DUT index d, as built.
    const u8* GeneratedPageGet(u32 d, u32 kind) const;
    u32 PartitionCountGet() const { return m_part_count; }
    // Map sectors that reach the chip on this page size (what one map can
    // carry: 127 entries each).
    u32 MapSectorsOnChip() const;

protected:
    GbbmV22Scheme(const BB_SCHEME_ARGS& a, const char* file);

    // "NumOfPartEntry" and the four settings of each partition.
    void InitializePartInfo();
    // "EPIAID", "EPIASize" and the two EPIA texts.
    void EpiaSettingsRead();

    u32 m_epia_id;
    u32 m_epia_size;
    u8 m_epia_text[kGbbmEpiaAreaBytes];
    u32 m_part_count;
    u32 m_part_id[kXsrPartMax];
    u32 m_part_attribute[kXsrPartMax];
    u32 m_part_start[kXsrPartMax];
    u32 m_part_length[kXsrPartMax];
    XsrPartEntry m_part_table[kXsrPartMax];

private:
    u8* Page(u32 d, u32 kind) const override;
    u8* Compose(u32 d) const override;
    u8* Blank() const override;
    void BuildPage(u32 d, u32 kind);
    void SpareWrite(u8* page, u8 kind);
    void ServeSmallPage(u32 s, u32 page, DATA_MODE_E& mode, u8** data);
    void ServeSmallPage16(u32 s, u32 page, DATA_MODE_E& mode, u8** data);
    void Serve2kPage(u32 s, u32 page, DATA_MODE_E& mode, u8** data);

    u8* m_ws_pages;                  // 4 x 7 generated pages in the host workspace
    HeapArray<u8> m_heap;            // 4 composition pages and the blank page
};
