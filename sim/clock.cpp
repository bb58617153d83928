/*
 * Holds the one device clock that the simulated hardware shares and turns each kind of booked time
 * into report text.
 */
#include "sim/clock.h"

namespace sim {

// Built on the first call, so static initialisation order does not matter.
Clock& DeviceClock() {
    static Clock c;
    return c;
}

const char* TimeUseName(TimeUse u) {
    switch (u) {
    case TimeUse::Access: return "processor accesses to FPGA registers and page RAM";
    case TimeUse::Port: return "processor cycles on the gang and single ports";
    case TimeUse::SeqPoll: return "processor polls of a busy sequencer or stream loader";
    case TimeUse::ChipWait: return "port polls waiting for a busy chip";
    case TimeUse::Timer: return "controller timer reads";
    case TimeUse::Delay: return "operating-system delays";
    // Count is only the array size, so it reads as "other".
    case TimeUse::Other:
    case TimeUse::Count: break;
    }
    return "other";
}

}  // namespace sim
