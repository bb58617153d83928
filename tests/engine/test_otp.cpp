// The OTP area: the OTP step of program, verify, read and blank check on an
// algorithm built with an OTP description, on the simulated programmer with
// the chips' OTP pages checked; and the device of this build, which has no
// OTP area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/stdnand_otptext.h"
#include "engine/stdnand_text.h"
#include "own_nand.h"
#include "prog_fixture.h"

using namespace dataop;
using namespace StdNandOtpText;

namespace {

constexpr u32 kOtpSector = 8192;  // first sector behind the device's blocks
constexpr u32 kOtpEntry = 0x29;   // the simulated chip's OTP entry command

struct Rec {
    u32 bytes;  // the sector's size
    u32 block, page, column;
};

// The default records: OTP pages 0, 1, 2 (512 bytes from column 0x100) and 3.
std::vector<Rec> DefaultRecs() {
    return {{kPageBytes, 0, 0, 0}, {kPageBytes, 0, 1, 0}, {512, 0, 2, 0x100}, {kPageBytes, 0, 3, 0}};
}

class OtpTest : public DataOpTest {
protected:
    void SetUp() override {
        DataOpTest::SetUp();
        cfg.host.selection_blocks = 8200;
    }
    void TearDown() override {
        if (prog) ownnand::Drop(*prog, own);
        DataOpTest::TearDown();
    }

    // The module with an algorithm of the test's own whose device carries an
    // OTP description over `recs`, one sector each behind the device's blocks.
    void StartOtp(const std::vector<Rec>& recs = DefaultRecs(), bool with_records = true) {
        Build(1);
        if (HasFatalFailure()) return;
        records.reset(new ownnand::Records(alg));
        ownnand::Records& r = *records;
        u32 at = r.sectors.back().last_byte + 1;
        pages.clear();
        offsets.clear();
        u32 total = 0;
        for (u32 i = 0; i < recs.size(); ++i) {
            r.sectors.push_back(DEVSECTORS{at, at + recs[i].bytes - 1});
            at += recs[i].bytes;
            offsets.push_back(total);
            total += recs[i].bytes;
            pages.push_back(NAND_OTP_Page{kOtpSector + i, recs[i].block, recs[i].page, recs[i].column});
        }
        offsets.push_back(total);
        r.parms.num_sectors = (u32)r.sectors.size();
        otp = NAND_OTP_Info{};
        otp.num_records = with_records ? (u32)pages.size() : 0;
        otp.entry_len = 1;
        otp.entry[0] = kOtpEntry;
        otp.flags = NAND_OTP_FINAL_AFTER_ADDR | NAND_OTP_CONFIRM_AFTER_DATA;
        otp.final_cmd = 0x30;
        otp.confirm_cmd = 0x10;
        otp.records = pages.data();
        image.resize(total);
        for (u32 i = 0; i < total; ++i) image[i] = (u8)(i * 7 + (i >> 9) + 1);
        own = ownnand::Make(*prog, [&] {
            return StdNand::CreateObj(&r.parms, r.pins, r.sectors.data(), &r.params, &otp, 0, 0, 0, 0, 0, false);
        });
        ASSERT_NE(own, nullptr);
        auto p = ownnand::PowerUp(*prog, own);
        ASSERT_TRUE(p.ok()) << p.error.message << p.fault;
        for (u32 i = 0; i < recs.size(); ++i) host().Select(1, kOtpSector + i, true);
        host().ClearFailReports();
        host().ClearCallLog();
        sim::Os::Get().DebugClear();
    }

    // Window over sectors [first, first + num) of `buf` (the OTP image's layout).
    ImagePageInfo OtpWindow(std::vector<u8>& buf, u32 first, u32 num, u32 short_by = 0) {
        ImagePageInfo w;
        std::memset(&w, 0, sizeof w);
        const u32 i = first - kOtpSector;
        w.beg_data_p = buf.data() + offsets[i];
        w.end_data_p = buf.data() + offsets[i + num] - 1 - short_by;
        w.first_block = first;
        w.num_blocks = num;
        w.stream_offset = ~(u64)0;
        return w;
    }
    sim::CallResult OwnProgram(u32 first, u32 num, u32 short_by = 0) {
        host().SetCurrentOp(3);
        ImagePageInfo w = OtpWindow(image, first, num, short_by);
        return prog->Call("Program", [&] { return own->Program(w); });
    }
    sim::CallResult OwnVerify(u32 first, u32 num) {
        host().SetCurrentOp(13);
        ImagePageInfo w = OtpWindow(image, first, num);
        return prog->Call("Verify", [&] { return own->Verify(w); });
    }
    sim::CallResult OwnRead(u32 first, u32 num, std::vector<u8>& out) {
        out.assign(image.size(), 0x5A);
        ImagePageInfo w = OtpWindow(out, first, num);
        return prog->Call("Read", [&] { return own->Read(w); });
    }
    sim::CallResult OwnBlankCheck() {
        return prog->Call("BlankCheck", [&] { return own->BlankCheck(); });
    }

