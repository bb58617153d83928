// GBBM v2 volumes: three special blocks per socket (the first and second UPCB
// at the start of the RBA, the LPCB at the top of the device), the five page
// kinds and the one-sector block maps. The common code of "Samsung GBBM2"
// and "Samsung GBBM2_UPCB"; each of them is a unit of its own.
#pragma once

#include "bbm/SchemeMemory.h"
#include "bbm/gbbm/GbbmText.h"
#include "bbm/gbbm/GbbmVolume.h"

class GbbmV2Scheme : public GbbmVolume {
public:
    // A DUT with more listed bad blocks gets no generated pages.
    static const u32 kSocketLimit = 127;

    ~GbbmV2Scheme() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    bool PCBBufferGenerate() override;

    // The generated page of kind `kind` (0..4) of DUT index d, as built.
    const u8* GeneratedPageGet(u32 d, u32 kind) const;

protected:
    enum Variant {
        GBBM2_PLAIN = 0,  // "Samsung GBBM2"
        GBBM2_UPCB = 1,   // "Samsung GBBM2_UPCB"
    };
    GbbmV2Scheme(const BB_SCHEME_ARGS& a, Variant variant, const char* file);

    // Initialize's step between storing the unlocked start and the area
    // checks (the LPCB location of the UPCB variant).
    virtual void LpcbLocationRead();
    // The image page whose sectors and spare slots 2 and 3 go to the LPCB's
    // page 0 in the 2 KB sector form (plain: logical block U + 2, page 0).
    virtual u8* LpcbImagePage0(ImagePageInfo& info);

    // Image page `page` of logical block `block` through the base rule.
    u8* ImagePage(u32 block, u32 page, ImagePageInfo& info);

    Variant m_variant;

private:
    static const u32 kKinds = 5;
    u8* Page(u32 d, u32 kind) const;
    u8* Compose(u32 d) const;
    u8* Blank() const;
    void BuildPage(u32 d, u32 kind);
    void SpareWrite(u8* page, u8 kind);
    void ServeBlank(DATA_MODE_E& mode, u8** data);
    void ServeKind(u32 kind, DATA_MODE_E& mode, u8** data);
    void ServeSmallPage(u32 block, u32 s, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info);
    void Serve2kPage(u32 s, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info);

    // 4 x 5 generated pages, 4 composition pages and the blank page.
    HeapArray<u8> m_buffers;
};
