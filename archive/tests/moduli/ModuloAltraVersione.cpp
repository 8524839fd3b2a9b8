// A module of another build: the right entry point, a table of another version.
#include "archive/scambio/Scambio.h"

#include <QtGlobal>

namespace {
constexpr orvalis::scambio::Modulo kTavola{orvalis::scambio::kVersione + 1, nullptr, nullptr,
                                           nullptr};
} // namespace

extern "C" Q_DECL_EXPORT const orvalis::scambio::Modulo* orvalis_modulo_scambio() {
    return &kTavola;
}
