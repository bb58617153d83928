// The job runner: job files, image windows, dumps, outputs, exit statuses,
// and whole jobs on the simulated programmer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "nandjob/cli.h"
#include "nandjob/dump.h"
#include "nandjob/image.h"
#include "nandjob/job.h"
#include "nandjob/runner.h"
#include "nandjob/schemes.h"
#include "sim/regbus.h"
#include "tools/ToolTestFiles.h"

namespace {

namespace fs = std::filesystem;
using nandjob::JobError;
using nandjob::JobRunner;
using nandjob::Job;
using nlohmann::json;

// The default geometry: 64 pages of 2112 bytes to a block, 2048 main bytes and then the spare
// bytes, 135168 bytes in all.
const nandjob::Geometry kGeo;

// A fresh directory for one test.
std::string TempDir(const std::string& name) {
    // The suite and test names go into the path, so tests cannot meet in one directory. There is
    // no current test outside a running one, so this must be called from a test.
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path p = fs::path(::testing::TempDir()) /
                 ("nandjob_" + std::string(t->test_suite_name()) + "_" + t->name() + "_" + name);
    std::string s = p.string();
    // Clears what an earlier run of the same test left. A second call with the same name inside
    // one test would wipe the first directory.
    fs::remove_all(s);
    fs::create_directories(s);
    return s;
}

// Binary mode keeps the bytes as given on platforms that translate line ends; the same function
// writes images as well as json.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A file that cannot be opened reads as empty, so a missing output shows up as a size mismatch or,
// through ReadText, as a json parse error.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
    auto v = ReadFile(path);
    return std::string(v.begin(), v.end());
}

using tooltest::Captured;

// ------------------------------------------------------------------ job file

