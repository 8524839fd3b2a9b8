#pragma once

// Work left for the end of a thread: FineThreadPosix.cpp and FineThreadWindows.cpp, one per
// system.
namespace vb {

// Runs `libera(dato)` when the calling thread ends, after all of its own code, the latest
// first. For memory a thread keeps for itself: a thread_local object with a destructor will not
// do, since MinGW's emulated thread storage is freed before such destructors run, which then
// work on freed memory (and free it again).
void allaFineDelThread(void (*libera)(void*), void* dato);

} // namespace vb
