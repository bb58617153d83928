// nandjob: runs a production job on the simulated programmer.
#include "nandjob/cli.h"

#include <unistd.h>

#include <cstring>
#include <memory>

#include "nandjob/progress.h"
#include "nandjob/runner.h"
#include "nandjob/schemes.h"

namespace nandjob {

const char kVersion[] = "nandjob 1.0";

namespace {

const char kUsage[] =
    "usage: nandjob run JOB.json [--out DIR] [--quiet]\n"
    "       nandjob schemes\n"
    "       nandjob --help | --version\n"
    "\n"
    "  run      runs the job on the simulated programmer and writes, into DIR\n"
    "           (default ./nandjob-out), socket<N>.bin/.json per socket with a chip,\n"
    "           events.log, debug.log and result.json\n"
    "  schemes  lists the bad-block schemes: ID<TAB>display name, in registry order\n"
    "\n"
    "exit status: 0 every socket of the job passed; 1 the job ran and a socket\n"
    "failed (or an operation answered a failure); 2 the job could not run\n";

}  // namespace

int RunJobFile(const std::string& job_file, const std::string& out_dir, bool quiet, std::FILE* out, std::FILE* err,
               std::FILE* progress) {
    try {
        Job job = LoadJobFile(job_file);
        JobRunner runner(job);
        std::unique_ptr<TerminalProgress> bar;
        if (progress && !quiet) bar = std::make_unique<TerminalProgress>(progress);
        const JobResult& r = runner.Run(bar.get());
        runner.WriteOutputs(out_dir);

        if (!r.handed_over) std::fprintf(err, "nandjob: %s\n", r.stopped.c_str());
        for (const auto& o : r.ops)
            if (!o.ok()) std::fprintf(err, "nandjob: %s: %s\n", o.name.c_str(), Outcome(o).c_str());
        if (r.EngineNotReady())
            std::fprintf(err, "nandjob: the algorithm does not support PowerUp yet: the job could not run\n");
        if (r.handed_over && !r.destroyed) std::fprintf(err, "nandjob: the load module did not answer signal 4\n");
        for (const auto& m : r.memory_faults) std::fprintf(err, "nandjob: host memory: %s\n", m.c_str());
        if (r.live_buffers_after)
            std::fprintf(err, "nandjob: host memory: %zu buffers were not given back by the end of the job\n",
                         r.live_buffers_after);
        if (!quiet) {
            std::fprintf(out, "%s", SummaryTable(r).c_str());
            if (!r.stopped.empty()) std::fprintf(out, "job stopped: %s\n", r.stopped.c_str());
            const char* verdict = r.exit_status == kExitPassed        ? "PASS"
                                  : r.exit_status == kExitSocketFailed ? "FAIL"
                                                                       : "NOT RUN";
            std::fprintf(out, "%s (exit %d), device time %.3f s; outputs in %s\n", verdict, r.exit_status,
                         (double)r.device_time_us / 1e6, out_dir.c_str());
        }
        return r.exit_status;
    } catch (const JobError& e) {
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
    if (cmd == "schemes" && argc == 2) {
        std::fputs(SchemesText().c_str(), stdout);
        return 0;
    }
    if (cmd == "run") {
        std::string job, out = "nandjob-out";
        bool quiet = false;
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--quiet" || a == "-q") {
                quiet = true;
            } else if (a == "--out" && i + 1 < argc) {
                out = argv[++i];
            } else if (a.rfind("--out=", 0) == 0) {
                out = a.substr(6);
            } else if (!a.empty() && a[0] != '-' && job.empty()) {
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
        std::FILE* progress = isatty(2) ? stderr : nullptr;
        return RunJobFile(job, out, quiet, stdout, stderr, progress);
    }
    std::fputs(kUsage, stderr);
    return kExitNotRun;
}

}  // namespace nandjob
