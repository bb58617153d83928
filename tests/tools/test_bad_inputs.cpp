// Bad job files and bad settings end in a clear error: the exit status, the
// first error line, and result.json wherever the job ran. The sanitizer build
// runs the same table, so none of them may leave a sanitizer report either.
// Then the host's judgement: a socket that fails the ID check is left
// untouched, a job without sockets or one the host stopped does not pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "nandjob/cli.h"
#include "nandjob/runner.h"
#include "tools/ToolTestFiles.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using tooltest::Captured;
using tooltest::Read;
using tooltest::Write;

// tooltest::Dir deletes an earlier directory of the same test and name, so asking again for "d"
// gives an empty one, and whatever the first call's directory held is gone.
std::string Dir(const std::string& name) { return tooltest::Dir("nandjob_bad_", name); }

// Without a newline, find gives npos and substr returns the whole text; empty text stays empty.
std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

// A member without the outer braces: rows join such pieces with ", " and Job() wraps them into one
// object.
const char kImage[] = R"("image": {"generate": {"blocks": 2}})";
// Carries the whole "settings" member, so a job with settings of its own leaves this out;
// otherwise the key would stand twice.
const char kSkip[] = R"("settings": {"Bad block handling type": 1})";

// One row of the table: the job's text, what is to be done to its directory, and how the run has
// to end.
struct BadCase {
    const char* name;
    std::string job;           // the job file's text
    int exit_status;
    // Searched for within the first line only, so an expected message that comes later in the
    // error output does not satisfy the row.
    std::string first_line;    // a part of the first error line
    // Checked both ways: with false, a result.json that does exist fails the row too.
    bool result_json;          // the job ran: result.json is written
    // Called after job.json is written and before the runner starts, so it can replace the job
    // file or occupy a path the job will use.
    std::function<void(const std::string& dir)> prepare = {};
};

std::string Job(const std::string& body) { return "{" + body + "}"; }

