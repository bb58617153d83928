// Programming on the simulated programmer: the chips hold exactly the
// scheme's data per socket, skipped pages stay erased, failing pages are
// reported at their own address, and every engine reads every page's status.
#include <cstring>

#include "engine/devopts.h"
#include "engine/stdnand_optext.h"
#include "engine/stdnand_text.h"
#include "prog_fixture.h"

using namespace dataop;

namespace {

class ProgramStd : public DataOpTest {
protected:
    void SetUp() override {
        DataOpTest::SetUp();
        cfg.fpga_version = 0x0010;  // standard FPGA: no sequencer
    }
};

TEST_F(ProgramStd, ChipsHoldTheImage) {
    Start(3);
    auto r = Program(0, 3);
    ASSERT_TRUE(r.ok()) << r.error.message;
    EXPECT_EQ(r.result, 0);
    for (unsigned d = 0; d < 4; ++d)
        for (u32 b = 0; b < 3; ++b)
            for (u32 p = 0; p < kPages; ++p) ASSERT_EQ(ChipPage(d, b, p), Image(b, p)) << d << " " << b << " " << p;
    EXPECT_TRUE(host().FailReports().empty());
}

}  // namespace
