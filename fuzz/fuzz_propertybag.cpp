// The property-bag text: whatever is read prints as a text that reads back to the same print.
#include "core/VbError.h"
#include "fuzz/FuzzCheck.h"
#include "platform/PropertyBag.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    vb::PropertyBag bag;
    try {
        // Refusing the input is a valid outcome, but only with ErrInvalidProperty; another number
        // breaks the invariant.
        bag = vb::PropertyBag::fromText(text);
    } catch (const vb::VbError& e) {
        fuzzRequire(e.number() == vb::ErrInvalidProperty, "a bad line raises 380");
        return 0;
    }
    QString first;
    QString second;
    // Once the text has been accepted, no error is tolerated: a VbError from printing or rereading
    // ends the run.
    try {
        first = bag.toText();
        const vb::PropertyBag again = vb::PropertyBag::fromText(first);
        second = again.toText();
        fuzzRequire(again.keys() == bag.keys(), "the keys read back in their order");
    } catch (const vb::VbError&) {
        fuzzRequire(false, "a printed bag prints and reads back");
    }
    // Compares the two prints, not the input, which may be accepted without being in printed form.
    fuzzRequire(first == second, "read, print, read, print is stable");
    return 0;
}
