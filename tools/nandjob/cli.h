// The nandjob command line.
#pragma once

#include <cstdio>
#include <string>

namespace nandjob {

extern const char kVersion[];

int Main(int argc, char** argv);

// `nandjob run`: runs the job file and writes the outputs into out_dir. The
// summary goes to `out` (unless quiet), errors to `err`; with `progress` the
// progress bars are drawn there; blockMap false leaves blockmap.svg out.
// Returns the exit status.
int RunJobFile(const std::string& job_file, const std::string& out_dir, bool quiet, std::FILE* out, std::FILE* err,
               std::FILE* progress, bool blockMap = true);

}  // namespace nandjob
