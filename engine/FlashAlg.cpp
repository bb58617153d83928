// Bodies of the algorithm classes' default operations.
#include "TWAlgorithm.h"

#include "LM_Phapi.h"
#include "ose.h"

namespace {
// Both classes raise code 33 for an operation they do not have; the name passed along tells which
// of the two raised it.
const char kFlashAlgFile[] = "include\\FlashAlg";
const char kFlashAlg64File[] = "include\\FlashAlg64";
}  // namespace

// ---------------------------------------------------------------- TWAlgorithm

TWAlgorithm::TWAlgorithm(DEVPARMS* parms, DEVPINS* pins)
    : TWAlgorithm(parms, pins, AlgorithmTypes::ALGO_TYPE_ROOT, PROG_API_ROOT) {}

// The base of all the constructors here. api_type fixes which kind of host interface ProgApiPtrSet
// will pass on to the platform layer; the interface itself stays null until that call.
TWAlgorithm::TWAlgorithm(DEVPARMS* parms, DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E type,
                         PROG_API_TYPE_E api_type)
    : m_api_p(nullptr), m_devparms_p(parms), m_devpins_p(pins), m_type(type), m_api_type(api_type) {
    for (auto& w : m_host_words) w = 0;
    dbgprintf("TWAlgorithm Constructed\n");
}

// Stores the pointer whatever its kind, so the methods that use m_api_p check the kind again
// before they cast it. Null is accepted and detaches the object, but leaves the platform layer's
// registration as it was.
void TWAlgorithm::ProgApiPtrSet(ProgAPI* api) {
    m_api_p = api;
    if (APITypeGet() != PROG_API_FLASH || api == nullptr) return;
    if (api->ProgApiKindGet() != PROG_API_FLASH) {
        // Registering an interface of another kind would let the platform
        // layer call operations the object does not have.
        dbgprintf("TWAlgorithm::ProgApiPtrSet: host interface is not of kind 2 (kind %u)\n",
                  (unsigned)api->ProgApiKindGet());
        return;
    }
    // The kind check above is what makes this cast valid. The first registration also runs
    // LM_Phapi::Initialize, which reads the board's registers.
    LM_Phapi::LMRegisterAPI(static_cast<FlashProgAPI*>(api));
}

// Copies host addresses into m_host_words, so ProgApiPtrSet has to come first. Without a flash
// interface the words stay 0 and the result is still 0, so the return value does not tell the two
// cases apart.
int TWAlgorithm::Initialize() {
    if (m_api_p == nullptr || m_api_p->ProgApiKindGet() != PROG_API_FLASH) return 0;
    FlashProgAPI* api = static_cast<FlashProgAPI*>(m_api_p);
    RegAddr aux = api->AuxBaseAddrGet();
    RegAddr gang = api->GangPortAddrGet();
    m_host_words[0] = aux;
    m_host_words[1] = gang;
    m_host_words[2] = aux;
    m_host_words[3] = gang;
    m_host_words[4] = aux;
    m_host_words[5] = gang;
    m_host_words[6] = api->CompareValueRegGet();
    m_host_words[7] = api->CompareMaskRegGet();
    dbgprintf("TWAlgorithm Initialized\n");
    return 0;
}

DEVPARMS* TWAlgorithm::GetDevParms() { return m_devparms_p; }
DEVPINS* TWAlgorithm::GetDevPins() { return m_devpins_p; }
u32 TWAlgorithm::AlgoTypeGet() { return m_type; }
u32 TWAlgorithm::APITypeGet() { return m_api_type; }

// Sets the supplies in the order 1, 2, 3 from the device record. The record for the K9K8G08U0A
// holds 330, 800 and 330 in units of 10 mV, which is 3.3 V, 8 V and 3.3 V. With no flash interface
// or no record it sets nothing and returns 0.
int TWAlgorithm::PowerUp() {
    if (m_api_p == nullptr || m_api_p->ProgApiKindGet() != PROG_API_FLASH || !m_devparms_p) return 0;
    FlashProgAPI* api = static_cast<FlashProgAPI*>(m_api_p);
    api->Supply1Set(m_devparms_p->supply1, 1);
    api->Supply2Set(m_devparms_p->supply2, 1);
    api->Supply3Set(m_devparms_p->supply3, 1);
    return 0;
}