TEST(BadInputs, EndInAClearError) {
    std::vector<std::string> gbbm;
    // The number rows sit on the edges of the 64-bit types. 2^63 is the first value too big for a
    // signed integer and 2^64 - 1 the last that fits an unsigned one. The JSON library holds 2^64
    // as a double, which is why that row expects 1.8446744073709552e+19 in the message, while the
    // same number given as text is quoted digit for digit.
    const std::vector<BadCase> cases = {
        {"duplicate key", Job(std::string(kImage) + R"(, "host": {"option_8": true, "option_8": false})"), 2,
         "host.option_8: given twice", false},
        {"duplicate setting", Job(std::string(kImage) + R"(, "settings": {"A": 1, "A": 2})"), 2,
         "settings.A: given twice", false},
        {"2^63", Job(std::string(kImage) + R"(, "window_blocks": 9223372036854775808)"), 2,
         "window_blocks: 9223372036854775808 is too large", false},
        {"2^64 - 1", Job(std::string(kImage) + R"(, "window_blocks": 18446744073709551615)"), 2,
         "window_blocks: 18446744073709551615 is too large", false},
        {"2^64", Job(std::string(kImage) + R"(, "window_blocks": 18446744073709551616)"), 2,
         "window_blocks: 1.8446744073709552e+19 is too large", false},
        {"2^64 as text", Job(std::string(kImage) + R"(, "fpga": {"version": "18446744073709551616"})"), 2,
         "fpga.version: 18446744073709551616 is too large", false},
        {"negative", Job(std::string(kImage) + R"(, "window_blocks": -1)"), 2, "window_blocks: must not be negative",
         false},
        {"job is a directory", "", 2, "is a directory, not a job file", false,
         [](const std::string& dir) { fs::remove(dir + "/job.json"); fs::create_directories(dir + "/job.json"); }},
        {"image is a directory", Job(R"("image": "img")"), 2, "image: ", false,
         [](const std::string& dir) { fs::create_directories(dir + "/img"); }},
        {"dump is a directory", Job(std::string(kImage) + R"(, "sockets": {"1": {"load": "d.json"}})"), 2,
         "is a directory, not a dump", false, [](const std::string& dir) { fs::create_directories(dir + "/d.json"); }},
        {"output is a file", Job(std::string(kImage) + ", " + kSkip), 2, "--out", false,
         [](const std::string& dir) { Write(dir + "/out", "x"); }},
        {"raw non-UTF-8 byte", std::string("{\"image\": {\"generate\": {\"blocks\": 2}}, \"settings\": {\"\xff\": 1}}"),
         2, "is not valid JSON", false},
        {"number setting as text", Job(std::string(kImage) + R"(, "settings": {"Bad block handling type": "1"})"), 2,
         "Initialize: error 553", true},
        {"board none", Job(std::string(kImage) + ", " + kSkip + R"(, "board": "none")"), 2,
         "signal 3: error 37", true},
        {"GBBM RBA of 2^32 - 1",
         Job(std::string(R"("image": {"generate": {"blocks": 8192}}, "window_blocks": 64, "operations": [], )") +
             R"("settings": {"Bad block handling type": 33, "Unlocked area: Start block": 1000, )" +
             R"("RBA area: Start block": 8000, "RBA area: Number of blocks": 4294967295, )" +
             R"("UBA area: Start block": 10, "OS: Start block": 3, "OS: Number of blocks": 4})"),
         2, "RBA area exceeds device size.", true},
        {"QMP End one past the chip",
         [] {
             // The lambda is called on the spot, because the sixteen partitions need a loop that
             // an initializer list cannot hold.
             json s = {{"Bad block handling type", 26}};
             for (int j = 1; j <= 16; ++j) {
                 s["QMP Partition " + std::to_string(j) + " Start"] = j == 1 ? 0u : 0xFFFFFFFFu;
                 // End is the last block of the partition, not the one after it. Blocks count from
                 // 0, so on a chip of 8192 blocks the highest valid End is 8191 and 8192 is the
                 // smallest value that must be refused.
                 s["QMP Partition " + std::to_string(j) + " End"] = j == 1 ? 8192u : 0xFFFFFFFFu;
                 s["QMP Partition " + std::to_string(j) + " Length"] = j == 1 ? 2u : 0u;
             }
             // In nlohmann's brace lists, a list made up only of pairs that start with a string
             // becomes an object, so the doubled braces matter: {{"blocks", 2}} is {"blocks": 2},
             // while {"blocks", 2} would be an array.
             return json({{"image", {{"generate", {{"blocks", 2}}}}}, {"settings", s}}).dump();
         }(),
         2, "Initialize: error 553 (..\\BBMgr_QualcommMPF): Partition End Address exceeds device size.", true},
        {"no socket in the job", Job(std::string(kImage) + ", " + kSkip +
                                     R"(, "sockets": {"1": {"enabled": false}, "2": {"present": false}, )" +
                                     R"("3": {"enabled": false}, "4": {"enabled": false}})"),
         2, "no socket takes part in the job", true},
    };
    // Rows share nothing: each gets an emptied directory and new capture streams, so neither an
    // old result.json nor earlier error text can decide a later row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = Dir("d");
        Write(dir + "/job.json", c.job);
        // Has to follow the write above: the row whose job is a directory removes the job.json
        // just written and creates a directory of that name.
        if (c.prepare) c.prepare(dir);
        Captured out, err;
        const int status = nandjob::RunJobFile(dir + "/job.json", dir + "/out", true, out.f, err.f, nullptr);
        EXPECT_EQ(status, c.exit_status);
        const std::string e = err.Text();
        if (!c.first_line.empty()) {
            EXPECT_NE(FirstLine(e).find(c.first_line), std::string::npos) << e;
        }
        // Where "out" is a plain file, the path leads through a non-directory; exists() answers
        // false for that instead of throwing.
        const bool has_result = fs::exists(dir + "/out/result.json");
        EXPECT_EQ(has_result, c.result_json);
        // Parsing the empty text of an absent file would throw and end the whole table; the check
        // above has already reported the mismatch.
        if (has_result) {
            const json r = json::parse(Read(dir + "/out/result.json"));
            // The status in the file must agree with the one the call returned, since a reader of
            // result.json sees only the former.
            EXPECT_EQ(r["exit_status"], c.exit_status);
        }
    }
}