    // The bytes record i's OTP page holds on a socket (main + spare).
    std::vector<u8> OtpPage(unsigned dut, u32 index) {
        std::vector<u8> p(kPageBytes);
        chip(dut).ReadOtpPageRaw(index, p.data());
        return p;
    }
    // What OTP page `index` holds after sector i of the image went there.
    std::vector<u8> Expected(u32 i, u32 column) {
        std::vector<u8> p(kPageBytes, 0xFF);
        std::copy(image.begin() + offsets[i], image.begin() + offsets[i + 1], p.begin() + column);
        return p;
    }
    size_t Calls(const std::string& call) const {
        const auto& log = prog->host().CallLog();
        return (size_t)std::count(log.begin(), log.end(), call);
    }
    bool DebugHas(const std::string& text) const { return Debug().find(text) != std::string::npos; }

    std::unique_ptr<ownnand::Records> records;
    std::vector<NAND_OTP_Page> pages;
    std::vector<u32> offsets;  // image offset of each record's sector, then the end
    NAND_OTP_Info otp{};
    std::vector<u8> image;
    StdNand* own = nullptr;
};

const std::string kStep = "OtpStepWait(5)";
const std::string kSettle = "OtpSettleWait(50000)";

// ---------------------------------------------------------------- program

TEST_F(OtpTest, ProgramWritesEveryOtpPageOnceThenVerifyAndReadAgree) {
    StartOtp();
    if (HasFatalFailure()) return;
    auto r = OwnProgram(kOtpSector, 4);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    for (unsigned d = 0; d < 4; ++d) {
        EXPECT_EQ(OtpPage(d, 0), Expected(0, 0)) << d;
        EXPECT_EQ(OtpPage(d, 1), Expected(1, 0)) << d;
        EXPECT_EQ(OtpPage(d, 2), Expected(2, 0x100)) << d;
        EXPECT_EQ(OtpPage(d, 3), Expected(3, 0)) << d;
        EXPECT_TRUE(chip(d).NonBlankBlocks().empty()) << d << ": the array is not touched";
        EXPECT_FALSE(chip(d).InOtpArea()) << d;
    }
    EXPECT_EQ(Calls(kStep), 4u);
    EXPECT_EQ(Calls(kSettle), 0u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(DebugHas(Fmt(kProgramOTP, i))) << i;
    EXPECT_TRUE(host().FailReports().empty());

    r = OwnVerify(kOtpSector, 4);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(host().FailReports().empty());
    EXPECT_TRUE(DebugHas(Fmt(kVerifyOTP, 3)));

    host().ClearCallLog();
    std::vector<u8> back;
    r = OwnRead(kOtpSector, 4, back);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(back, image);
    EXPECT_EQ(Calls(kSettle), 1u) << "before the first OTP read only";
    EXPECT_EQ(Calls(kStep), 4u);
    EXPECT_TRUE(DebugHas(Fmt(kReadOTP, 0)));
}

// An OTP page takes one program: a second one fails on the chips, and the
// failure is reported instead of passing as success.
TEST_F(OtpTest, SecondProgramOfAnOtpPageFailsTheSockets) {
    StartOtp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(OwnProgram(kOtpSector, 4).result, 0);
    sim::Os::Get().DebugClear();
    host().Config().fail_report_answer = false;
    auto r = OwnProgram(kOtpSector, 4);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 6);
    EXPECT_EQ(Reports(), std::vector<std::string>{Report(AlgorithmTypes::PROGRAM, 0xF, 0)});
    EXPECT_TRUE(DebugHas(Fmt(kProgramOTP, 0)));
    EXPECT_FALSE(DebugHas(Fmt(kProgramOTP, 1))) << "the walk ends at the first failure";
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(OtpPage(d, 0), Expected(0, 0)) << d;
}

// ------------------------------------------------------- records taken

// Read, verify and program take only the records of the request; the blank
// check takes every selected record.
TEST_F(OtpTest, RecordsOutsideTheRequestAreLeftAlone) {
    StartOtp();
    if (HasFatalFailure()) return;
    auto r = OwnProgram(kOtpSector, 2);
    ASSERT_TRUE(r.ok() && r.result == 0) << r.error.message << r.fault;
    for (unsigned d = 0; d < 4; ++d) {
        EXPECT_TRUE(chip(d).OtpPageProgrammed(0));
        EXPECT_TRUE(chip(d).OtpPageProgrammed(1));
        EXPECT_FALSE(chip(d).OtpPageProgrammed(2));
        EXPECT_FALSE(chip(d).OtpPageProgrammed(3));
    }
    EXPECT_EQ(Calls(kStep), 2u);
    ASSERT_EQ(OwnVerify(kOtpSector, 2).result, 0);
    EXPECT_TRUE(host().FailReports().empty());

    // Only the unprogrammed records selected: blank.
    host().Select(1, kOtpSector, false);
    host().Select(1, kOtpSector + 1, false);
    sim::Os::Get().DebugClear();
    r = OwnBlankCheck();
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(host().FailReports().empty());
    EXPECT_TRUE(DebugHas(std::string(kBlankCheckOTP)));
    EXPECT_TRUE(DebugHas(std::string(kBlankCheckOTPDone)));

    // Record 3 is tested although no request names it.
    std::vector<u8> page(kPageBytes, 0xFF);
    page[9] = 0x00;
    chip(1).LoadOtpPageRaw(3, page.data());
    host().Config().fail_report_answer = false;
    sim::Os::Get().DebugClear();
    r = OwnBlankCheck();
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 3);
    EXPECT_EQ(Reports(), std::vector<std::string>{Report(AlgorithmTypes::BLANK_CHECK, 0x2, (0 << 12 | 3) + 9)});
    EXPECT_FALSE(DebugHas(std::string(kBlankCheckOTPDone)));
}

