/*
 * Hands the whole wait to Sleep, which also counts in milliseconds.
 */
#include <windows.h>

#include "pause.h"

void PauseMs(long ms) { Sleep((DWORD)ms); }