// A mark inside the image data stops the job with an error that says where the mark is and which
// setting governs the check.
TEST(BadInputs, ImageMarkNamesTheBlockPageAndTheSetting) {
    const std::string dir = Dir("d");
    // A two-block image whose block 1 page 0 carries a mark.
    std::vector<char> img(2 * 64 * 2112, (char)0xFF);
    // A page is 2112 bytes, 2048 of main area and then the spare area, with 64 pages to a block.
    // Block 1 starts at 64 * 2112 = 135168, so its page 0 has its first spare byte at 137216. All
    // other bytes are 0xFF, which makes this the only mark.
    img[(size_t)64 * 2112 + 2048] = 0;
    // The temporary stream closes at the end of this statement, so the image is fully on disk
    // before the runner opens it.
    std::ofstream(dir + "/img.bin", std::ios::binary).write(img.data(), (std::streamsize)img.size());
    Write(dir + "/job.json", Job(std::string(R"("image": "img.bin", )") + kSkip));
    Captured out, err;
    EXPECT_EQ(nandjob::RunJobFile(dir + "/job.json", dir + "/out", true, out.f, err.f, nullptr), 2);
    const std::string e = err.Text();
    EXPECT_NE(e.find("image block 1 page 0 carries a bad-block mark"), std::string::npos) << e;
    EXPECT_NE(e.find("\"Check BB Marker In DataFile\""), std::string::npos) << e;
    // Unlike an image that cannot be read, a marked one is found while the job runs, so the result
    // is still written.
    EXPECT_TRUE(fs::exists(dir + "/out/result.json"));
}

// The byte 0xFF never occurs in UTF-8, and nlohmann's dump() throws on such a string by default. A
// path put into the result unchanged would therefore cost the job its result.json, although the
// job itself passes.
TEST(BadInputs, JobPathThatIsNotUtf8KeepsResultJson) {
    const std::string dir = Dir("d") + "/job\xff";
    // Dir() created only the parent, and Write() creates no directories: its stream would fail
    // without a word.
    fs::create_directories(dir);
    Write(dir + "/job.json", Job(std::string(kImage) + ", " + kSkip));
    Captured out, err;
    EXPECT_EQ(nandjob::RunJobFile(dir + "/job.json", dir + "/out", true, out.f, err.f, nullptr), 0);
    // Fatal on failure, because the parse below needs the file.
    ASSERT_TRUE(fs::exists(dir + "/out/result.json"));
    const json r = json::parse(Read(dir + "/out/result.json"));
    EXPECT_EQ(r["exit_status"], 0);
}

// The same job as the table's "number setting as text" row, which looks only at the first error
// line. Here the whole error output is searched for the explanation that names the setting.
TEST(BadInputs, NumberSettingGivenAsTextIsNamed) {
    const std::string dir = Dir("d");
    Write(dir + "/job.json", Job(std::string(kImage) + R"(, "settings": {"Bad block handling type": "1"})"));
    Captured out, err;
    EXPECT_EQ(nandjob::RunJobFile(dir + "/job.json", dir + "/out", true, out.f, err.f, nullptr), 2);
    EXPECT_NE(err.Text().find("settings.Bad block handling type: the algorithm reads this setting as a number"),
              std::string::npos)
        << err.Text();
}

// ------------------------------------------------------------ judgement

nandjob::Job ParsedJob(const json& j) { return nandjob::ParseJob(j, ""); }

