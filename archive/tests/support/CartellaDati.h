#pragma once

#include <QByteArray>
#include <QString>

namespace orvalistest {

// The user's data folder moved to `folder` for as long as this lives: %APPDATA% on Windows,
// $XDG_DATA_HOME elsewhere, as the programs read it.
class CartellaDatiSpostata {
public:
    explicit CartellaDatiSpostata(const QString& folder) : m_prima(qgetenv(kVariabile)) {
        qputenv(kVariabile, folder.toLocal8Bit());
    }
    ~CartellaDatiSpostata() { qputenv(kVariabile, m_prima); }
    CartellaDatiSpostata(const CartellaDatiSpostata&) = delete;
    CartellaDatiSpostata& operator=(const CartellaDatiSpostata&) = delete;

private:
#ifdef _WIN32
    static constexpr const char* kVariabile = "APPDATA";
#else
    static constexpr const char* kVariabile = "XDG_DATA_HOME";
#endif
    QByteArray m_prima;
};

} // namespace orvalistest
