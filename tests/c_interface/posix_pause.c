/* Sleeps through nanosleep, going on with the time left after a signal. */
#define _POSIX_C_SOURCE 200809L
#include <time.h>

#include "pause.h"

void PauseMs(long ms) {
    struct timespec span;
    span.tv_sec = ms / 1000;
    span.tv_nsec = (ms % 1000) * 1000000L;
    while (nanosleep(&span, &span) != 0) {
    }
}
