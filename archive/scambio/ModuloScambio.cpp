// The exchange module's one exported function: its table.
#include "archive/scambio/Modulo.h"
#include "archive/scambio/ScaricamentoHttp.h"

#include <QtGlobal>

namespace {

orvalis::scambio::Scaricamento* nuovoScaricamento(orvalis::scambio::EventiScaricamento eventi) {
    return new orvalis::scambio::ScaricamentoHttp(std::move(eventi));
}

// The values follow the field order of Modulo; the table is static, so the pointer handed out
// stays valid while the module is loaded.
constexpr orvalis::scambio::Modulo kTavola{
    orvalis::scambio::kVersione,
    &orvalis::scambio::leggiZip,
    &orvalis::scambio::scriviXlsx,
    &nuovoScaricamento,
};

} // namespace

// C linkage keeps the exported name unmangled, as kPuntoDiIngresso spells it.
extern "C" Q_DECL_EXPORT const orvalis::scambio::Modulo* orvalis_modulo_scambio() {
    return &kTavola;
}