// Socket 2 answers with a wrong ID while the others are sound. Both host policies are run: a
// failed socket taken out of the job, and one kept in it.
TEST(HostJudgement, WrongIdSocketIsLeftUntouchedAfterTheIdCheck) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "taken out");
        json j = {{"image", {{"generate", {{"blocks", 3}}}}},
                  {"settings", {{"Bad block handling type", 1}}},
                  {"operations", {"erase", "program", "verify"}},
                  {"sockets", {{"2", {{"faults", {{{"kind", "wrong_id"}}}}}}}},
                  {"host", {{"keep_failed_sockets", keep}}}};
        nandjob::JobRunner r(ParsedJob(j));
        // A reference into the runner, so r has to outlive every use of res and of the chips
        // examined below.
        const nandjob::JobResult& res = r.Run();
        EXPECT_EQ(res.exit_status, nandjob::kExitSocketFailed);
        // The list counts from 0, so index 1 is the socket the job file calls "2".
        const nandjob::SocketReport& s2 = res.sockets[1];
        EXPECT_EQ(s2.chip_id, "EC 2C 51 95 58");  // the device ID byte inverted
        EXPECT_FALSE(s2.passed);
        EXPECT_EQ(s2.dropped, !keep);
        // Fatal, since front() on an empty list is undefined.
        ASSERT_FALSE(s2.fails.empty());
        EXPECT_EQ(s2.fails.front().op, 0u);  // the ID check
        // Chips are looked up by the report's dut field, not by the socket's place in the list.
        sim::NandChip& chip = *r.programmer().chip(s2.dut);
        if (!keep) {
            // One report, and the chip never erased, programmed or read after it.
            EXPECT_EQ(s2.fails.size(), 1u);
            EXPECT_TRUE(chip.NonBlankBlocks().empty());
            EXPECT_EQ(s2.image_blocks_programmed, 0u);
        } else {
            EXPECT_GT(s2.fails.size(), 1u);  // every report, as before
        }
        // Indexes of sockets 1, 3 and 4: the failure next to them must not cost them any of the 3
        // image blocks.
        for (unsigned s : {0u, 2u, 3u}) {
            EXPECT_TRUE(res.sockets[s].passed) << s;
            EXPECT_EQ(res.sockets[s].image_blocks_programmed, 3u);
            EXPECT_FALSE(r.programmer().chip(res.sockets[s].dut)->NonBlankBlocks().empty());
        }
    }
}

TEST(HostJudgement, JobWithoutSocketsDoesNotPass) {
    const json none_present = {{"1", {{"present", false}}},
                               {"2", {{"present", false}}},
                               {"3", {{"present", false}}},
                               {"4", {{"present", false}}}};
    const json none_enabled = {{"1", {{"enabled", false}}},
                               {"2", {{"enabled", false}}},
                               {"3", {{"enabled", false}}},
                               {"4", {{"enabled", false}}}};
    // Enabled but without a chip: being enabled alone must not make a socket count as taking part.
    const json enabled_without_chip = {{"1", {{"present", false}, {"enabled", true}}},
                                       {"2", {{"present", false}}},
                                       {"3", {{"present", false}}},
                                       {"4", {{"present", false}}}};
    for (const json& sockets : {none_present, none_enabled, enabled_without_chip}) {
        SCOPED_TRACE(sockets.dump());
        nandjob::JobRunner r(ParsedJob(
            {{"image", {{"generate", {{"blocks", 1}}}}}, {"settings", {{"Bad block handling type", 1}}}, {"sockets", sockets}}));
        const nandjob::JobResult& res = r.Run();
        EXPECT_NE(res.exit_status, nandjob::kExitPassed);
        EXPECT_TRUE(res.no_sockets);
        EXPECT_EQ(res.stopped, nandjob::kNoSocketsText);
        // A socket that did nothing has no failure to show, yet it must not be reported as passed.
        for (const auto& s : res.sockets) EXPECT_FALSE(s.passed);
    }
}

