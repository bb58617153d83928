// The algorithm classes' defaults and the device definition of this build.
#include <gtest/gtest.h>

#include "LM_Phapi.h"
#include "TWAlgorithm.h"
#include "engine/device_def.h"
#include "sim/programmer.h"

namespace {

// Checks what the algorithm object answers right after loading: the error raised by unsupported
// operations, the image paging query, the device tables, the root class's supply calls and the
// room in the aligned buffer. Each test gets its own programmer with the default configuration,
// loaded and handed over in SetUp() and destroyed in TearDown(). Only the buffer test runs
// Initialize(), because it needs the scheme object in place.
class Algorithm : public ::testing::Test {
protected:
    void SetUp() override {
        prog.Load();
        alg = prog.HandOver();
        ASSERT_NE(alg, nullptr);
    }
    void TearDown() override { prog.Destroy(); }
    sim::Programmer prog;
    TWAlgorithm* alg = nullptr;
};

TEST_F(Algorithm, UnsupportedOperationsRaise33) {
    FlashAlg* fa = static_cast<FlashAlg*>(alg);
    FlashAlg64* a64 = FlashAlg64::FromRoot(alg);
    struct Op {
        const char* name;
        std::function<int()> f;
    };
    // The last entry names the class in the call, which bypasses virtual dispatch, so the base
    // default runs even where a derived class overrides it.
    std::vector<Op> ops = {
        {"Program()", [&] { return fa->Program(); }},
        {"Verify()", [&] { return fa->Verify(); }},
        {"Read()", [&] { return fa->Read(); }},
        {"Function1", [&] { return fa->Function1(nullptr, 0); }},
        {"Op3", [&] { return fa->Op3(nullptr, 0); }},
        {"EraseBlock", [&] { return fa->EraseBlock(0); }},
        {"ProgramBlock", [&] { return fa->ProgramBlock(0); }},
        {"ProtectBlock", [&] { return fa->ProtectBlock(0); }},
        {"ReadSecProt of the base", [&] { return a64->FlashAlg64::ReadSecProt(); }},
    };
    for (auto& op : ops) {
        auto r = prog.Call(op.name, op.f);
        // Must be an ASSERT: the error fields checked below mean something only if the call
        // raised.
        ASSERT_TRUE(r.raised) << op.name;
        EXPECT_EQ(r.error.code, 33u) << op.name;
        EXPECT_EQ(r.error.file, "include\\FlashAlg64") << op.name;
        EXPECT_FALSE(r.error.has_message) << op.name;
    }
}

TEST_F(Algorithm, ImagePagingQuery) {
    FlashAlg64* a64 = FlashAlg64::FromRoot(alg);
    // Starts as a non-null dummy that is not dereferenced, so finding nullptr afterwards proves
    // that the query wrote the answer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_TRUE(a64->AlgImagePaging::IsSupported(AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(a64->AlgImagePaging::IsSupported(AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING, nullptr));
    EXPECT_FALSE(a64->AlgImagePaging::IsSupported(AlgorithmTypes::ALG_SUPPORT_FLUX_STRIDE, nullptr));
}

TEST_F(Algorithm, DeviceTables) {
    DEVPARMS* p = alg->GetDevParms();
    EXPECT_EQ(p->maker_id, 0xEC);
    EXPECT_EQ(p->device_id, 0xD3);
    EXPECT_EQ(p->bus_width, 8);
    EXPECT_EQ(p->device_size, 0x42000000u);
    EXPECT_EQ(p->num_sectors, 8192u);
    EXPECT_EQ(p->supply1, 330);
    EXPECT_EQ(p->supply2, 800);
    EXPECT_EQ(p->erase_timeout, 5000u);
    EXPECT_EQ(p->program_timeout, 700u);
    EXPECT_EQ(p->option2, 8u);
    FlashAlg* fa = static_cast<FlashAlg*>(alg);
    EXPECT_EQ(fa->GetNumSectors(), 8192u);
    DEVSECTORS* s = fa->GetDevSectors();
    EXPECT_EQ(s[0].first_byte, 0u);
    // One block is 64 pages of 2112 bytes, or 135168 bytes, and last_byte is inclusive. 8192 such
    // blocks make 0x42000000, the device size above.
    EXPECT_EQ(s[0].last_byte, 135167u);
    EXPECT_EQ(s[8191].first_byte, 8191u * 135168u);
    EXPECT_EQ(s[8191].last_byte, 0x42000000u - 1);
    DEVPINS* pins = alg->GetDevPins();
    // The table is indexed from zero, so entry 6 describes pin 7.
    EXPECT_EQ(pins[6].pin_id, 0x0Fu);  // pin 7 R/B
    EXPECT_EQ(pins[15].pin_id, 0xBDu);
    EXPECT_EQ(pins[16].pin_id, 0xBCu);
    EXPECT_EQ(pins[28].pin_id, 0x20u);
    EXPECT_EQ(pins[43].pin_id, 0x27u);
    EXPECT_EQ(pins[0].pin_id, 0x1Fu);
    EXPECT_EQ(DeviceParamsPins().max_bad_blocks, 160u);
}

TEST_F(Algorithm, RootPowerUpSwitchesTheThreeSupplies) {
    // The qualified name runs the root's own PowerUp() and not the override that the fixture's
    // usual virtual call would reach.
    auto r = prog.Call("root", [&] { return alg->TWAlgorithm::PowerUp(); });
    ASSERT_TRUE(r.ok());
    std::vector<std::string> want = {"Supply1Set(330,1)", "Supply2Set(800,1)", "Supply3Set(330,1)"};
    // Comparing the whole log checks the order and also that no other logged host call came in
    // between.
    EXPECT_EQ(prog.host().CallLog(), want);
}

// On the 32-bit build the aligned buffer holds the algorithm object and the
// FPGA interface object with room for the largest scheme object.
TEST_F(Algorithm, AlignedBufferRoomForTheLargestScheme) {
    if (sizeof(void*) == 4) {
        EXPECT_EQ(LM_ALIGNED_BUF_SIZE, 14336u);
    }
    prog.host().SetSetting("Bad block handling type", 0);
    auto r = prog.Call("Initialize", [&] { return alg->Initialize(); });
    ASSERT_TRUE(r.ok()) << r.error.message;
    // The algorithm, the FPGA interface object and the scheme are placed.
    ASSERT_EQ(LM_Phapi::AlignedBufLiveCount(), 3);
    const u32 with_scheme = LM_Phapi::AlignedBufUsed();
    LM_Phapi::AlignedBufFree(nullptr);  // the scheme's block, for the moment
    // The difference between the two readings is the size of the scheme's block, needed below to
    // take the same amount again.
    const u32 engine = LM_Phapi::AlignedBufUsed();
    if (sizeof(void*) == 4) {
        EXPECT_LE(engine, 14336u - LM_SCHEME_OBJ_CAPACITY);
    }
    void* largest = LM_Phapi::AlignedBufGet(LM_SCHEME_OBJ_CAPACITY);
    EXPECT_NE(largest, nullptr);
    LM_Phapi::AlignedBufFree(largest);
    // The scheme's block again, at the same place.
    EXPECT_NE(LM_Phapi::AlignedBufGet(with_scheme - engine), nullptr);
    // The fill level must be back where it was, because the scheme object was not destroyed and
    // TearDown() still has to take the algorithm down in the normal way.
    EXPECT_EQ(LM_Phapi::AlignedBufUsed(), with_scheme);
}

}  // namespace