struct ForceCase {
    const char* name;
    bool force;
};

class OtpForceTest : public OtpTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(OtpForceTest, ForcedBlankCheckTestsEveryRecord) {
    if (GetParam().force) Set(StdNandText::kSetForceOTPBlankCheck, 1);
    StartOtp();
    if (HasFatalFailure()) return;
    for (u32 i = 0; i < 4; ++i) host().Select(1, kOtpSector + i, false);
    std::vector<u8> page(kPageBytes, 0xFF);
    page[5] = 0x7F;
    chip(2).LoadOtpPageRaw(1, page.data());
    auto r = OwnBlankCheck();
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    if (GetParam().force) {
        EXPECT_EQ(Reports(), std::vector<std::string>{Report(AlgorithmTypes::BLANK_CHECK, 0x4, (0 << 12 | 1) + 5)});
        EXPECT_EQ(Calls(kStep), 4u);
    } else {
        EXPECT_TRUE(host().FailReports().empty());
        EXPECT_EQ(Calls(kStep), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Otp, OtpForceTest, ::testing::Values(ForceCase{"selected_only", false}, ForceCase{"forced", true}),
                         [](const ::testing::TestParamInfo<ForceCase>& i) { return std::string(i.param.name); });

// ------------------------------------------------------ addressing

// Address style 3, column 0x0812, page 5 of die block 0x40 on 64-page blocks:
// the cycles 0x12, 0x08, 0x05, 0x10, 0x00 reach OTP row 0x1005 at column
// 0x812; a mismatch there reports column + (block << 12 | page) + word.
TEST_F(OtpTest, ColumnAndRowOfTheRecordAddressTheOtpPage) {
    static sim::ChipDescription wide_otp = [] {
        sim::ChipDescription d = sim::K9K8G08U0A();
        d.otp_pages = 0x1010;
        return d;
    }();
    cfg.chip = &wide_otp;
    StartOtp({{46, 0x40, 5, 0x0812}});
    if (HasFatalFailure()) return;
    ASSERT_EQ(records->params.address_style, 3u);
    auto r = OwnProgram(kOtpSector, 1);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 0);
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(OtpPage(d, 0x1005), Expected(0, 0x812)) << d;

    std::vector<u8> page = Expected(0, 0x812);
    page[0x812 + 7] ^= 0x01;
    chip(0).LoadOtpPageRaw(0x1005, page.data());
    host().Config().fail_report_answer = false;
    r = OwnVerify(kOtpSector, 1);
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(r.result, 11);
    EXPECT_EQ(Reports(), std::vector<std::string>{Report(AlgorithmTypes::VERIFY, 0x1, 0x812 + (0x40 << 12 | 5) + 7)});
}

// A sector the window does not hold as a whole is refused before the chips
// see it: a one-time page never takes part of its data.
TEST_F(OtpTest, SectorPastTheWindowIsRefused) {
    StartOtp();
    if (HasFatalFailure()) return;
    auto r = OwnProgram(kOtpSector, 2, 1);
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 40u);
    EXPECT_EQ(r.error.file, StdNandText::kFile);
    EXPECT_EQ(r.error.message, Fmt(kOtpOutsideWindow, (int)kOtpSector + 1));
    for (unsigned d = 0; d < 4; ++d) {
        EXPECT_TRUE(chip(d).OtpPageProgrammed(0)) << d;
        EXPECT_FALSE(chip(d).OtpPageProgrammed(1)) << d;
    }
}

