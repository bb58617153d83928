// nandjob: runs a production job on the simulated programmer.
#include "nandjob/cli.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/programmer.h"

namespace nandjob {

namespace {

const char kUsage[] =
    "usage: nandjob run JOB.json [--out DIR] [--quiet]\n"
    "       nandjob schemes\n"
    "       nandjob --help | --version\n";

int Run(const std::string& path, bool quiet) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "nandjob: cannot open job file " << path << "\n";
        return 2;
    }
    nlohmann::json job;
    try {
        in >> job;
    } catch (const std::exception& e) {
        std::cerr << "nandjob: " << path << ": not valid JSON: " << e.what() << "\n";
        return 2;
    }
    sim::ProgrammerConfig cfg;
    if (job.contains("settings")) {
        for (auto& [k, v] : job["settings"].items()) {
            if (v.is_number_unsigned() || v.is_number_integer())
                cfg.host.settings[k] = sim::Setting::Num((u32)v.get<long long>());
            else if (v.is_string())
                cfg.host.settings[k] = sim::Setting::Str(v.get<std::string>());
            else {
                std::cerr << "nandjob: settings." << k << ": must be a number or a string\n";
                return 2;
            }
        }
    }
    sim::Programmer prog(cfg);
    prog.os().SetDebugEcho(!quiet);
    prog.Load();
    TWAlgorithm* alg = prog.HandOver();
    int rc = 0;
    if (!alg) {
        std::cerr << "nandjob: the load module did not answer signal 3\n";
        rc = 2;
    } else {
        auto r = prog.Call("Initialize", [&] { return alg->Initialize(); });
        if (!r.ok()) {
            std::cerr << "nandjob: Initialize: error " << r.error.code << " (" << r.error.file << "): "
                      << r.error.message << r.fault << "\n";
            rc = 2;
        }
    }
    prog.Destroy();
    if (!quiet)
        for (auto& l : prog.host().EventLog()) std::cout << l << "\n";
    return rc;
}

}  // namespace

int Main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    std::string cmd = argv[1];
    if (cmd == "--help" || cmd == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (cmd == "--version") {
        std::cout << "nandjob 0.1\n";
        return 0;
    }
    if (cmd == "run" && argc >= 3) {
        bool quiet = false;
        for (int i = 3; i < argc; ++i)
            if (std::string(argv[i]) == "--quiet") quiet = true;
        return Run(argv[2], quiet);
    }
    std::cerr << kUsage;
    return 2;
}

}  // namespace nandjob
