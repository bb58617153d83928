// Layouts of the signals the host and the load module exchange.
#pragma once

#include "ose.h"

class ProgAPI;
class TWAlgorithm;

#define LM_SIG_PROG_API 3u
#define LM_SIG_DESTRUCT 4u

// Signal 3 from the host: the programming interface.
struct LmProgApiSignal {
    SIGSELECT sig_no;
    ProgAPI* api_p;
};

// Reply to signal 3: the algorithm's root view.
struct LmAlgorithmSignal {
    SIGSELECT sig_no;
    TWAlgorithm* alg_p;
};

// Signal 4 and its reply.
struct LmDestructSignal {
    SIGSELECT sig_no;
};