// Takes the supplies to 0 in the same order as PowerUp. It needs no device record, so it also
// works for an object built without one.
int TWAlgorithm::PowerDown() {
    if (m_api_p == nullptr || m_api_p->ProgApiKindGet() != PROG_API_FLASH) return 0;
    FlashProgAPI* api = static_cast<FlashProgAPI*>(m_api_p);
    api->Supply1Set(0, 1);
    api->Supply2Set(0, 1);
    api->Supply3Set(0, 1);
    return 0;
}

// Destroys an algorithm through its root pointer. The type word decides both the class to cast to
// and the way the storage goes back, so it must still be intact here. Null is ignored, and an
// object of any other family is left alone.
void TWAlgorithm::AlgorithmDestruct(TWAlgorithm* a) {
    if (a == nullptr) return;
    u32 type = a->AlgoTypeGet();
    // The family sits in the low 16 bits; bits above them must not keep the switch from matching.
    u32 family = type & 0xFFFF;
    switch (family) {
    case AlgorithmTypes::ALGO_TYPE_FAMILY6: {
        FlashAlg64* obj = FlashAlg64::FromRoot(a);
        delete static_cast<AlgImagePaging*>(obj);
        break;
    }
    case AlgorithmTypes::ALGO_TYPE_STDNAND:
    case AlgorithmTypes::ALGO_TYPE_FAMILY8:
    case AlgorithmTypes::ALGO_TYPE_FAMILY9: {
        FlashAlg64* obj = FlashAlg64::FromRoot(a);
        if (obj->m_type & kTypeInAlignedBuf) {
            dbgprintf("TWAlg Destruct: manual delete from LM_Phapi buffer\n");
            // The storage belongs to the static buffer and not to the heap, so delete must not see
            // it. The destructor runs first, because the next AlignedBufGet may hand out the same
            // bytes.
            obj->~FlashAlg64();
            LM_Phapi::AlignedBufFree(obj);
        } else {
            delete static_cast<AlgImagePaging*>(obj);
        }
        break;
    }
    default:
        // Families 3 and 4 have no classes in this module; nothing else is ours.
        break;
    }
}

// ------------------------------------------------------------------- FlashAlg

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors)
    : FlashAlg(parms, pins, sectors, AlgorithmTypes::ALGO_TYPE_FLASH) {}

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, AlgorithmTypes::ALGO_TYPE_E type)
    : TWAlgorithm(parms, pins, type, PROG_API_FLASH), m_flashapi_p(nullptr), m_devsectors_p(sectors) {}

// Keeps a second pointer of the flash type, null for any other kind. Methods that use m_flashapi_p
// therefore need a null test and no kind test.
void FlashAlg::ProgApiPtrSet(ProgAPI* api) {
    TWAlgorithm::ProgApiPtrSet(api);
    m_flashapi_p = (api && api->ProgApiKindGet() == PROG_API_FLASH) ? static_cast<FlashProgAPI*>(api) : nullptr;
}

// Reports to the object's own interface first, then to ExcErrorMsg, which uses the one registered
// with the platform layer. ExcErrorMsg ends in an endless loop, which is why the int operations
// below have no return statement.
void FlashAlg::Unsupported(int line) {
    if (m_flashapi_p) m_flashapi_p->ErrorRaise(33, (u16)line, kFlashAlgFile, nullptr);
    ExcErrorMsg(33, (u16)line, kFlashAlgFile, nullptr);
}

