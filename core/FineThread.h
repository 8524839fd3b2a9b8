#pragma once

// Work left for the end of a thread: FineThreadPosix.cpp and FineThreadWindows.cpp, one per
// system.
namespace vb {

// Runs `libera(dato)` when the calling thread ends, after all of its own code, the latest
// first. For memory a thread keeps for itself: a thread_local object with a destructor will not
// do, since MinGW's emulated thread storage is freed before such destructors run, which then
// work on freed memory (and free it again).
void allaFineDelThread(void (*libera)(void*), void* dato);

// The calling thread's own T, made at its first call and freed at the thread's end.
template <class T> T& delThread() {
    thread_local T* proprio = nullptr;
    if (proprio == nullptr) {
        proprio = new T;
        allaFineDelThread([](void* p) { delete static_cast<T*>(p); }, proprio);
    }
    return *proprio;
}

} // namespace vb
