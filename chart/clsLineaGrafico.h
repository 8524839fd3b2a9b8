#pragma once

#include "core/VbError.h"
#include "platform/Variant.h"

#include <QString>

#include <cstdint>
#include <new>

// One line of the chart: its points (its own copy), colour, label and pen widths. Passive: it
// stores what it is given and checks nothing.
class clsLineaGrafico {
public:
    void setsEtichetta(const QString& vData) { mvarsEtichetta = vData; }
    QString sEtichetta() const { return mvarsEtichetta; }
    void setDimensionePunto(std::int32_t vData) { mvarDimensionePunto = vData; }
    std::int32_t DimensionePunto() const { return mvarDimensionePunto; }
    void setDrawWidth(std::int32_t vData) { mvarDrawWidth = vData; }
    std::int32_t DrawWidth() const { return mvarDrawWidth; }
    void setColore(std::int32_t vData) { mvarColore = vData; }
    std::int32_t Colore() const { return mvarColore; }

    // Replaces the stored points by a copy of aValori.
    void Init(const vb::Variant& aValori) { mvarValori = copyOf(aValori); }
    // Overwrites aValori with a copy of the stored points; the result itself is always empty.
    vb::Variant GetValori(vb::Variant& aValori) const {
        aValori = copyOf(mvarValori);
        return vb::Variant();
    }

private:
    static vb::Variant copyOf(const vb::Variant& v) {
        try {
            return v;
        } catch (const std::bad_alloc&) {
            throw vb::VbError(vb::ErrOutOfMemory);
        }
    }

    std::int32_t mvarColore = 0;
    std::int32_t mvarDrawWidth = 0;
    std::int32_t mvarDimensionePunto = 0;
    QString mvarsEtichetta;
    vb::Variant mvarValori;
};
