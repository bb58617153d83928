// The algorithm class hierarchy the host drives, with the device records a
// device-definition unit supplies and the image window record.
#pragma once

#include "AlgorithmTypes.h"
#include "FlashProgAPI.h"
#include "types.h"

// Device parameter record.
struct DEVPARMS {
    u32 record_word;
    u32 adapter;
    u8 reserved8;
    u8 reserved9;
    u16 maker_id;
    u16 device_id;
    u8 bus_width;
    u8 reserved15;
    u32 device_size;
    u32 num_sectors;
    u16 package_pins;
    u16 supply1;
    u16 supply2;
    u16 supply3;
    u32 reserved32;
    u32 erase_timeout;
    u32 program_timeout;
    u32 reserved44;
    u32 bb_mark_position;
    u32 option1;
    u32 option2;
    u32 option3;
    u8 reserved64[20];
};

struct DEVPINS {
    u32 pin_id;
    u32 pin_class;
};

struct DEVSECTORS {
    u32 first_byte;
    u32 last_byte;
};

struct DEVSECTORGROUPS {
    u64 start;
    u32 sector_size;
    u32 sector_count;
};

// The 64-bit parameter record is the host's business; the algorithm only
// passes it on.
struct DEVPARMS_64 {
    u32 words[32];
};

// Older parameter set.
struct StdNandParams {
    u32 blocks;
    u32 img_blocks;
    u32 pages_per_block;
    u32 max_bad_blocks;
    u32 main_words;
    u32 spare_words;
    u32 address_style;
    u32 read_timeout;
    u32 second_timeout;
};

struct StdNandParamsPins {
    u32 blocks;
    u32 img_blocks;
    u32 pages_per_block;
    u32 max_bad_blocks;
    u32 main_words;
    u32 spare_words;
    u32 address_style;
    u32 read_timeout;
    u32 second_timeout;
    u32 pin_we;
    u32 pin_re;
    u32 pin_ale;
    u32 pin_cle;
    u32 pin_ce;
    u32 pin_se;
    const char* scheme_setting_name;
    u32 block_offset;
    u8 unused;
    u8 sequencer_option;
};

struct NandDieInfo {
    u32 device_id;
    u32 ce_pin;
    u32 first_block;
    u32 last_block;
};

// ---- one-time-programmable area description (used by StdNand's OTP steps) ----
// One OTP page: the image sector (block number of the image) whose bytes it
// holds, and where the page lies on the device.
struct NAND_OTP_Page {
    u32 sector;
    u32 device_block;
    u32 page;
    u32 column;
};

// Flags of NAND_OTP_Info.
#define NAND_OTP_FINAL_AFTER_ADDR 0x01u     // a read sends final_cmd after the address
#define NAND_OTP_CONFIRM_AFTER_DATA 0x02u   // a program sends confirm_cmd after the data
#define NAND_OTP_MAX_ENTRY 14u

struct NAND_OTP_Info {
    u32 num_records;
    u8 entry_len;                   // entry command bytes used (at most NAND_OTP_MAX_ENTRY)
    u8 entry[NAND_OTP_MAX_ENTRY];   // sent as command cycles before the page command
    u8 flags;
    u8 final_cmd;
    u8 confirm_cmd;
    u8 reserved[14];
    NAND_OTP_Page* records;
};
// ---- end of the OTP area description ----

// The host's description of one window of the image in memory.
struct ImagePageInfo {
    u8* beg_data_p;
    u8* end_data_p;  // last byte (inclusive)
    u32 beg_data_offset_lo;
    u32 first_block;
    u32 num_blocks;
    u8 host_u8a;
    u8 host_u8b;
    u16 host_u16a;
    u16 host_u16b;
    u8 host_u8c;
    u32 beg_data_offset_hi;
    u32 req_type;  // 4: the window may be streamed by the Flux-Stride engine
    u32 unused;
    u64 stream_offset;  // all ones: use the window's offset
};

#define IMAGE_REQ_STREAMABLE 4u

class TWAlgorithm {
public:
    TWAlgorithm(DEVPARMS* parms, DEVPINS* pins);
    TWAlgorithm(DEVPARMS* parms, DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E type, PROG_API_TYPE_E api_type);