TEST(JobFile, ErrorsNameTheKey) {
    // The smallest valid image, used by the cases below so that the key under test is the only
    // thing wrong with the job.
    const json img = {{"generate", {{"blocks", 2}}}};
    // `key` is the full path the error must name, with list positions in brackets counted from 0;
    // `says` is a fragment of the message.
    struct Case {
        json job;
        std::string key;
        std::string says;
    };
    // Several cases sit just past a limit: bad block 8192 when blocks run from 0 to 8191, bit 8
    // when bits run from 0 to 7, revision 256 for a value that ends at 255. "F116" fails because a
    // number given as text needs its 0x. A page given with erase_fail is an unknown key, since the
    // fields allowed depend on the fault's kind.
    std::vector<Case> cases = {
        {json::object(), "image", "missing"},
        {{{"image", 5}}, "image", "file name"},
        {{{"image", {{"generate", {{"blocks", 0}}}}}}, "image.generate.blocks", "at least 1"},
        {{{"image", {{"generate", {{"seed", 1}}}}}}, "image.generate.blocks", "missing"},
        {{{"image", img}, {"operation", json::array()}}, "operation", "unknown key"},
        {{{"image", img}, {"settings", {{"Verify Level", true}}}}, "settings.Verify Level", "number or a string"},
        {{{"image", img}, {"settings", {{"Verify Level", -3}}}}, "settings.Verify Level", "negative"},
        {{{"image", img}, {"window_blocks", 0}}, "window_blocks", "at least 1"},
        {{{"image", img}, {"operations", {"erase", "flash"}}}, "operations[1]", "\"flash\" is not an operation"},
        {{{"image", img}, {"operations", "erase"}}, "operations", "must be a list"},
        {{{"image", img}, {"fpga", {{"version", "F116"}}}}, "fpga.version", "not a number"},
        {{{"image", img}, {"fpga", {{"revision", 256}}}}, "fpga.revision", "too large"},
        {{{"image", img}, {"board", "cs9"}}, "board", "not a board"},
        {{{"image", img}, {"sockets", {{"5", json::object()}}}}, "sockets.5", "numbered"},
        {{{"image", img}, {"sockets", {{"2", {{"bad_blocks", {4, 8192}}}}}}}, "sockets.2.bad_blocks[1]", "outside the chip"},
        {{{"image", img}, {"sockets", {{"2", {{"present", "yes"}}}}}}, "sockets.2.present", "true or false"},
        {{{"image", img}, {"sockets", {{"3", {{"faults", {{{"kind", "melt"}}}}}}}}},
         "sockets.3.faults[0].kind",
         "not a fault kind"},
        {{{"image", img}, {"sockets", {{"1", {{"faults", {{{"kind", "program_fail"}}}}}}}}},
         "sockets.1.faults[0].block",
         "missing"},
        {{{"image", img},
          {"sockets", {{"1", {{"faults", {{{"kind", "bitflip"}, {"block", 1}, {"page", 2}, {"byte", 3}, {"bit", 8}}}}}}}}},
         "sockets.1.faults[0].bit",
         "too large"},
        {{{"image", img}, {"sockets", {{"1", {{"faults", {{{"kind", "erase_fail"}, {"block", 1}, {"page", 0}}}}}}}}},
         "sockets.1.faults[0].page",
         "unknown key"},
        {{{"image", img}, {"sockets", {{"4", {{"present", false}, {"bad_blocks", {1}}}}}}}, "sockets.4", "without a chip"},
        {{{"image", img}, {"host", {{"abort_after_polls", -1}}}}, "host.abort_after_polls", "negative"},
        {{{"image", img}, {"host", {{"properties", {{"size", "1"}}}}}}, "host.properties.size", "not a number"},
        {{{"image", img}, {"dump_blocks", "all"}}, "dump_blocks", "list of blocks"},
    };
    for (const auto& c : cases) {
        try {
            nandjob::ParseJob(c.job, "/jobs");
            // Reached only when ParseJob did not throw. The loop goes on, so one run lists every
            // case that was wrongly accepted.
            ADD_FAILURE() << "accepted: " << c.job.dump();
        } catch (const JobError& e) {
            EXPECT_EQ(e.key(), c.key) << c.job.dump();
            const std::string what = e.what();
            // The message starts with the key and a colon, which is what a user sees on the
            // command line.
            EXPECT_EQ(what.rfind(c.key + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
    }
}

TEST(JobFile, DefaultsAndPaths) {
    Job j = nandjob::ParseJob({{"image", "img/a.bin"},
                               {"settings", {{"Bad block handling type", 1}, {"Name", "text"}}},
                               {"sockets", {{"2", {{"load", "old/socket2.bin"}, {"bad_blocks", {9, 3, 9}}}},
                                            {"3", {{"present", false}}}}},
                               {"host", {{"properties", {{"0x12", 4096}, {"7", "seven"}}}, {"option_8", true}}}},
                              "/jobs");
    // A relative path is joined to the directory handed to ParseJob. An absolute one stays as it
    // is, as the last check of this test shows.
    EXPECT_EQ(j.image.path, "/jobs/img/a.bin");
    // 0 stands for no window size given.
    EXPECT_EQ(j.window_blocks, 0u);
    EXPECT_EQ(j.operations, (std::vector<nandjob::Op>{nandjob::Op::Erase, nandjob::Op::Program, nandjob::Op::Verify}));
    // These are the values of a job without an "fpga" or "board" entry; other tests here rely on
    // them.
    EXPECT_EQ(j.fpga_version, 0xF116);
    EXPECT_EQ(j.fpga_revision, 5);
    EXPECT_EQ(j.board, sim::Board::Cs3);
    EXPECT_FALSE(j.settings.at("Bad block handling type").is_string);
    EXPECT_EQ(j.settings.at("Bad block handling type").number, 1u);
    EXPECT_EQ(j.settings.at("Name").text, "text");
    EXPECT_TRUE(j.sockets[0].present && j.sockets[0].enabled);
    // The sockets array is indexed from 0, so socket 2 of the job file is sockets[1].
    EXPECT_EQ(j.sockets[1].load, "/jobs/old/socket2.bin");
    // The list 9, 3, 9 comes out sorted and without the duplicate.
    EXPECT_EQ(j.sockets[1].bad_blocks, (std::vector<uint32_t>{3, 9}));
    EXPECT_FALSE(j.sockets[2].present);
    // A socket without a chip is also taken out of the job, though the file did not say so.
    EXPECT_FALSE(j.sockets[2].enabled);
    // Property keys are given as text, in hex or decimal, and become numbers. Values become text
    // even when the file has a number.
    EXPECT_EQ(j.properties.at(0x12), "4096");
    EXPECT_EQ(j.properties.at(7), "seven");
    EXPECT_TRUE(j.option_8);
    EXPECT_EQ(nandjob::ParseJob({{"image", "/abs.bin"}}, "/jobs").image.path, "/abs.bin");
}

// The text breaks off after the colon, so the failure comes from the json parser and has to arrive
// as a JobError like the others.
TEST(JobFile, FileThatIsNotJson) {
    std::string dir = TempDir("d");
    WriteFile(dir + "/job.json", "{ \"image\": ");
    try {
        nandjob::LoadJobFile(dir + "/job.json");
        FAIL();
    } catch (const JobError& e) {
        EXPECT_NE(std::string(e.what()).find("not valid JSON"), std::string::npos);
    }
}

// ------------------------------------------------------------------ image

TEST(Image, GeneratedImageIsReproducibleAndCarriesNoMark) {
    // The arguments are the number of blocks and the seed. Equal seeds must give equal bytes and
    // another seed other bytes.
    auto a = nandjob::GenerateImage(2, 7), b = nandjob::GenerateImage(2, 7), c = nandjob::GenerateImage(2, 8);
    ASSERT_EQ(a.size(), 2 * 64 * 2112u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Two blocks have 128 pages, and the first spare byte of each must be 0xFF. Any other value on
    // the first pages of a block would read as a bad-block mark once the image is programmed.
    for (size_t p = 0; p < 128; ++p) EXPECT_EQ(a[p * 2112 + 2048], 0xFF) << p;
    // A fixed start, so that every build makes the same image.
    EXPECT_EQ((std::vector<uint8_t>(a.begin(), a.begin() + 4)), (std::vector<uint8_t>{0xFE, 0xA6, 0x10, 0x51}));
}

TEST(Image, FileIsPaddedToWholeBlocksAndChecked) {
    std::string dir = TempDir("d");
    // Three whole pages, 6336 bytes. With one byte more, odd.bin is no longer a multiple of the
    // page size and must be refused.
    std::string page(2112 * 3, '\x11');
    WriteFile(dir + "/ok.bin", page);
    WriteFile(dir + "/odd.bin", page + "x");
    Job j = nandjob::ParseJob({{"image", "ok.bin"}}, dir);
    uint64_t data = 0;
    auto img = nandjob::LoadImage(j, kGeo, &data);
    // The count of data bytes excludes the padding, while the image itself grows to the full
    // block.
    EXPECT_EQ(data, 3 * 2112u);
    ASSERT_EQ(img.size(), 64 * 2112u);
    // The last byte from the file and the first byte of padding stand side by side; 0xFF is the
    // erased state, so the padding leaves cells untouched.
    EXPECT_EQ(img[3 * 2112 - 1], 0x11);
    EXPECT_EQ(img[3 * 2112], 0xFF);
    for (const char* bad : {"odd.bin", "missing.bin"}) {
        try {
            nandjob::LoadImage(nandjob::ParseJob({{"image", bad}}, dir));
            ADD_FAILURE() << bad;
        } catch (const JobError& e) {
            EXPECT_EQ(e.key(), "image");
        }
    }
}

// ------------------------------------------------------------------ windows

TEST(Windows, CoverTheImageBlockByBlock) {
    Job j = nandjob::ParseJob({{"image", {{"generate", {{"blocks", 5}}}}}, {"window_blocks", 2}}, "");
    JobRunner r(j);
    // The windows point into the caller's buffer, which therefore has to be as large as the image
    // and outlive them.
    std::vector<uint8_t> buf(r.image().size());
    auto w = r.Windows(buf.data());
    // Five blocks in windows of two give 0..1, 2..3 and a short last window with block 4 alone.
    ASSERT_EQ(w.size(), 3u);
    const uint64_t bb = kGeo.BlockBytes();
    for (size_t i = 0; i < w.size(); ++i) {
        EXPECT_EQ(w[i].first_block, 2 * i);
        EXPECT_EQ(w[i].num_blocks, i < 2 ? 2u : 1u);
        EXPECT_EQ(w[i].beg_data_p, buf.data() + bb * 2 * i);
        // end_data_p points at the last byte, not one past it. Code that takes a length from the
        // two pointers has to add 1.
        EXPECT_EQ(w[i].end_data_p, w[i].beg_data_p + bb * w[i].num_blocks - 1);
        // Offsets count from the start of the image: the third window begins at 4 * 135168 =
        // 540672.
        EXPECT_EQ(w[i].beg_data_offset_lo, (uint32_t)(bb * 2 * i));
        EXPECT_EQ(w[i].beg_data_offset_hi, 0u);
        // This job leaves the FPGA at its default, so the windows are not marked streamable; the
        // next test has the versions that do mark them.
        EXPECT_EQ(w[i].req_type, 0u);
        EXPECT_EQ(w[i].stream_offset, ~(u64)0);
    }
}

TEST(Windows, StreamableOnFluxStrideFpgas) {
    for (unsigned v : {0xF112u, 0xF117u}) {
        JobRunner r(nandjob::ParseJob({{"image", {{"generate", {{"blocks", 1}}}}}, {"fpga", {{"version", v}}}}, ""));
        std::vector<uint8_t> buf(r.image().size());
        EXPECT_EQ(r.Windows(buf.data()).at(0).req_type, IMAGE_REQ_STREAMABLE) << v;
    }
}

TEST(Windows, OneJobAtATime) {
    const Job j = nandjob::ParseJob({{"image", {{"generate", {{"blocks", 1}}}}}}, "");
    {
        JobRunner a(j);
        // A second runner is refused while the first exists, because there is one simulated
        // programmer at a time. The inner scope ends the first runner, and only then can another
        // be built.
        EXPECT_THROW(JobRunner b(j), std::logic_error);
    }
    JobRunner c(j);  // the first one is gone
}

// ------------------------------------------------------------------ dumps

// A dump made by hand: pseudo-random pages; the last block carries a factory
// bad-block mark (0x00 at the first spare byte of its first page).
void MakeDump(const std::string& stem, const std::vector<uint32_t>& blocks, uint32_t seed) {
    // The data follows the order of `blocks`, one block after another, while the numbers
    // themselves go only into the json. `blocks` must not be empty, since the mark is put at (size
    // - 1) blocks + 2048.
    auto data = nandjob::GenerateImage((uint32_t)blocks.size(), seed);
    data[(blocks.size() - 1) * kGeo.BlockBytes() + 2048] = 0x00;
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before a test loads it.
    std::ofstream(stem + ".bin", std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
    WriteFile(stem + ".json", json({{"socket", 1}, {"blocks", blocks}}).dump());
}

// A chip's state goes from a dump into a chip, out into a second dump and into another socket's
// chip. The operation lists are empty so that no erase or program touches the contents in between.
TEST(Dump, RoundTripsThroughLoad) {
    std::string dir = TempDir("d");
    MakeDump(dir + "/start", {2, 100}, 5);
    // First job: starts from the hand-made dump and asks for block 7 as well.
    WriteFile(dir + "/a.json", json({{"image", {{"generate", {{"blocks", 1}}}}},
                                     {"operations", json::array()},
                                     {"sockets", {{"1", {{"load", "start.json"}}}}},
                                     {"dump_blocks", {7}}})
                                   .dump());
    Captured out, err;
    nandjob::RunJobFile(dir + "/a.json", dir + "/outa", true, out.f, err.f, nullptr);
    json sa = json::parse(ReadText(dir + "/outa/socket1.json"));
    // Blocks are listed in ascending order, and the .bin follows that order: block 2 at the start,
    // 7 after one block's length, 100 after two. Block 7 is blank and present only because
    // dump_blocks asks for it.
    EXPECT_EQ(sa["blocks"], json({2, 7, 100}));
    auto start = ReadFile(dir + "/start.bin");
    auto a = ReadFile(dir + "/outa/socket1.bin");
    const size_t bb = kGeo.BlockBytes();
    ASSERT_EQ(a.size(), 3 * bb);
    EXPECT_TRUE(std::equal(start.begin(), start.begin() + bb, a.begin()));
    EXPECT_TRUE(std::all_of(a.begin() + bb, a.begin() + 2 * bb, [](uint8_t v) { return v == 0xFF; }));
    EXPECT_TRUE(std::equal(start.begin() + bb, start.end(), a.begin() + 2 * bb));
    // The mark was part of the loaded bytes. The runner has to find it in the chip, as this job
    // names no bad blocks.
    EXPECT_EQ(sa["factory_bad"], json({100}));

    // Second job: starts from the first job's dump (named by its .bin).
    WriteFile(dir + "/b.json", json({{"image", {{"generate", {{"blocks", 1}}}}},
                                     {"operations", json::array()},
                                     {"sockets", {{"3", {{"load", "outa/socket1.bin"}}}}}})
                                   .dump());
    nandjob::RunJobFile(dir + "/b.json", dir + "/outb", true, out.f, err.f, nullptr);
    json sb = json::parse(ReadText(dir + "/outb/socket3.json"));
    EXPECT_EQ(sb["blocks"], json({2, 100}));  // block 7 is blank and not asked for this time
    auto b = ReadFile(dir + "/outb/socket3.bin");
    // Without the blank block 7 the second dump must equal the hand-made file byte for byte.
    EXPECT_EQ(b, start);

    // In the chip itself.
    JobRunner r(nandjob::LoadJobFile(dir + "/b.json"));
    std::vector<uint8_t> page(2112);
    // Socket 3 is chip 1, since chips are numbered 4 - socket. Page 63 of block 100 is the last
    // page of the dump, hence the last 2112 bytes of the file.
    ASSERT_TRUE(r.programmer().chip(1)->ReadPageRaw(100, 63, page.data()));
    EXPECT_TRUE(std::equal(page.begin(), page.end(), start.end() - 2112));
}

TEST(Dump, LoadErrorsNameTheSocket) {
    std::string dir = TempDir("d");
    MakeDump(dir + "/short", {1, 2}, 1);
    // The json still lists two blocks while the data now holds one, so the two files disagree
    // about the size.
    fs::resize_file(dir + "/short.bin", kGeo.BlockBytes());
    for (const char* load : {"short.json", "none.bin"}) {
        try {
            // ParseJob only works out the path of a dump. The file is opened when the runner is
            // built, so that is where the error comes from, and it still has to carry the key of
            // the job file.
            JobRunner r(nandjob::ParseJob(
                {{"image", {{"generate", {{"blocks", 1}}}}}, {"sockets", {{"2", {{"load", load}}}}}}, dir));
            ADD_FAILURE() << load;
        } catch (const JobError& e) {
            EXPECT_EQ(e.key(), "sockets.2.load") << e.what();
        }
    }
}

// ------------------------------------------------------------------ outputs and exit statuses

TEST(Outputs, OnlyOwnFilesAreReplaced) {
    // Socket 4 takes no part in this job, so its old dump would pass for a result of the new run
    // and has to go. A file the runner does not write itself must survive.
    std::string dir = TempDir("d");
    fs::create_directories(dir + "/out");
    WriteFile(dir + "/out/keep.txt", "mine");
    WriteFile(dir + "/out/socket4.bin", "stale");
    WriteFile(dir + "/job.json",
              json({{"image", {{"generate", {{"blocks", 1}}}}}, {"sockets", {{"4", {{"present", false}}}}}}).dump());
    Captured out, err;
    nandjob::RunJobFile(dir + "/job.json", dir + "/out", true, out.f, err.f, nullptr);
    EXPECT_EQ(ReadText(dir + "/out/keep.txt"), "mine");
    EXPECT_FALSE(fs::exists(dir + "/out/socket4.bin"));
    for (const char* f : {"socket1.bin", "socket1.json", "socket3.json", "events.log", "debug.log", "result.json"})
        EXPECT_TRUE(fs::exists(dir + "/out/" + std::string(f))) << f;
}

TEST(ExitStatus, JobThatCannotBeReadIsTwoAndNamesTheKey) {
    std::string dir = TempDir("d");
    WriteFile(dir + "/job.json", json({{"image", "absent.bin"}}).dump());
    // This job is wrong in two places. The error must name the board, which shows that the whole
    // file is checked before the image is opened.
    WriteFile(dir + "/bad.json", json({{"image", "absent.bin"}, {"board", "cs7"}}).dump());
    Captured out, err;
    EXPECT_EQ(nandjob::RunJobFile(dir + "/job.json", dir + "/out", false, out.f, err.f, nullptr), nandjob::kExitNotRun);
    EXPECT_EQ(nandjob::RunJobFile(dir + "/bad.json", dir + "/out", false, out.f, err.f, nullptr), nandjob::kExitNotRun);
    EXPECT_EQ(nandjob::RunJobFile(dir + "/none.json", dir + "/out", false, out.f, err.f, nullptr), nandjob::kExitNotRun);
    const std::string e = err.Text();
    EXPECT_NE(e.find("image: cannot open"), std::string::npos) << e;
    EXPECT_NE(e.find("board: \"cs7\" is not a board"), std::string::npos) << e;
    EXPECT_NE(e.find("cannot open job file"), std::string::npos) << e;
    // A job that never ran leaves no result file that could be mistaken for one.
    EXPECT_FALSE(fs::exists(dir + "/out/result.json"));
}

TEST(ExitStatus, RaisedErrorEndsTheJobButPowerDownAndSignal4Run) {
    // Scheme 31 is not registered: Initialize raises as soon as it builds the
    // scheme (and an algorithm without operations raises at PowerUp).
    std::string dir = TempDir("d");
    WriteFile(dir + "/job.json", json({{"image", {{"generate", {{"blocks", 1}}}}},
                                       {"settings", {{"Bad block handling type", 31}}}})
                                     .dump());
    JobRunner r(nandjob::LoadJobFile(dir + "/job.json"));
    // Run does not throw the algorithm's error onwards; it records it in the operation that raised
    // it and returns a normal result.
    const nandjob::JobResult& res = r.Run();
    EXPECT_EQ(res.exit_status, nandjob::kExitNotRun);
    // Even after the error the algorithm was handed over and destroyed in the usual way.
    EXPECT_TRUE(res.handed_over);
    EXPECT_TRUE(res.destroyed);
    ASSERT_GE(res.ops.size(), 1u);
    EXPECT_EQ(res.ops.front().name, "Initialize");
    // Finds the first operation that did not succeed. The assertion after the loop has to come
    // before any use of ops[first], since `first` equals the size when nothing failed.
    size_t first = 0;
    while (first < res.ops.size() && res.ops[first].ok()) ++first;
    ASSERT_LT(first, res.ops.size()) << "no operation raised";
    if (first == 0) {
        // After an Initialize ended by an error only signal 4 follows.
        EXPECT_EQ(res.ops.size(), 1u) << "operations ran after the raised error";
    } else {
        // Past Initialize the chips may be powered, so exactly one more operation follows the
        // failed one, the PowerDown: first + 2 entries in all.
        EXPECT_EQ(res.ops.back().name, "PowerDown");
        EXPECT_EQ(first + 2, res.ops.size()) << "operations ran after the raised error";
    }
    for (const auto& s : res.sockets) EXPECT_FALSE(s.passed);
    // The error is pinned only when Initialize raised it; 0x1F in the message is the 31 of the
    // job's settings.
    if (res.ops[first].name == "Initialize") {
        EXPECT_EQ(res.ops[first].error.code, 553u);
        EXPECT_EQ(res.ops[first].error.message, "Unsupported Bad block handling type ID=0x1F");
    }
    r.WriteOutputs(dir + "/out");
    // The output must be written for a failed job too, with the error at the same index in
    // "operations" as in the result.
    json j = json::parse(ReadText(dir + "/out/result.json"));
    EXPECT_EQ(j["exit_status"], 2);
    EXPECT_EQ(j["operations"][first]["error"]["code"], res.ops[first].error.code);
    EXPECT_TRUE(j["operations"][0].contains("device_time_us"));
    EXPECT_TRUE(j["operations"][0].contains("host_time_ms"));
}

TEST(Cli, UsageAndSchemes) {
    // Main takes char pointers that are not const. They point into `args`, a copy that lives until
    // the lambda returns, and that covers the call.
    auto run = [](std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(&a[0]);
        return nandjob::Main((int)argv.size(), argv.data());
    };
    EXPECT_EQ(run({"nandjob"}), 2);
    EXPECT_EQ(run({"nandjob", "run"}), 2);
    EXPECT_EQ(run({"nandjob", "run", "a.json", "--bogus"}), 2);
    EXPECT_EQ(run({"nandjob", "frobnicate"}), 2);
    EXPECT_EQ(run({"nandjob", "--version"}), 0);
    std::string text = nandjob::SchemesText();
    // Compares only the start of the list, so further schemes may be registered without touching
    // this test.
    EXPECT_EQ(text.rfind("0\tNone\n1\tSkip Bad Blocks\n", 0), 0u) << text;
    auto list = nandjob::RegisteredSchemes();
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const nandjob::SchemeInfo& s) { return s.ok && s.id == 6; }));
}

// ------------------------------------------------------------------ the host's side of a job

// An algorithm that records what the host asks of it, walks its windows as
// the engine does (one abort poll and one selection question per block) and
// answers as told.
class FakeAlg : public FlashAlg64 {
public:
    // The base class gets null pointers here, so the fake must not call base behaviour that would
    // need them.
    FakeAlg() : FlashAlg64(nullptr, nullptr, nullptr, AlgorithmTypes::ALGO_TYPE_STDNAND) {}
    // One entry per call, with the host's current operation at that moment and a copy of the
    // window. The pointers in the copy still lead to the host's own buffers. Calls without a
    // window store an empty one.
    struct Call {
        std::string name;
        uint32_t cur_op;
        ImagePageInfo w;
    };
    std::vector<Call> calls;
    // Results are looked up by name and running number; a call without an entry answers that
    // operation's passing value.
    std::map<std::string, int> answer;   // "Program#2": result of the second Program
    std::string raise_in;                // "Verify#1": raise error 553 there
    FlashProgAPI* api = nullptr;
    // Runs after the window has been walked and before the error or answer, so a test can fill a
    // buffer or report a failing socket from inside the call.
    std::function<void(const std::string&, ImagePageInfo*)> on_call;

    // The host has to call this before Initialize, because Do reads the current operation through
    // `api` without a check.
    void ProgApiPtrSet(ProgAPI* a) override { api = static_cast<FlashProgAPI*>(a); }
    int Initialize() override { return Do("Initialize", nullptr); }
    int PowerUp() override { return Do("PowerUp", nullptr); }
    // IDCheck passes with 1 where the other operations pass with 0; a host that treated both alike
    // would stop here.
    int IDCheck() override { return Do("IDCheck", nullptr, 1); }
    int Erase() override { return Do("Erase", nullptr); }
    int BlankCheck() override { return Do("BlankCheck", nullptr); }
    int Program(ImagePageInfo& w) override { return Do("Program", &w); }
    int Verify(ImagePageInfo& w) override { return Do("Verify", &w); }
    int Read(ImagePageInfo& w) override { return Do("Read", &w); }
    int PowerDown() override { return Do("PowerDown", nullptr); }

private:
    int Do(const std::string& name, ImagePageInfo* w, int pass = 0) {
        Call c{name, *api->CurrentOpGet(), w ? *w : ImagePageInfo{}};
        // Recorded first, so the call is on the list even when it goes on to raise an error, and
        // so the count below includes it: the first Program gets the tag "Program#1".
        calls.push_back(c);
        int n = 0;
        for (const auto& k : calls) n += k.name == name;
        const std::string tag = name + "#" + std::to_string(n);
        // One abort poll on entry, then a poll and a selection question for each block of the
        // window. The host derives its progress from these calls, which is why the fake has to
        // make them.
        if (w) {
            api->AbortRequested();
            for (uint32_t b = w->first_block; b < w->first_block + w->num_blocks; ++b) {
                api->AbortRequested();
                api->BlockSelectedGet(1, b);
            }
        }
        if (on_call) on_call(tag, w);
        // Comes after the call has been recorded and before the answer is looked up, so raise_in
        // wins over an entry in `answer` for the same tag.
        if (tag == raise_in) api->ErrorRaise(553, 1, "..\\fake", "fake failure");
        auto it = answer.find(tag);
        return it == answer.end() ? pass : it->second;
    }
};

class Recorder : public nandjob::ProgressSink {
public:
    // One bar per operation call. `total` has no default and must be given, as Begin does.
    struct Bar {
        std::string label;
        uint32_t total, last = 0;
        bool ended = false;
    };
    std::vector<Bar> bars;
    void Begin(const std::string& label, uint32_t total) override { bars.push_back({label, total}); }
    void Update(uint32_t done) override {
        // Progress may stand still but not go back. Update and End work on the newest bar and so
        // need a Begin before them.
        EXPECT_GE(done, bars.back().last);
        bars.back().last = done;
    }
    void End(const nandjob::OpRecord&) override { bars.back().ended = true; }
};

json SmallJob(json extra = json::object()) {
    // Seven blocks in windows of three give 0..2, 3..5 and 6..6, so each windowed operation is
    // called three times, the last time with one block.
    json j = {{"image", {{"generate", {{"blocks", 7}}}}}, {"window_blocks", 3}};
    // A key in `extra` replaces the whole top-level entry; objects below it are not merged.
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = *it;
    return j;
}

std::vector<std::string> Names(const nandjob::JobResult& r) {
    std::vector<std::string> v;
    for (const auto& o : r.ops) v.push_back(o.name);
    return v;
}

TEST(HostSide, CallOrderWindowsAndCurrentOperation) {
    // The list holds all five operations, in an order in which the verify comes after a program;
    // that decides its operation number below.
    JobRunner runner(nandjob::ParseJob(SmallJob({{"operations", {"erase", "blank_check", "program", "verify", "read"}}}), ""));
    FakeAlg fake;
    fake.on_call = [&](const std::string& tag, ImagePageInfo* w) {
        // Stands in for the engine's read. The + 1 is there because end_data_p is the last byte of
        // the window itself.
        if (tag.rfind("Read#", 0) == 0) std::memset(w->beg_data_p, 0x5A, (size_t)(w->end_data_p - w->beg_data_p + 1));
    };
    runner.UseAlgorithm(&fake);
    Recorder rec;
    const auto& r = runner.Run(&rec);
    EXPECT_EQ(r.exit_status, nandjob::kExitPassed);
    const std::vector<std::string> expect = {"Initialize", "PowerUp", "IDCheck", "Erase", "BlankCheck", "Program",
                                             "Program",    "Program", "Verify",  "Verify", "Verify",   "Read",
                                             "Read",       "Read",    "PowerDown"};
    EXPECT_EQ(Names(r), expect);
    ASSERT_EQ(fake.calls.size(), expect.size());
    // The numbers for the eleven calls between IDCheck and PowerDown: 2 for erase, 1 for blank
    // check, 3 for program, 10 for a verify after a program, 6 for read. The host has to set each
    // before the call, as the fake copies it on entry.
    const std::vector<uint32_t> cur = {2, 1, 3, 3, 3, 10, 10, 10, 6, 6, 6};
    for (size_t i = 0; i < cur.size(); ++i) EXPECT_EQ(fake.calls[3 + i].cur_op, cur[i]) << fake.calls[3 + i].name;
    const uint8_t* img = runner.image().data();
    const size_t bb = kGeo.BlockBytes();
    // Calls 5 to 13 are the nine windowed ones, three each of program, verify and read. The index
    // modulo 3 gives the window, so first blocks run 0, 3, 6 and start again.
    for (size_t i = 0; i < 9; ++i) {
        const ImagePageInfo& w = fake.calls[5 + i].w;
        const uint32_t first = 3 * (uint32_t)(i % 3);
        EXPECT_EQ(w.first_block, first);
        EXPECT_EQ(w.num_blocks, first == 6 ? 1u : 3u);
        EXPECT_EQ(w.beg_data_offset_lo, first * bb);
        if (i < 6)
            EXPECT_EQ(w.beg_data_p, img + first * bb);  // program and verify: the host's image
        else
            EXPECT_NE(w.beg_data_p, img + first * bb);  // read: a buffer of its own
    }
    // Operation records follow the same indices as the calls: 5 is the first Program, 7 the third,
    // with block 6 alone.
    EXPECT_EQ(r.ops[5].first_block, 0u);
    EXPECT_EQ(r.ops[7].first_block, 6u);
    EXPECT_EQ(r.ops[7].num_blocks, 1u);
    // One progress bar per call, windows counted block by block.
    ASSERT_EQ(rec.bars.size(), expect.size());
    // Labels give the first and last block, both included.
    EXPECT_EQ(rec.bars[5].label, "Program 0..2");
    EXPECT_EQ(rec.bars[7].label, "Program 6..6");
    // The fake asks about each block once, so the bars of the windowed calls must end exactly at
    // their totals.
    for (size_t i = 5; i < 14; ++i) EXPECT_EQ(rec.bars[i].last, rec.bars[i].total) << rec.bars[i].label;
    for (const auto& b : rec.bars) EXPECT_TRUE(b.ended) << b.label;
    // What Read put into its windows is read.bin.
    std::string dir = TempDir("out");
    runner.WriteOutputs(dir);
    auto rb = ReadFile(dir + "/read.bin");
    // The three read windows have to be joined without gaps: 7 blocks, all with the byte that
    // on_call wrote.
    ASSERT_EQ(rb.size(), 7 * bb);
    EXPECT_TRUE(std::all_of(rb.begin(), rb.end(), [](uint8_t v) { return v == 0x5A; }));
}

// The same call has another number when the job has no program before it: here kCurOpVerify,
// against 10 in the test above. With one window of 7 blocks there are five calls, and Verify is
// the fourth.
TEST(HostSide, VerifyWithoutProgramIsOperation13) {
    JobRunner runner(nandjob::ParseJob(SmallJob({{"operations", {"verify"}}, {"window_blocks", 7}}), ""));
    FakeAlg fake;
    runner.UseAlgorithm(&fake);
    runner.Run();
    ASSERT_EQ(fake.calls.size(), 5u);
    EXPECT_EQ(fake.calls[3].name, "Verify");
    EXPECT_EQ(fake.calls[3].cur_op, nandjob::kCurOpVerify);
}

TEST(HostSide, SocketFailReportFailsThatSocketOnly) {
    std::string dir = TempDir("out");
    JobRunner runner(nandjob::ParseJob(SmallJob({{"sockets", {{"4", {{"present", false}}}}}}), ""));
    FakeAlg fake;
    fake.on_call = [&](const std::string& tag, ImagePageInfo*) {
        // Mask 0x2 is DUT 1, which is socket 3, as DUTs count 4 - socket. The address holds the
        // block above bit 12 and the page below: (4 << 12) | 9 = 16393.
        if (tag == "Program#2") fake.api->SocketFailReport(AlgorithmTypes::PROGRAM, 0x2, (4u << 12) | 9u, 0xC0);
        if (tag == "Verify#2") fake.api->SocketFailReport(AlgorithmTypes::VERIFY, 0x2, (4u << 12) | 9u, 0);
    };
    runner.UseAlgorithm(&fake);
    const auto& r = runner.Run();
    EXPECT_EQ(r.exit_status, nandjob::kExitSocketFailed);
    // The report marks the socket, while the call itself still answers 0. Only an answer or a
    // raised error ends the sequence.
    EXPECT_TRUE(r.stopped.empty()) << "a failing socket does not stop the job";
    EXPECT_TRUE(r.sockets[0].passed);
    EXPECT_TRUE(r.sockets[1].passed);
    EXPECT_FALSE(r.sockets[2].passed);
    // A socket without a chip is not passed either, and in_job tells it apart from one that
    // failed. It gets no json file.
    EXPECT_FALSE(r.sockets[3].passed);
    EXPECT_FALSE(r.sockets[3].in_job);
    runner.WriteOutputs(dir);
    json s3 = json::parse(ReadText(dir + "/socket3.json"));
    EXPECT_EQ(s3["passed"], false);
    // Both reports for the same page are kept, in the order they came, with op 3 for the program
    // and 5 for the verify.
    EXPECT_EQ(s3["fail"], json::parse(R"([{"op":3,"address":16393,"block":4,"page":9},
                                          {"op":5,"address":16393,"block":4,"page":9}])"));
    EXPECT_EQ(json::parse(ReadText(dir + "/socket1.json"))["fail"], json::array());
    EXPECT_FALSE(fs::exists(dir + "/socket4.json"));
    json res = json::parse(ReadText(dir + "/result.json"));
    // result.json turns the mask into socket numbers, so 0x2 appears as 3.
    EXPECT_EQ(res["socket_fail_reports"][0]["sockets"], json({3}));
    EXPECT_EQ(res["socket_fail_reports"][0]["data"], 0xC0);
    EXPECT_EQ(res["sockets"][1]["passed"], true);
    EXPECT_EQ(res["sockets"][2]["passed"], false);
}

TEST(HostSide, ResultOtherThanZeroEndsTheSequence) {
    JobRunner runner(nandjob::ParseJob(SmallJob(), ""));
    FakeAlg fake;
    // The second of three windows gives the answer, so the third Program and the whole verify have
    // to be missing from the sequence. PowerDown still has to run.
    fake.answer["Program#2"] = 6;
    runner.UseAlgorithm(&fake);
    const auto& r = runner.Run();
    EXPECT_EQ(Names(r), (std::vector<std::string>{"Initialize", "PowerUp", "IDCheck", "Erase", "Program", "Program",
                                                  "PowerDown"}));
    // An answer other than the passing one counts as a failed job, whereas a raised error gives
    // kExitNotRun, as the next test shows.
    EXPECT_EQ(r.exit_status, nandjob::kExitSocketFailed);
    EXPECT_EQ(r.stopped, "Program answered 6");
    EXPECT_EQ(r.ops[5].result, 6);
}

TEST(HostSide, RaisedErrorIsRecordedAndPowerDownFollows) {
    JobRunner runner(nandjob::ParseJob(SmallJob(), ""));
    FakeAlg fake;
    // The three Programs are done by then, so this error arrives with data already on the chips.
    // PowerDown must follow directly, without the other two Verify calls.
    fake.raise_in = "Verify#1";
    runner.UseAlgorithm(&fake);
    const auto& r = runner.Run();
    EXPECT_EQ(Names(r), (std::vector<std::string>{"Initialize", "PowerUp", "IDCheck", "Erase", "Program", "Program",
                                                  "Program", "Verify", "PowerDown"}));
    EXPECT_EQ(r.exit_status, nandjob::kExitNotRun);
    const nandjob::OpRecord* e = r.FirstRaised();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, "Verify");
    EXPECT_EQ(e->error.code, 553u);
    EXPECT_EQ(e->error.file, "..\\fake");
    EXPECT_EQ(e->error.message, "fake failure");
    EXPECT_TRUE(r.destroyed);
    // No socket reported a failure, yet none may pass: the verify that would have shown it never
    // finished.
    for (const auto& s : r.sockets) EXPECT_FALSE(s.passed);
}

// ------------------------------------------------------------------ whole jobs (need the engine)

class WholeJob : public ::testing::Test {
protected:
    // Runs the job; skips the test while the algorithm has no PowerUp.
    const nandjob::JobResult& Run(const json& j) {
        // Has to come before the new runner is built. Assigning over the old pointer would
        // construct the second runner while the first still exists, and that throws. It also ends
        // the life of any result reference returned by an earlier call, so copy what a second run
        // is to be compared with.
        runner.reset();  // one simulated programmer at a time
        runner = std::make_unique<JobRunner>(nandjob::ParseJob(j, ""));
        const nandjob::JobResult& r = runner->Run();
        // A skip has to return from the test body, which a function with a return value cannot do.
        // The flag carries it to SKIP_UNTIL_ENGINE, to be placed after a call of Run and before
        // the first check.
        if (r.EngineNotReady()) {
            skipped = true;
        }
        return r;
    }
    // Block `block` of the socket's chip as a dump holds it.
    std::vector<uint8_t> ChipBlock(unsigned socket, uint32_t block) {
        std::vector<uint8_t> out(kGeo.BlockBytes());
        // Chips are numbered from the other end: socket 1 is chip 3 and socket 4 is chip 0. The
        // pages are read raw, main and spare bytes together, 2112 at a time.
        for (uint32_t p = 0; p < 64; ++p) runner->programmer().chip(4 - socket)->ReadPageRaw(block, p, &out[p * 2112]);
        return out;
    }
    // `b` is the logical block of the image, so comparing with ChipBlock needs the block the
    // scheme put it in.
    std::vector<uint8_t> ImageBlock(uint32_t b) {
        const auto& img = runner->image();
        return std::vector<uint8_t>(img.begin() + b * kGeo.BlockBytes(), img.begin() + (b + 1) * kGeo.BlockBytes());
    }
    std::unique_ptr<JobRunner> runner;
    // Stays set once a run has found no engine; each test gets a fresh fixture, so it does not
    // carry over.
    bool skipped = false;
};

#define SKIP_UNTIL_ENGINE() \
    if (skipped) GTEST_SKIP() << "the algorithm answers PowerUp with error 33 (no engine yet)"

TEST_F(WholeJob, SkipSchemePlacesLogicalBlocksOnGoodBlocks) {
    const std::array<std::vector<uint32_t>, 4> bad = {
        std::vector<uint32_t>{2, 3}, std::vector<uint32_t>{5}, std::vector<uint32_t>{}, std::vector<uint32_t>{1, 4, 6}};
    json sockets;
    for (unsigned s = 0; s < 4; ++s) sockets[std::to_string(s + 1)] = {{"bad_blocks", bad[s]}};
    // Six blocks in windows of four split the program into blocks 0..3 and 4..5. The second call
    // has to go on counting good blocks where the first ended: on socket 4 with 1, 4 and 6 bad,
    // logical 4 belongs in block 7.
    const auto& r = Run({{"settings", {{"Bad block handling type", 1}}},
                         {"image", {{"generate", {{"blocks", 6}, {"seed", 3}}}}},
                         {"window_blocks", 4},
                         {"operations", {"erase", "program", "verify"}},
                         {"sockets", sockets}});
    SKIP_UNTIL_ENGINE();
    EXPECT_EQ(r.exit_status, nandjob::kExitPassed) << r.stopped;
    EXPECT_EQ(Names(r), (std::vector<std::string>{"Initialize", "PowerUp", "IDCheck", "Erase", "Program", "Program",
                                                  "Verify", "Verify", "PowerDown"}));

    std::string dir = TempDir("out");
    runner->WriteOutputs(dir);
    for (unsigned s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket " + std::to_string(s + 1));
        const auto& rep = r.sockets[s];
        EXPECT_TRUE(rep.passed);
        EXPECT_EQ(rep.factory_bad, bad[s]);
        json sj = json::parse(ReadText(dir + "/socket" + std::to_string(s + 1) + ".json"));
        auto bin = ReadFile(dir + "/socket" + std::to_string(s + 1) + ".bin");
        std::vector<uint32_t> listed = sj["blocks"].get<std::vector<uint32_t>>();
        // Checked before the copies below, which index the file by position in the list.
        ASSERT_EQ(bin.size(), listed.size() * kGeo.BlockBytes());
        // Logical block b is in the b-th good block, main and spare bytes as the image has them.
        std::vector<uint32_t> good;
        // Collects the first six block numbers that are not bad. For socket 1 with 2 and 3 bad
        // that is 0, 1, 4, 5, 6, 7, so logical 2 is expected in block 4.
        for (uint32_t p = 0; good.size() < 6; ++p)
            if (std::find(bad[s].begin(), bad[s].end(), p) == bad[s].end()) good.push_back(p);
        for (uint32_t b = 0; b < 6; ++b) {
            auto it = std::find(listed.begin(), listed.end(), good[b]);
            ASSERT_NE(it, listed.end()) << "block " << good[b] << " not in the dump";
            // A block's place in the file follows its position in the list, not its number.
            size_t at = (size_t)(it - listed.begin()) * kGeo.BlockBytes();
            std::vector<uint8_t> dumped(bin.begin() + at, bin.begin() + at + kGeo.BlockBytes());
            EXPECT_TRUE(dumped == ImageBlock(b)) << "logical block " << b;
            // The dump and the chip are compared with the image separately, so an error in writing
            // the dump can be told from one in programming.
            EXPECT_TRUE(ChipBlock(s + 1, good[b]) == ImageBlock(b)) << "logical block " << b << " on the chip";
        }
        // Nothing else was written, and the erase left the factory marks alone.
        std::set<uint32_t> expect(good.begin(), good.end());
        // The marked blocks are not blank, so the dump lists them beside the written ones. A block
        // that appears in addition would have been written outside the image's range.
        expect.insert(bad[s].begin(), bad[s].end());
        EXPECT_EQ(std::set<uint32_t>(listed.begin(), listed.end()), expect);
        EXPECT_EQ(sj["factory_bad"].get<std::vector<uint32_t>>(), bad[s]);
    }
}

TEST_F(WholeJob, BlankCheckOfBlankChipsPasses) {
    // The mark in socket 2's block 1 is not 0xFF, so the blank check has to pass over bad blocks
    // rather than report them. There is no erase in this job that could have hidden a chip that
    // was not blank.
    const auto& r = Run({{"settings", {{"Bad block handling type", 1}}},
                         {"image", {{"generate", {{"blocks", 3}, {"seed", 5}}}}},
                         {"operations", {"blank_check", "program", "verify"}},
                         {"sockets", {{"2", {{"bad_blocks", {1}}}}}}});
    SKIP_UNTIL_ENGINE();
    EXPECT_EQ(r.exit_status, nandjob::kExitPassed) << r.stopped;
    EXPECT_EQ(Names(r), (std::vector<std::string>{"Initialize", "PowerUp", "IDCheck", "BlankCheck", "Program",
                                                  "Verify", "PowerDown"}));
    // Asked apart from the exit status, to show that the marked block did not give rise to a
    // report.
    EXPECT_TRUE(r.fail_reports.empty());
}

TEST_F(WholeJob, ProgramFailureFailsOnlyThatSocket) {
    // Socket 3 has no bad blocks, so chip block 2 is also logical block 2, and the address in the
    // report is (2 << 12) | 7 = 8199.
    const auto& r = Run({{"settings", {{"Bad block handling type", 1}}},
                         {"image", {{"generate", {{"blocks", 4}, {"seed", 9}}}}},
                         {"operations", {"program", "verify"}},
                         {"sockets",
                          {{"1", {{"bad_blocks", {1}}}},
                           {"3", {{"faults", {{{"kind", "program_fail"}, {"block", 2}, {"page", 7}}}}}}}}});
    SKIP_UNTIL_ENGINE();
    EXPECT_EQ(r.exit_status, nandjob::kExitSocketFailed) << r.stopped;
    const auto& s3 = r.sockets[2];
    EXPECT_FALSE(s3.passed);
    ASSERT_FALSE(s3.fails.empty());
    // Looks at the first report only, since the verify may add further ones for the same socket.
    EXPECT_EQ(s3.fails.front().op, (uint32_t)AlgorithmTypes::PROGRAM);
    EXPECT_EQ(s3.fails.front().address, (2u << 12) | 7u);
    for (const auto& f : r.fail_reports) EXPECT_EQ(f.dut_mask, 1u << 1) << "only socket 3 (DUT 1) fails";
    for (unsigned s : {1u, 2u, 4u}) {
        SCOPED_TRACE("socket " + std::to_string(s));
        EXPECT_TRUE(r.sockets[s - 1].passed);
        for (uint32_t b = 0; b < 4; ++b) {
            // Socket 1 has block 1 marked: logical 0 stays in place and logical 1 to 3 move to
            // blocks 2 to 4. The other two sockets hold the image 1:1.
            uint32_t phys = (s == 1 && b >= 1) ? b + 1 : b;
            // The sockets that did not fail must hold the complete image, so the job has to carry
            // on for them after the failure.
            EXPECT_TRUE(ChipBlock(s, phys) == ImageBlock(b)) << "logical block " << b;
        }
    }
    std::string dir = TempDir("out");
    runner->WriteOutputs(dir);
    json sj = json::parse(ReadText(dir + "/socket3.json"));
    EXPECT_EQ(sj["passed"], false);
    EXPECT_EQ(sj["fail"][0]["op"], 3);
    EXPECT_EQ(sj["fail"][0]["address"], (2 << 12) | 7);
    EXPECT_EQ(sj["fail"][0]["block"], 2);
    EXPECT_EQ(sj["fail"][0]["page"], 7);
    json rj = json::parse(ReadText(dir + "/result.json"));
    EXPECT_EQ(rj["exit_status"], 1);
    EXPECT_EQ(rj["sockets"][2]["passed"], false);
    EXPECT_EQ(rj["sockets"][3]["passed"], true);
}

TEST_F(WholeJob, SameJobSameChipBytesAndEventLog) {
    const json j = {{"settings", {{"Bad block handling type", 1}}},
                    {"image", {{"generate", {{"blocks", 2}, {"seed", 4}}}}},
                    {"operations", {"program", "verify"}},
                    {"sockets", {{"2", {{"bad_blocks", {1}}}}}}};
    std::vector<std::string> events;
    std::vector<uint8_t> block;
    {
        Run(j);
        SKIP_UNTIL_ENGINE();
        // Copied, because the second Run destroys the runner that owns them.
        events = runner->result().events;
        // With block 1 marked on socket 2, chip block 2 holds logical block 1.
        block = ChipBlock(2, 2);
    }
    Run(j);
    EXPECT_EQ(runner->result().events, events);
    EXPECT_TRUE(ChipBlock(2, 2) == block);
}

}  // namespace

