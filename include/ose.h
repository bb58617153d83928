// The real-time OS calls the load module uses: signal buffers, the module's
// static process, process control, delays, the tick clock and the debug
// channel. The signal union itself is defined by the unit that uses it.
#pragma once

#include "types.h"

typedef u32 SIGSELECT;
typedef u32 OSBUFSIZE;
typedef u32 PROCESS;
typedef u32 OSTIME;
typedef u64 OSTICK;

union SIGNAL;

union SIGNAL* alloc(OSBUFSIZE size, SIGSELECT signo);
void send(union SIGNAL** sig, PROCESS to);
// sigsel[0] is the count of signal numbers that follow; 0 accepts any signal.
// Signals that do not match stay queued in arrival order.
union SIGNAL* receive(const SIGSELECT* sigsel);
PROCESS sender(union SIGNAL** sig);
OSBUFSIZE sigsize(union SIGNAL** sig);
void free_buf(union SIGNAL** sig);

PROCESS current_process(void);
void stop(PROCESS pid);

// Waits the given number of milliseconds.
void delay(OSTIME ms);
// Microsecond ticks since the module was loaded.
OSTICK get_ticks(void);

int dbgprintf(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The module's static process as the loader starts it after the static
// initialisers have run.
struct OsStaticProcess {
    const char* name;
    void (*entry)(void);
    u32 priority;
    u32 stack_size;
};
extern const OsStaticProcess lm_static_process;

// Module-load hook: the loader calls it once per load, before the static
// process starts, to bring the module's own globals to their load state.
void lm_module_load(void);
// The module's process ended without signal 4: gives back the algorithm it
// still holds.
void lm_module_unload(void);