// The root class drives the supplies in PowerUp and PowerDown; from here down both raise an error
// until a derived class overrides them.
int FlashAlg::PowerUp() { Unsupported(__LINE__); }
int FlashAlg::PowerDown() { Unsupported(__LINE__); }
int FlashAlg::IDCheck() { Unsupported(__LINE__); }
int FlashAlg::BlankCheck() { Unsupported(__LINE__); }
int FlashAlg::Erase() { Unsupported(__LINE__); }
int FlashAlg::Program() { Unsupported(__LINE__); }
int FlashAlg::Protect() { Unsupported(__LINE__); }
int FlashAlg::Verify() { Unsupported(__LINE__); }
DEVSECTORS* FlashAlg::GetDevSectors() { return m_devsectors_p; }
// Gives 0 without a device record, so a loop over the sectors simply does not run.
u32 FlashAlg::GetNumSectors() { return m_devparms_p ? m_devparms_p->num_sectors : 0; }
int FlashAlg::Read() { Unsupported(__LINE__); }
int FlashAlg::Function1(void*, int) { Unsupported(__LINE__); }
int FlashAlg::Function2(void*, int) { Unsupported(__LINE__); }
int FlashAlg::Function3(void*, int) { Unsupported(__LINE__); }
int FlashAlg::Op1(void*, int) { Unsupported(__LINE__); }
int FlashAlg::Op2(void*, int) { Unsupported(__LINE__); }
int FlashAlg::Op3(void*, int) { Unsupported(__LINE__); }
int FlashAlg::EraseBlock(int) { Unsupported(__LINE__); }
int FlashAlg::ProgramBlock(int) { Unsupported(__LINE__); }
int FlashAlg::ProtectBlock(int) { Unsupported(__LINE__); }

// ------------------------------------------------------------- AlgImagePaging

bool AlgImagePaging::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E q, void** out) {
    // Clears the caller's pointer for every query, so no old value survives; the answer is in the
    // return value alone.
    if (out) *out = nullptr;
    return q == AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING;
}

// ----------------------------------------------------------------- FlashAlg64

FlashAlg64::FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, AlgorithmTypes::ALGO_TYPE_E type)
    : FlashAlg(parms, pins, sectors, type) {}

// Same sequence as FlashAlg::Unsupported, but with this class's name in the report.
void FlashAlg64::Unsupported64(int line) {
    if (m_flashapi_p) m_flashapi_p->ErrorRaise(33, (u16)line, kFlashAlg64File, nullptr);
    ExcErrorMsg(33, (u16)line, kFlashAlg64File, nullptr);
}

// The operations FlashAlg already has are defined again here, so that a call a derived class does
// not override is reported under FlashAlg64's name.
int FlashAlg64::ReadSecProt() { Unsupported64(__LINE__); }
int FlashAlg64::PowerUp() { Unsupported64(__LINE__); }
int FlashAlg64::PowerDown() { Unsupported64(__LINE__); }
int FlashAlg64::IDCheck() { Unsupported64(__LINE__); }
int FlashAlg64::BlankCheck() { Unsupported64(__LINE__); }
int FlashAlg64::Erase() { Unsupported64(__LINE__); }
int FlashAlg64::Program() { Unsupported64(__LINE__); }
int FlashAlg64::Protect() { Unsupported64(__LINE__); }
int FlashAlg64::Verify() { Unsupported64(__LINE__); }
int FlashAlg64::Read() { Unsupported64(__LINE__); }
int FlashAlg64::Function1(void*, int) { Unsupported64(__LINE__); }
int FlashAlg64::Function2(void*, int) { Unsupported64(__LINE__); }
int FlashAlg64::Function3(void*, int) { Unsupported64(__LINE__); }
int FlashAlg64::Op1(void*, int) { Unsupported64(__LINE__); }
int FlashAlg64::Op2(void*, int) { Unsupported64(__LINE__); }
int FlashAlg64::Op3(void*, int) { Unsupported64(__LINE__); }
int FlashAlg64::EraseBlock(int) { Unsupported64(__LINE__); }
int FlashAlg64::ProgramBlock(int) { Unsupported64(__LINE__); }
int FlashAlg64::ProtectBlock(int) { Unsupported64(__LINE__); }
// The overloads with an ImagePageInfo are separate from the plain ones above: overriding Program()
// leaves Program(ImagePageInfo&) raising code 33.
int FlashAlg64::Program(ImagePageInfo&) { Unsupported64(__LINE__); }
int FlashAlg64::Verify(ImagePageInfo&) { Unsupported64(__LINE__); }
int FlashAlg64::VerifySecProt() { Unsupported64(__LINE__); }
int FlashAlg64::Read(ImagePageInfo&) { Unsupported64(__LINE__); }