// The device time of every call of a small job, per engine. The simulator's
// bulk paths must cost the device clock exactly what the single accesses do:
// the job runs again with the bus serving every repeated form one access at
// a time, and must give the same times, booked to the same uses, the same
// events and the same chip bytes. The times are also kept as recorded when
// the processor's accesses to the FPGA were first charged their wait states
// (3 at the board) and the sequencer's bursts first ran beside the
// processor, so that any later change of the device clock is a deliberate
// one. The job has a bad block, a failing program and a flipped
// bit, so the per-byte paths run beside the bulk ones.
TEST_F(WholeJob, DeviceTimesMatchRecordedReference) {
    struct Case {
        const char* name;
        const char* version;
        int revision;
        unsigned allowed_bits;  // "Error bits allowed in one page" (0: not given)
        // Eleven times in microseconds: Initialize, PowerUp, IDCheck, BlankCheck, then two windows
        // each of Program, Verify and Read, then PowerDown. Three blocks in windows of two make
        // the second window half as long.
        std::vector<uint64_t> device_us;  // Initialize .. PowerDown
    };
    // Each list is a recorded value, not a computed one. Allowing error bits must not alter the
    // time, so those cases repeat the numbers of the case before them.
    const Case cases[] = {
        {"standard", "0x0010", 0, 0, {0, 604789, 43, 47428, 54025, 27145, 58666, 29374, 31580, 15810, 594042}},
        {"standard, bits allowed", "0x0010", 0, 2, {0, 604789, 43, 47428, 54025, 27145, 58666, 29374, 31580, 15810, 594042}},
        {"sequencer", "0xF116", 5, 0, {907456, 604793, 43, 15328, 32940, 16552, 10268, 5196, 31580, 15810, 594042}},
        {"sequencer, bits allowed", "0xF116", 5, 2, {907456, 604793, 43, 15328, 32940, 16552, 10268, 5196, 31580, 15810, 594042}},
        {"Flux-Stride", "0xF117", 5, 0, {1019827, 604793, 43, 15347, 34409, 18215, 15401, 8531, 31580, 15810, 594042}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json settings = {{"Bad block handling type", 1}};
        // 0 leaves the setting out of the job altogether, which is not the same as handing the
        // algorithm a 0.
        if (c.allowed_bits) settings["Error bits allowed in one page"] = c.allowed_bits;
        // Failed sockets are kept in the job here, so the operations after a failure still run on
        // all four chips. The failing program is in logical block 2 and so falls in the second
        // window; the flipped bit is in the first.
        const json job = {{"settings", settings},
                 {"image", {{"generate", {{"blocks", 3}, {"seed", 48}}}}},
                 {"window_blocks", 2},
                 {"operations", {"blank_check", "program", "verify", "read"}},
                 {"fpga", {{"version", c.version}, {"revision", c.revision}}},
                 {"host", {{"keep_failed_sockets", true}}},
                 {"sockets",
                  {{"1", {{"bad_blocks", {1}}}},
                   {"2", {{"faults", {{{"kind", "program_fail"}, {"block", 2}, {"page", 4}}}}}},
                   {"3", {{"faults", {{{"kind", "bitflip"}, {"block", 0}, {"page", 3}, {"byte", 700}, {"bit", 5}}}}}}}}};
        const auto& r = Run(job);
        SKIP_UNTIL_ENGINE();
        std::vector<uint64_t> got;
        std::vector<sim::Clock::Uses> uses;
        std::string text;
        for (const auto& o : r.ops) {
            got.push_back(o.device_time_us);
            // Times alone could agree by chance when two uses shift against each other, so the
            // split by use is kept as well.
            uses.push_back(o.device_use_ns);
            // On a mismatch the message shows the measured times in the same form as the table.
            text += std::to_string(o.device_time_us) + ", ";
        }
        EXPECT_EQ(got, c.device_us) << "device times: {" << text << "}";
        // Events and chip blocks are copied before the second Run. `r` refers into the first
        // runner and must not be used after it.
        const std::vector<std::string> events = r.events;
        std::vector<std::vector<uint8_t>> blocks;
        // Four blocks cover the three image blocks on each socket, including socket 1, where the
        // bad block 1 moves logical 2 to block 3.
        for (unsigned s = 1; s <= 4; ++s)
            for (uint32_t b = 0; b < 4; ++b) blocks.push_back(ChipBlock(s, b));

        sim::RegBus::Get().SetBulkForms(false);
        const auto& single = Run(job);
        // Switched back directly after the run and before the first assertion. The bus is shared
        // by the whole process, and an assertion that returned early would leave later tests on
        // single accesses.
        sim::RegBus::Get().SetBulkForms(true);
        // Guards the loop below, which indexes both runs by the same k.
        ASSERT_EQ(single.ops.size(), got.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(single.ops[k].device_time_us, got[k]) << single.ops[k].name;
            EXPECT_TRUE(single.ops[k].device_use_ns == uses[k]) << single.ops[k].name;
        }
        EXPECT_EQ(single.events, events);
        // Walks the saved blocks in the order they were stored, socket by socket, so both pairs of
        // loops must stay alike.
        size_t k = 0;
        for (unsigned s = 1; s <= 4; ++s)
            for (uint32_t b = 0; b < 4; ++b) EXPECT_TRUE(ChipBlock(s, b) == blocks[k++]) << "socket " << s << " block " << b;
    }
}