TEST(HostJudgement, SocketsOfAStoppedJobDoNotPass) {
    // The host asks to abort during the erase: nothing failed on any socket,
    // but the job did not run whole.
    nandjob::JobRunner r(ParsedJob({{"image", {{"generate", {{"blocks", 2}}}}},
                                    {"settings", {{"Bad block handling type", 1}}},
                                    {"host", {{"abort_after_polls", 10}}}}));
    const nandjob::JobResult& res = r.Run();
    EXPECT_FALSE(res.stopped.empty());
    EXPECT_NE(res.exit_status, nandjob::kExitPassed);
    for (const auto& s : res.sockets) {
        // Together with the next check this shows that passed is more than an empty fail list: the
        // job must also have run to its end.
        EXPECT_TRUE(s.fails.empty());
        EXPECT_FALSE(s.passed);
    }
}

TEST(HostJudgement, CoverageCountsImageBlocksThePartitionsLeaveOut) {
    // One QMP partition of blocks 0..9 with 3 image blocks, a 6-block image.
    json s = {{"Bad block handling type", 26}};
    for (int j = 1; j <= 16; ++j) {
        s["QMP Partition " + std::to_string(j) + " Start"] = j == 1 ? 0u : 0xFFFFFFFFu;
        // Blocks 0 to 9 make room for ten, but Length lets only the first 3 carry image data. Of
        // the 6 image blocks, 0 to 2 are programmed and 3 to 5 are left out.
        s["QMP Partition " + std::to_string(j) + " End"] = j == 1 ? 9u : 0xFFFFFFFFu;
        s["QMP Partition " + std::to_string(j) + " Length"] = j == 1 ? 3u : 0u;
    }
    const std::string dir = Dir("d");
    Write(dir + "/job.json", json({{"image", {{"generate", {{"blocks", 6}}}}}, {"settings", s}}).dump());
    Captured out, err;
    // Blocks left out are reported, not counted as a failure, hence status 0.
    EXPECT_EQ(nandjob::RunJobFile(dir + "/job.json", dir + "/out", false, out.f, err.f, nullptr), 0);
    EXPECT_NE(out.Text().find("image: 3 of 6 blocks left unprogrammed"), std::string::npos) << out.Text();
    const json r = json::parse(Read(dir + "/out/result.json"));
    EXPECT_EQ(r["coverage"]["image_blocks"], 6);
    EXPECT_EQ(r["coverage"]["programmed"], 3);
    EXPECT_EQ(r["coverage"]["left_out"], 3);
    const json s1 = json::parse(Read(dir + "/out/socket1.json"));
    EXPECT_EQ(s1["image_blocks_programmed"], 3);
    // The list must be written even when empty: a missing key would read as null, which does not
    // equal [].
    EXPECT_EQ(s1["scan_bad"], json::array());
}

TEST(HostJudgement, ScanBadListsWhatTheScanTreatedAsBad) {
    // A bit flip on block 9's mark byte: no mark on the chip, bad to the scan.
    const std::string dir = Dir("d");
    // Byte 2048 is the first spare byte, where the mark is read. Flipping bit 0 turns an erased
    // 0xFF into 0xFE. Blocks 4 and 9 both lie above the two image blocks.
    Write(dir + "/job.json",
          json({{"image", {{"generate", {{"blocks", 2}}}}},
                {"settings", {{"Bad block handling type", 1}}},
                {"sockets", {{"1", {{"bad_blocks", {4}},
                                    {"faults", {{{"kind", "bitflip"}, {"block", 9}, {"page", 0}, {"byte", 2048}, {"bit", 0}}}}}}}}})
              .dump());
    Captured out, err;
    // The status is not looked at; only the lists in socket1.json matter here.
    nandjob::RunJobFile(dir + "/job.json", dir + "/out", true, out.f, err.f, nullptr);
    const json s1 = json::parse(Read(dir + "/out/socket1.json"));
    EXPECT_EQ(s1["factory_bad"], json({4}));
    // Block 4 is in both lists, block 9 only in this one, so the scan's view is kept apart from
    // the chip's real marks.
    EXPECT_EQ(s1["scan_bad"], json({4, 9}));
}

}  // namespace
