#pragma once

namespace nandjob {
int Main(int argc, char** argv);
}
