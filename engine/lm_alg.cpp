// Load-module entry: the configuration block and build record the OS loader
// and the host's tools read, the module's static process and the signal
// protocol through which the host gets the algorithm and destroys it.
#include <cstring>

#include "LM_Phapi.h"
#include "TWAlgorithm.h"
#include "lm_signals.h"
#include "lm_image.h"
#include "ose.h"

union SIGNAL {
    SIGSELECT sig_no;
    LmProgApiSignal prog_api;
    LmAlgorithmSignal algorithm;
    LmDestructSignal destruct;
};

namespace {

// ---------------------------------------------------------------------------
// Configuration block, assembled byte by byte (its words are big-endian).

constexpr char kConfigText[] =
    "OSE_LM_IDENTITY=5E1D07A3\n"
    "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
    "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
    "OSE_LM_POOL_SIZE=0x8000\n"
    "OSE_LM_SUPERVISOR_MODE=YES\n"
    "OSE_LM_MAIN_NAME=5E1D07A3\n"
    "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
    "OSE_LM_MAIN_PRIORITY=20\n";
constexpr char kConfigDescription[] = "OSE load module";

struct ConfigBytes {
    u8 b[LM_CONFIG_BLOCK_SIZE];
};

constexpr void PutBE(u8* p, u32 v) {
    p[0] = (u8)(v >> 24);
    p[1] = (u8)(v >> 16);
    p[2] = (u8)(v >> 8);
    p[3] = (u8)v;
}

constexpr ConfigBytes MakeConfig() {
    ConfigBytes c{};
    PutBE(c.b + 0, 0x2BAD4ADAu);
    PutBE(c.b + 4, 4096u);
    PutBE(c.b + 8, (u32)(sizeof(kConfigText) - 1));
    for (size_t i = 0; i + 1 < sizeof(kConfigDescription); ++i) c.b[36 + i] = (u8)kConfigDescription[i];
    for (size_t i = 0; i + 1 < sizeof(kConfigText); ++i) c.b[68 + i] = (u8)kConfigText[i];
    return c;
}

static_assert(sizeof(kConfigText) - 1 == 270, "configuration text length");

// ---------------------------------------------------------------------------
// Build record.

constexpr const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kMonthAbbr[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct RecordBytes {
    u8 b[LM_BUILD_RECORD_SIZE];
};

constexpr size_t Append(u8* dst, size_t pos, size_t cap, const char* s) {
    for (size_t i = 0; s[i] && pos < cap; ++i) dst[pos++] = (u8)s[i];
    return pos;
}

constexpr size_t AppendN(u8* dst, size_t pos, size_t cap, const char* s, size_t n) {
    for (size_t i = 0; i < n && s[i] && pos < cap; ++i) dst[pos++] = (u8)s[i];
    return pos;
}

constexpr RecordBytes MakeRecord() {
    RecordBytes r{};
    Append(r.b, 0, 40, "Quorvane Corporation Algorithm");
    u8* t = r.b + 40;
    const size_t cap = 999;  // text plus its NUL within 1000 bytes
    size_t p = 0;
    p = Append(t, p, cap, "OS=OSE 4.3.1\nCompiler=");
#if defined(__clang__)
    p = Append(t, p, cap, "clang ");
#elif defined(__GNUC__)
    p = Append(t, p, cap, "g++ ");
#endif
    p = Append(t, p, cap, __VERSION__);
    p = Append(t, p, cap, "\nBuilddate=");
    const char* date = __DATE__;  // "Mmm dd yyyy"
    int month = 0;
    for (int m = 0; m < 12; ++m)
        if (date[0] == kMonthAbbr[m][0] && date[1] == kMonthAbbr[m][1] && date[2] == kMonthAbbr[m][2]) month = m;
    p = Append(t, p, cap, kMonths[month]);
    p = Append(t, p, cap, " ");
    p = (date[4] == ' ') ? AppendN(t, p, cap, date + 5, 1) : AppendN(t, p, cap, date + 4, 2);
    p = Append(t, p, cap, " ");
    p = AppendN(t, p, cap, date + 7, 4);
    p = Append(t, p, cap, " ");
    p = Append(t, p, cap, __TIME__);
    p = Append(t, p, cap, "\nEncryption=1\nSignature=");
    // Integrity value over the lines above: 58 hex digits from a 232-bit
    // running hash of the record text.
    u32 h[8] = {0x811C9DC5u, 0x01000193u, 0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au, 0x510E527Fu, 0x9B05688Cu};
    for (size_t i = 0; i < p; ++i)
        for (int k = 0; k < 8; ++k) h[k] = (h[k] ^ t[i]) * 0x01000193u + (u32)k;
    const char* hex = "0123456789ABCDEF";
    for (int d = 0; d < 58; ++d) {
        u32 w = h[d / 8];
        char digit[2] = {hex[(w >> (4 * (d % 8))) & 0xF], 0};
        p = Append(t, p, cap, digit);
    }
    return r;
}

}  // namespace

// The two records live in sections of their own; the program never reads them.
__attribute__((section(".lm_config"), used)) ConfigBytes lm_configuration_bytes = MakeConfig();
__attribute__((section(".algo_signature"), used)) const RecordBytes algo_signature_bytes = MakeRecord();

u8* lm_configuration() { return lm_configuration_bytes.b; }
const u8* algo_signature() { return algo_signature_bytes.b; }

// ---------------------------------------------------------------------------
// Process and signal protocol.

static PROCESS lm_alg_main_pid = 0;
static TWAlgorithm* lm_alg_live = nullptr;  // created and not yet destructed

static void LmAlgInit() {
    TWAlgorithm* alg = AlgoCreate();
    lm_alg_live = alg;
    if (alg == nullptr) {
        dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
    } else {
        static const SIGSELECT sel_api[] = {1, LM_SIG_PROG_API};
        union SIGNAL* sig = receive(sel_api);
        if (sigsize(&sig) < sizeof(LmProgApiSignal)) {
            // A signal 3 too short to carry the interface pointer: nothing to
            // hand to the algorithm and nobody to answer with it.
            dbgprintf("LmAlgInit(): signal 3 too short (%u bytes), ignored\n", (unsigned)sigsize(&sig));
        } else {
            dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
            alg->ProgApiPtrSet(sig->prog_api.api_p);
            union SIGNAL* reply = alloc(sizeof(LmAlgorithmSignal), LM_SIG_PROG_API);
            reply->algorithm.alg_p = alg;
            send(&reply, sender(&sig));
            dbgprintf("LmAlgInit():  Sent ptr to TWAlgorithm.\n");
        }
        free_buf(&sig);
    }

    static const SIGSELECT sel_any[] = {0};
    for (;;) {
        union SIGNAL* sig = receive(sel_any);
        if (sig->sig_no == LM_SIG_DESTRUCT) {
            if (alg != nullptr) {
                TWAlgorithm::AlgorithmDestruct(alg);
                alg = nullptr;
                lm_alg_live = nullptr;
            }
            union SIGNAL* reply = alloc(sizeof(LmDestructSignal), LM_SIG_DESTRUCT);
            send(&reply, sender(&sig));
        } else {
            dbgprintf("LmAlgInit(): Received unknown signal\n");
        }
        free_buf(&sig);
    }
}

// The module's entries, found by name: the static process's body (the OS
// starts it) and the load module's main entry.
extern "C" void lm_alg_main(void);
int main_lm(void);

extern "C" void lm_alg_main(void) {
    lm_alg_main_pid = current_process();
    LmAlgInit();
    stop(current_process());
}

const OsStaticProcess lm_static_process = {"lm_alg_main", lm_alg_main, 13, 4000};

void lm_module_load(void) {
    LM_Phapi::LoadStateReset();
    lm_alg_main_pid = 0;
    lm_alg_live = nullptr;
}

void lm_module_unload(void) {
    if (lm_alg_live != nullptr) TWAlgorithm::AlgorithmDestruct(lm_alg_live);
    lm_alg_live = nullptr;
}

int main_lm(void) { return 0; }
