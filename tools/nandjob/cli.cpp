// nandjob: runs a production job on the simulated programmer.
#include "nandjob/cli.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>
#include <memory>

#include "nandjob/progress.h"
#include "nandjob/runner.h"
#include "nandjob/schemes.h"

namespace nandjob {

// A const at namespace scope has internal linkage by default; the extern declaration in cli.h is
// what makes this one visible to other sources, so that include must stay above it.
const char kVersion[] = "nandjob 1.0";

namespace {

// Main prints this to stdout when help is asked for and to stderr when it refuses the command
// line.
const char kUsage[] =
    "usage: nandjob run JOB.json [--out DIR] [--quiet] [--no-map]\n"
    "       nandjob schemes\n"
    "       nandjob --help | --version\n"
    "\n"
    "  run      runs the job on the simulated programmer and writes, into DIR\n"
    "           (default ./nandjob-out), socket<N>.bin/.json per socket with a chip,\n"
    "           events.log, debug.log, result.json and blockmap.svg (each socket's\n"
    "           chip as a map of its blocks; --no-map leaves it out)\n"
    "  schemes  lists the bad-block schemes: ID<TAB>display name, in registry order\n"
    "\n"
    "exit status: 0 every socket of the job passed; 1 the job ran and a socket\n"
    "failed (or an operation answered a failure); 2 the job could not run\n";

// The output directory, created when missing, must take files: checked
// before the job runs, so that a job never runs for nothing.
void OutputDirCheck(const std::string& dir) {
    namespace fs = std::filesystem;
    // The error_code overloads report through ec instead of throwing, so the user sees the
    // messages below and not a filesystem exception.
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec))
        throw std::runtime_error("--out " + dir + " is not a directory");
    // ec is not looked at here: the is_directory test that follows decides, whether the directory
    // was just made or stood there already.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) throw std::runtime_error("cannot create the output directory " + dir);
    // A directory can exist and still refuse new files, so a small file is really created in it.
    // The inner scope closes the stream before the file is removed.
    const fs::path probe = fs::path(dir) / ".nandjob-write-check";
    {
        std::ofstream f(probe.string(), std::ios::binary | std::ios::trunc);
        if (!f) throw std::runtime_error("cannot write into the output directory " + dir);
    }
    fs::remove(probe, ec);
}

// What a user needs beside the error lines: the image page whose mark the
// check refused, and settings the job gives as text that the algorithm
// reads as numbers.
std::vector<std::string> Hints(const Job& job, const JobResult& r) {
    // Two sources feed the hints: the event lines of the run, matched by their exact opening
    // words, and the names the runner collected in text_read_as_number. If the wording of the
    // event changes, the prefix here must change with it.
    std::vector<std::string> out;
    const std::string mark = "Datafile has invalid bad block mark: blk=";
    for (const auto& e : r.events) {
        if (e.compare(0, mark.size(), mark) != 0) continue;
        unsigned blk = 0, page = 0;
        // Both numbers must be read or the line is passed over. A rest of "12, page=1" gives blk
        // 12 and page 1.
        if (std::sscanf(e.c_str() + mark.size(), "%u, page=%u", &blk, &page) != 2) continue;
        out.push_back("image block " + std::to_string(blk) + " page " + std::to_string(page) +
                      " carries a bad-block mark (its spare area's mark byte is not 0xFF); the setting "
                      "\"Check BB Marker In DataFile\": 0 lets such an image through");
        // One hint is enough: the first matching event is explained and later ones are not.
        break;
    }
    for (const auto& name : r.text_read_as_number) {
        auto it = job.settings.find(name);
        const std::string text = it != job.settings.end() ? it->second.text : "";
        out.push_back("settings." + name + ": the algorithm reads this setting as a number, but the job gives text (\"" +
                      text + "\"); write it as a number");
    }
    return out;
}

}  // namespace

