#pragma once

namespace vb {

// The application-wide mouse pointer, as a pointer code: 0 default, 11 hourglass (busy).
class Screen {
public:
    static int mousePointer();
    static void setMousePointer(int code);
};

// Shows the busy pointer for its lifetime and puts back the default one on every exit path.
class BusyPointer {
public:
    BusyPointer() { Screen::setMousePointer(11); }
    ~BusyPointer() { Screen::setMousePointer(0); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace vb
