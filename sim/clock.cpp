#include "sim/clock.h"

namespace sim {

Clock& DeviceClock() {
    static Clock c;
    return c;
}

}  // namespace sim