// Errors go to err even when quiet is set; quiet silences the summary and the progress bars.
// Exceptions end here as a message and kExitNotRun, so the caller deals with a status alone.
int RunJobFile(const std::string& job_file, const std::string& out_dir, bool quiet, std::FILE* out, std::FILE* err,
               std::FILE* progress, bool blockMap) {
    try {
        Job job = LoadJobFile(job_file);
        JobRunner runner(job);
        // This comes after the job file is loaded, so a job file that cannot be read or parsed
        // leaves no new directory behind.
        OutputDirCheck(out_dir);
        std::unique_ptr<TerminalProgress> bar;
        // Without a progress stream, or when quiet, bar stays empty and Run gets a null pointer.
        if (progress && !quiet) bar = std::make_unique<TerminalProgress>(progress);
        const JobResult& r = runner.Run(bar.get());
        // The outputs are written before anything is reported and whatever the operations
        // answered, so a failed job leaves its logs too.
        runner.WriteOutputs(out_dir, blockMap);

        // The stop reason stands alone here only when no operation ran; otherwise the loop below
        // names each operation that did not succeed.
        if (!r.handed_over && r.ops.empty()) std::fprintf(err, "nandjob: %s\n", r.stopped.c_str());
        for (const auto& o : r.ops)
            if (!o.ok()) std::fprintf(err, "nandjob: %s: %s\n", o.name.c_str(), Outcome(o).c_str());
        for (const auto& hint : Hints(job, r)) std::fprintf(err, "nandjob: %s\n", hint.c_str());
        if (r.no_sockets) std::fprintf(err, "nandjob: %s\n", kNoSocketsText);
        if (r.EngineNotReady())
            std::fprintf(err, "nandjob: the algorithm does not support PowerUp yet: the job could not run\n");
        // A missing answer is reported only after a handover, since before it there was no module
        // to answer.
        if (r.handed_over && !r.destroyed) std::fprintf(err, "nandjob: the load module did not answer signal 4\n");
        for (const auto& m : r.memory_faults) std::fprintf(err, "nandjob: host memory: %s\n", m.c_str());
        if (r.live_buffers_after)
            std::fprintf(err, "nandjob: host memory: %zu buffers were not given back by the end of the job\n",
                         r.live_buffers_after);
        if (!quiet) {
            std::fprintf(out, "%s", SummaryTable(r).c_str());
            if (!r.stopped.empty()) std::fprintf(out, "job stopped: %s\n", r.stopped.c_str());
            if (r.coverage.programmed && r.coverage.left_out() > 0)
                std::fprintf(out, "image: %u of %u blocks left unprogrammed by the scheme's settings\n",
                             r.coverage.left_out(), r.coverage.image_blocks);
            // Any status other than passed or socket failure is shown as "NOT RUN".
            const char* verdict = r.exit_status == kExitPassed        ? "PASS"
                                  : r.exit_status == kExitSocketFailed ? "FAIL"
                                                                       : "NOT RUN";
            std::fprintf(out, "%s (exit %d), device time %.3f s; outputs in %s\n", verdict, r.exit_status,
                         (double)r.device_time_us / 1e6, out_dir.c_str());
        }
        return r.exit_status;
    } catch (const JobError& e) {
        // A JobError is about the job, so its message also carries the job file's name; other
        // exceptions are printed without it.
        std::fprintf(err, "nandjob: %s: %s\n", job_file.c_str(), e.what());
    } catch (const std::exception& e) {
        std::fprintf(err, "nandjob: %s\n", e.what());
    }
    return kExitNotRun;
}

int Main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return kExitNotRun;
    }
    const std::string cmd = argv[1];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (cmd == "--version") {
        std::printf("%s\n", kVersion);
        return 0;
    }
    // Extra words after "schemes" make this test fail, and the command ends at the usage text with
    // kExitNotRun.
    if (cmd == "schemes" && argc == 2) {
        std::fputs(SchemesText().c_str(), stdout);
        return 0;
    }
    if (cmd == "run") {
        std::string job, out = "nandjob-out";
        bool quiet = false;
        bool blockMap = true;
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--quiet" || a == "-q") {
                quiet = true;
            } else if (a == "--no-map") {
                blockMap = false;
            } else if (a == "--out" && i + 1 < argc) {
                // The next word is taken as the directory whatever it looks like, even with a
                // leading dash. A final "--out" with nothing after it falls through to the
                // unexpected-argument message.
                out = argv[++i];
            } else if (a.rfind("--out=", 0) == 0) {
                // "--out=" is 6 characters long, so "--out=x" gives "x"; "--out=" alone leaves out
                // empty, which is refused after the loop.
                out = a.substr(6);
            } else if (!a.empty() && a[0] != '-' && job.empty()) {
                // Only the first plain word is the job file; a second one is an unexpected
                // argument.
                job = a;
            } else {
                std::fprintf(stderr, "nandjob: unexpected argument %s\n%s", a.c_str(), kUsage);
                return kExitNotRun;
            }
        }
        if (job.empty() || out.empty()) {
            std::fputs(kUsage, stderr);
            return kExitNotRun;
        }
        // Bars are drawn only when stderr is a terminal, so redirected error output holds no
        // progress drawing.
        std::FILE* progress = isatty(2) ? stderr : nullptr;
        return RunJobFile(job, out, quiet, stdout, stderr, progress, blockMap);
    }
    std::fputs(kUsage, stderr);
    return kExitNotRun;
}

}  // namespace nandjob
