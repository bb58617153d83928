// The load module's start-up records and its signal protocol with the host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ByteIO.h"
#include "LM_Phapi.h"
#include "lm_image.h"
#include "lm_signals.h"
#include "sim/programmer.h"

namespace {

using sim::Os;

// In OSE a signal selection starts with the count of numbers that follow, so a list holding just 0
// lets receive take whatever signal comes first.
const SIGSELECT kAny[] = {0};

union SIGNAL* HostSend(SIGSELECT no, OSBUFSIZE size) {
    union SIGNAL* s = alloc(size, no);
    // send takes over the buffer, so the signal belongs to the module from here on. Beyond the
    // signal number its contents are as alloc left them.
    send(&s, Os::Get().ModulePid());
    return s;
}

// Waits for the module's reply, or null after the timeout.
union SIGNAL* Reply(unsigned ms = 1000) { return Os::Get().HostReceive(kAny, ms); }

// An OSE signal begins with its number, so copying the leading bytes reads it without needing the
// members of union SIGNAL.
SIGSELECT No(union SIGNAL* s) {
    SIGSELECT n;
    std::memcpy(&n, s, sizeof n);
    return n;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search goes on one character after the last hit, so overlapping matches count too: "aa"
    // is found twice in "aaa".
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// Lets the module's process run until the debug channel shows `what`.
bool WaitDebug(const std::string& what, int count = 1) {
    // The module runs in a process of its own, so its text appears some time after a signal was
    // sent. 400 rounds of 5 ms give it about two seconds before the wait counts as failed.
    for (int i = 0; i < 400; ++i) {
        if (Count(Os::Get().DebugText(), what) >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// SetUp creates the programmer but does not load the module, so that a test can prepare a host or
// fill the aligned buffer first.
class LoadModule : public ::testing::Test {
protected:
    void SetUp() override { prog = std::make_unique<sim::Programmer>(); }
    void TearDown() override {
        prog->Unload();
        prog.reset();
        // Checked once the programmer is gone, when no signal may be left. A test that takes a
        // signal through Reply() must therefore pass it to free_buf.
        EXPECT_EQ(Os::Get().LiveSignals(), 0u);
    }
    std::unique_ptr<sim::Programmer> prog;
};

TEST_F(LoadModule, Signal3IsAnsweredWithTheAlgorithmAndSignal4DestroysIt) {
    prog->Load();
    TWAlgorithm* alg = prog->HandOver();
    ASSERT_NE(alg, nullptr);
    EXPECT_EQ(alg->AlgoTypeGet(), 5u);
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 1);
    // The host can see the reply before the module has written its line about it, so wait for the
    // text before copying it.
    ASSERT_TRUE(WaitDebug("LmAlgInit():  Sent ptr to TWAlgorithm.\n"));
    std::string dbg = Os::Get().DebugText();
    // A missing "Received" line gives npos, the largest size_t value, and so fails the comparison
    // as well.
    EXPECT_LT(dbg.find("LmAlgInit():  Received ptr to ProgAPI\n"), dbg.find("LmAlgInit():  Sent ptr"));
    EXPECT_TRUE(LM_Phapi::m_initialized);  // the host interface was registered

    ASSERT_TRUE(prog->Destroy());
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
    dbg = Os::Get().DebugText();
    EXPECT_NE(dbg.find("TWAlg Destruct: manual delete from LM_Phapi buffer\n"), std::string::npos);
    EXPECT_EQ(Count(dbg, "StdNand dtor\n"), 1);
}

// Both early signals stay queued until signal 3 has been served: the 100 ms without a reply show
// this, and the answer to signal 4 comes after the algorithm was handed over.
TEST_F(LoadModule, Signal4BeforeSignal3WaitsUntilSignal3WasServed) {
    prog->Load();
    HostSend(LM_SIG_DESTRUCT, sizeof(LmDestructSignal));
    HostSend(9, 4);  // an unknown signal waits too
    EXPECT_EQ(Reply(100), nullptr);
    ASSERT_NE(prog->HandOver(), nullptr);
    union SIGNAL* r = Reply();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(No(r), LM_SIG_DESTRUCT);
    EXPECT_EQ(sigsize(&r), sizeof(LmDestructSignal));
    free_buf(&r);
    ASSERT_TRUE(WaitDebug("LmAlgInit(): Received unknown signal\n"));
    EXPECT_EQ(Reply(50), nullptr);  // no reply to the unknown signal
    // The early signal 4 was carried out and not just answered, as nothing is left in the aligned
    // buffer.
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
}

TEST_F(LoadModule, SecondSignal3AndSecondSignal4) {
    prog->Load();
    ASSERT_NE(prog->HandOver(), nullptr);
    // A second signal 3 is not served: no reply.
    union SIGNAL* s = alloc(sizeof(LmProgApiSignal), LM_SIG_PROG_API);
    reinterpret_cast<LmProgApiSignal*>(s)->api_p = &prog->host();
    send(&s, Os::Get().ModulePid());
    ASSERT_TRUE(WaitDebug("LmAlgInit(): Received unknown signal\n"));
    // The count of 1 comes from the first hand-over and shows that the second interface pointer
    // was not taken.
    EXPECT_EQ(Count(Os::Get().DebugText(), "Received ptr to ProgAPI"), 1);
    EXPECT_EQ(Reply(50), nullptr);
    ASSERT_TRUE(prog->Destroy());
    ASSERT_TRUE(prog->Destroy());  // answered again, nothing to destroy
    EXPECT_EQ(Count(Os::Get().DebugText(), "StdNand dtor\n"), 1);
}

TEST_F(LoadModule, FailedConstructionAnswersSignal4AndNeverSignal3) {
    // Fill the aligned buffer before the process starts, so the algorithm
    // object cannot be placed.
    prog->Load([] {
        // 13 live elements are the buffer's limit, so the algorithm would be the fourteenth and
        // its request raises an error.
        for (int i = 0; i < 13; ++i) LM_Phapi::AlignedBufGet(4);
    });
    ASSERT_TRUE(WaitDebug("LmAlgInit():  Unable to create algorithm.\n"));
    EXPECT_NE(Os::Get().DebugText().find("too many elements allocated"), std::string::npos);
    EXPECT_EQ(prog->HandOver(nullptr, 100), nullptr);
    ASSERT_TRUE(WaitDebug("LmAlgInit(): Received unknown signal\n"));
    // There is no algorithm to destroy, yet signal 4 gets its reply, so the host is not left
    // waiting.
    ASSERT_TRUE(prog->Destroy());
}

TEST_F(LoadModule, ShortSignal3IsRefusedWithoutReply) {
    prog->Load();
    // Four bytes hold the signal number alone, which leaves no room for the interface pointer.
    HostSend(LM_SIG_PROG_API, 4);
    ASSERT_TRUE(WaitDebug("signal 3 too short"));
    EXPECT_EQ(Reply(50), nullptr);
    EXPECT_FALSE(LM_Phapi::m_initialized);
    ASSERT_TRUE(prog->Destroy());
}

// Here the signal has its full length and just the pointer is null: the module still replies but
// leaves the registration out.
TEST_F(LoadModule, NullInterfaceIsNotRegistered) {
    prog->Load();
    union SIGNAL* s = alloc(sizeof(LmProgApiSignal), LM_SIG_PROG_API);
    reinterpret_cast<LmProgApiSignal*>(s)->api_p = nullptr;
    send(&s, Os::Get().ModulePid());
    union SIGNAL* r = Reply();
    ASSERT_NE(r, nullptr);
    free_buf(&r);
    EXPECT_FALSE(LM_Phapi::m_initialized);
    ASSERT_TRUE(prog->Destroy());
}

// A host of kind 1 still gets its algorithm. The refusal shows in m_initialized and in the debug
// text, not in the reply.
TEST_F(LoadModule, InterfaceOfAnotherKindIsNotRegistered) {
    sim::HostConfig hc;
    hc.api_kind = 1;
    sim::Host other(hc);
    prog->Load();
    ASSERT_NE(prog->HandOver(&other), nullptr);
    EXPECT_FALSE(LM_Phapi::m_initialized);
    EXPECT_NE(Os::Get().DebugText().find("host interface is not of kind 2"), std::string::npos);
    ASSERT_TRUE(prog->Destroy());
}

TEST(LoadModuleRecords, ConfigurationBlockBytes) {
    sim::Programmer prog;
    prog.Load();
    const u8* c = lm_configuration();
    EXPECT_EQ(GetBE32(c + 0), 0x2BAD4ADAu);
    EXPECT_EQ(GetBE32(c + 4), 4096u);
    EXPECT_EQ(GetBE32(c + 8), 270u);
    // The block holds its own address in a 32-bit field, so on a 64-bit machine the low half is
    // compared.
    EXPECT_EQ(GetBE32(c + 20), (u32)(uintptr_t)c);
    for (int i = 12; i < 20; ++i) EXPECT_EQ(c[i], 0);
    for (int i = 24; i < 36; ++i) EXPECT_EQ(c[i], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(c + 36), "OSE load module");
    // The length at offset 8 counts the text without its terminator: 270 characters from offset 68
    // end at 338, where the check for zero bytes begins.
    std::string text(reinterpret_cast<const char*>(c + 68));
    EXPECT_EQ(text.size(), 270u);
    EXPECT_EQ(text.substr(0, 25), "OSE_LM_IDENTITY=5E1D07A3\n");
    EXPECT_NE(text.find("OSE_LM_MAIN_NAME=5E1D07A3\nOSE_LM_MAIN_STACK_SIZE=0x1000\nOSE_LM_MAIN_PRIORITY=20\n"),
              std::string::npos);
    for (u32 i = 68 + 270; i < LM_CONFIG_BLOCK_SIZE; ++i) ASSERT_EQ(c[i], 0) << i;
}

TEST(LoadModuleRecords, BuildRecordLines) {
    const u8* r = algo_signature();
    EXPECT_STREQ(reinterpret_cast<const char*>(r), "Quorvane Corporation Algorithm");
    std::string text(reinterpret_cast<const char*>(r + 40));
    ASSERT_LT(text.size(), 1000u);
    EXPECT_EQ(text.rfind("OS=OSE 4.3.1\nCompiler=", 0), 0u);
    size_t bd = text.find("\nBuilddate=");
    ASSERT_NE(bd, std::string::npos);
    size_t enc = text.find("\nEncryption=1\nSignature=");
    ASSERT_NE(enc, std::string::npos);
    // 24 is the length of "\nEncryption=1\nSignature=", so sig starts at the first digit and runs
    // to the end of the text.
    std::string sig = text.substr(enc + 24);
    EXPECT_EQ(sig.size(), 58u);
    for (char ch : sig) EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'));
    // 11 is the length of "\nBuilddate=". Taking it and bd from enc leaves just the characters
    // between the two keys.
    std::string date = text.substr(bd + 11, enc - bd - 11);
    // "September 17 2013 23:37:13": full month name, day, year, time
    EXPECT_NE(date.find(' '), std::string::npos);
    EXPECT_GE(date.size(), 17u);
    EXPECT_NE(std::string("JanuaryFebruaryMarchAprilMayJuneJulyAugustSeptemberOctoberNovemberDecember")
                  .find(date.substr(0, date.find(' '))),
              std::string::npos);
    for (size_t i = 40 + text.size(); i < LM_BUILD_RECORD_SIZE; ++i) ASSERT_EQ(r[i], 0);
}

}  // namespace