// ------------------------------------------------------ failures

struct ResetCase {
    const char* name;
    AlgorithmTypes::DEV_OP_E op;
    int result;
};

class OtpResetTest : public OtpTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(OtpResetTest, FailedDieResetEndsTheStep) {
    StartOtp();
    if (HasFatalFailure()) return;
    host().Config().fail_report_answer = false;
    chip(2).InjectStuckBusy();
    ImagePageInfo w = OtpWindow(image, kOtpSector, 4);
    int result = -1;
    auto r = prog->Call("otp", [&] {
        switch (GetParam().op) {
        case AlgorithmTypes::READ: return result = own->ReadOTP(w);
        case AlgorithmTypes::VERIFY: return result = own->VerifyOTP(w);
        case AlgorithmTypes::PROGRAM: return result = own->ProgramOTP(w);
        default: return result = own->BlankCheckOTP();
        }
    });
    ASSERT_TRUE(r.ok()) << r.error.message << r.fault;
    EXPECT_EQ(result, GetParam().result);
    EXPECT_EQ(Reports(), std::vector<std::string>{Report(AlgorithmTypes::READ, 0x4, 0)});
    EXPECT_EQ(Calls(kStep), 0u);
    for (unsigned d = 0; d < 4; ++d) EXPECT_FALSE(chip(d).OtpPageProgrammed(0)) << d;
}

INSTANTIATE_TEST_SUITE_P(Otp, OtpResetTest,
                         ::testing::Values(ResetCase{"read", AlgorithmTypes::READ, 12},
                                           ResetCase{"verify", AlgorithmTypes::VERIFY, 12},
                                           ResetCase{"program", AlgorithmTypes::PROGRAM, 6},
                                           ResetCase{"blank_check", AlgorithmTypes::BLANK_CHECK, 12}),
                         [](const ::testing::TestParamInfo<ResetCase>& i) { return std::string(i.param.name); });

// ------------------------------------------------------ no OTP area

TEST_F(OtpTest, DescriptionWithoutRecordsChangesNothing) {
    StartOtp(DefaultRecs(), false);
    if (HasFatalFailure()) return;
    EXPECT_EQ(OwnProgram(kOtpSector, 4).result, 0);
    EXPECT_EQ(OwnVerify(kOtpSector, 4).result, 0);
    std::vector<u8> back;
    EXPECT_EQ(OwnRead(kOtpSector, 4, back).result, 0);
    EXPECT_EQ(OwnBlankCheck().result, 0);
    EXPECT_EQ(Calls(kStep) + Calls(kSettle), 0u);
    EXPECT_TRUE(host().FailReports().empty());
    for (unsigned d = 0; d < 4; ++d) EXPECT_FALSE(chip(d).OtpPageProgrammed(0)) << d;
}

// The device of this build has no OTP description: the data operations have
// no OTP step, and the OTP operations reach neither the host nor the chips.
TEST_F(OtpTest, DeviceOfThisBuildHasNoOtpArea) {
    Start(2);
    if (HasFatalFailure()) return;
    host().ClearCallLog();
    ASSERT_EQ(BlankCheck().result, 0);
    ASSERT_EQ(Program(0, 2).result, 0);
    ASSERT_EQ(Verify(0, 2).result, 0);
    std::vector<u8> back;
    ASSERT_EQ(Read(0, 2, back).result, 0);
    EXPECT_EQ(Calls(kStep) + Calls(kSettle), 0u);

    host().ClearFailReports();
    ImagePageInfo w = Window(0, 2);
    const u64 t0 = sim::DeviceClock().NowNs();
    int results = -1;
    auto r = prog->Call("otp", [&] {
        results = nand->ReadOTP(w) | nand->VerifyOTP(w) | nand->ProgramOTP(w) | nand->BlankCheckOTP();
        return results;
    });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(results, 0);
    EXPECT_EQ(sim::DeviceClock().NowNs(), t0) << "no bus cycle";
    EXPECT_EQ(Calls(kStep) + Calls(kSettle), 0u);
    EXPECT_FALSE(DebugHas(std::string(kBlankCheckOTP)));
    EXPECT_TRUE(host().FailReports().empty());
}

}  // namespace
