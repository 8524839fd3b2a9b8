// A library that is no module of the program: it has no entry point.
#include <QtGlobal>

extern "C" Q_DECL_EXPORT int orvalis_altro() {
    return 1;
}
