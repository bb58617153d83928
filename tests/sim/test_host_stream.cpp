// The host's image stream as the stream loader sees it: the host's fault
// knobs (a seek that fails, a stream that ends before the image does) and
// the loader's error when a load reaches past the stream's end.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "regaccess.h"
#include "sim/fpga/fpga.h"
#include "sim/programmer.h"

namespace {

using sim::Controller;
using sim::Fpga;

constexpr uint32_t kImageBytes = 0x8000;

class HostStream : public ::testing::Test {
protected:
    void Make(const sim::HostConfig& host = sim::HostConfig()) {
        sim::ProgrammerConfig cfg;
        cfg.fpga_version = 0xF117;
        cfg.fpga_revision = 3;
        cfg.host = host;
        prog = std::make_unique<sim::Programmer>(cfg);
        auto& img = prog->host().Image();
        img.resize(kImageBytes);
        for (size_t i = 0; i < img.size(); ++i) img[i] = (uint8_t)(i * 7 + (i >> 8) + 1);
    }
    bool Ctrl(uint32_t op, uint64_t pos) {
        uint64_t state = 1, p = pos, extra = 0;
        return prog->host().MassStorageCtrl(op, &state, &p, &extra);
    }
    uint64_t Position() {
        uint64_t state = 0, p = 0, extra = 0;
        EXPECT_TRUE(prog->host().MassStorageCtrl(1, &state, &p, &extra));
        EXPECT_EQ(state, 1u);
        return p;
    }
    uint32_t StreamCtrl() { return RegRead32(Controller::kBase + Controller::kStreamCtrl); }
    void Idle() {
        while (StreamCtrl() & Controller::kBusy) {
        }
    }
    // Loads `units` from the stream at page-RAM address `at`; the error bits.
    uint32_t Load(uint32_t at, uint32_t units) {
        RegWrite32(Fpga::kBase + Fpga::kStreamBramAddr, 2 * at);
        RegWrite32(Controller::kBase + Controller::kStreamCtrl,
                   Controller::kWrap | ((units - 1) << 24) | Controller::kStart);
        Idle();
        return StreamCtrl() & 0x3800u;
    }
    uint8_t RamAt(uint32_t a) { return prog->fpga().RamByte(Fpga::kQsBram + a % Fpga::kQsBramSize); }

    std::unique_ptr<sim::Programmer> prog;
};

TEST_F(HostStream, SeekThatFails) {
    sim::HostConfig h;
    h.stream_seek_fails = true;
    Make(h);
    EXPECT_FALSE(Ctrl(3, 0x200));
    EXPECT_EQ(Position(), 0u);
    // Reporting and setting the position still work.
    EXPECT_TRUE(Ctrl(2, 0x400));
    Idle();
    EXPECT_EQ(Position(), 0x400u);
    prog->host().Config().stream_seek_fails = false;
    EXPECT_TRUE(Ctrl(3, 0x200));
    EXPECT_EQ(Position(), 0x200u);
}

TEST_F(HostStream, StreamEndsWithTheImage) {
    Make();
    EXPECT_EQ(prog->host().StreamEnd(), kImageBytes);
    ASSERT_TRUE(Ctrl(3, kImageBytes - 0x2000 - 0x400));  // the host's fill stops 1 KiB short of the end
    Idle();
    EXPECT_EQ(Load(0x2000, 2), 0u);  // up to the last byte
    EXPECT_EQ(RamAt(0x2000 + 0x3FF), prog->host().Image()[kImageBytes - 1]);
    EXPECT_EQ(Load(0x2400, 1), 0x1000u);  // past it
    EXPECT_EQ(RamAt(0x2400), 0xFF);
    EXPECT_FALSE(Ctrl(3, kImageBytes + 1));
}

TEST_F(HostStream, StreamThatEndsEarly) {
    sim::HostConfig h;
    h.stream_end = 0x3000;
    Make(h);
    EXPECT_EQ(prog->host().StreamEnd(), 0x3000u);
    // The host's fill of a half reads ahead without an error.
    ASSERT_TRUE(Ctrl(3, 0x2000));
    Idle();
    EXPECT_EQ(StreamCtrl() & 0x3800u, 0u);
    EXPECT_EQ(RamAt(0x0FFF), prog->host().Image()[0x2FFF]);
    EXPECT_EQ(RamAt(0x1000), 0xFF);
    // A load the stream cannot fill ends with an error; its bytes read 0xFF.
    EXPECT_EQ(Load(0x2000, 1), 0x1000u);
    EXPECT_EQ(RamAt(0x2000), 0xFF);
    // The error lasts until the next load or seek.
    EXPECT_EQ(StreamCtrl() & 0x3800u, 0x1000u);
    ASSERT_TRUE(Ctrl(3, 0x1000));
    Idle();
    EXPECT_EQ(StreamCtrl() & 0x3800u, 0u);
    EXPECT_FALSE(Ctrl(3, 0x3001));
    EXPECT_TRUE(Ctrl(3, 0x3000));
}

}  // namespace
