/* A pause of the test program's thread; one file per system: posix_pause.c,
 * win32_pause.c. */
#ifndef QV_TEST_PAUSE_H
#define QV_TEST_PAUSE_H

void PauseMs(long ms);

#endif
