#include "app/Console.h"

namespace orvalis {

void usaConsoleDiPartenza() {
    // A program started from a terminal already writes to it.
}

} // namespace orvalis