    virtual void ProgApiPtrSet(ProgAPI* api);
    virtual int Initialize();
    virtual DEVPARMS* GetDevParms();
    virtual DEVPINS* GetDevPins();
    virtual u32 AlgoTypeGet();
    virtual u32 APITypeGet();
    virtual int PowerUp();
    virtual int PowerDown();

    // Destroys any algorithm given its root view.
    static void AlgorithmDestruct(TWAlgorithm* a);

protected:
    ~TWAlgorithm() {}

    ProgAPI* m_api_p;
    DEVPARMS* m_devparms_p;
    DEVPINS* m_devpins_p;
    u32 m_type;  // ALGO_TYPE_E in bits 0..15; bit 31: lives in the aligned buffer
    u32 m_api_type;
    RegAddr m_host_words[8];

    static const u32 kTypeInAlignedBuf = 0x80000000u;
};

class FlashAlg : public TWAlgorithm {
public:
    FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors);
    FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, AlgorithmTypes::ALGO_TYPE_E type);

    void ProgApiPtrSet(ProgAPI* api) override;
    int PowerUp() override;
    int PowerDown() override;
    virtual int IDCheck();
    virtual int BlankCheck();
    virtual int Erase();
    virtual int Program();
    virtual int Protect();
    virtual int Verify();
    virtual DEVSECTORS* GetDevSectors();
    virtual u32 GetNumSectors();
    virtual int Read();
    virtual int Function1(void*, int);
    virtual int Function2(void*, int);
    virtual int Function3(void*, int);
    virtual int Op1(void*, int);
    virtual int Op2(void*, int);
    virtual int Op3(void*, int);
    virtual int EraseBlock(int);
    virtual int ProgramBlock(int);
    virtual int ProtectBlock(int);

protected:
    ~FlashAlg() {}
    [[noreturn]] void Unsupported(int line);

    FlashProgAPI* m_flashapi_p;
    DEVSECTORS* m_devsectors_p;
};

class AlgImagePaging {
public:
    virtual ~AlgImagePaging() {}
    virtual int Program(ImagePageInfo& info) = 0;
    virtual int Verify(ImagePageInfo& info) = 0;
    virtual int VerifySecProt() = 0;
    virtual int Read(ImagePageInfo& info) = 0;
    virtual bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E q, void** out);
};

class Alg64 {
public:
    Alg64() : m_sector_groups_p(nullptr), m_devparms64_p(nullptr) {}
    virtual DEVSECTORGROUPS* GetDevSectorGroups() { return m_sector_groups_p; }
    virtual DEVPARMS_64* GetDevParms64() { return m_devparms64_p; }
    virtual ~Alg64() {}

protected:
    DEVSECTORGROUPS* m_sector_groups_p;
    DEVPARMS_64* m_devparms64_p;
};

class FlashAlg64 : public AlgImagePaging, public FlashAlg, public Alg64 {
public:
    FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, AlgorithmTypes::ALGO_TYPE_E type);
    ~FlashAlg64() override {}

    using FlashAlg::Program;
    using FlashAlg::Read;
    using FlashAlg::Verify;
    using AlgImagePaging::Program;
    using AlgImagePaging::Read;
    using AlgImagePaging::Verify;

    virtual int ReadSecProt();

    int PowerUp() override;
    int PowerDown() override;
    int IDCheck() override;
    int BlankCheck() override;
    int Erase() override;
    int Program() override;
    int Protect() override;
    int Verify() override;
    int Read() override;
    int Function1(void*, int) override;
    int Function2(void*, int) override;
    int Function3(void*, int) override;
    int Op1(void*, int) override;
    int Op2(void*, int) override;
    int Op3(void*, int) override;
    int EraseBlock(int) override;
    int ProgramBlock(int) override;
    int ProtectBlock(int) override;
    int Program(ImagePageInfo& info) override;
    int Verify(ImagePageInfo& info) override;
    int VerifySecProt() override;
    int Read(ImagePageInfo& info) override;

    // The complete object from its root view.
    static FlashAlg64* FromRoot(TWAlgorithm* a) { return static_cast<FlashAlg64*>(static_cast<FlashAlg*>(a)); }

protected:
    [[noreturn]] void Unsupported64(int line);
};

// The device-definition unit's factory.
TWAlgorithm* AlgoCreate();
