#pragma once

#include "platform/Twips.h"
#include "stats/ui/Form1.h"
#include "stats/ui/PannelloArchivio.h"

// The band's design places hold where the archive corner's texts fit the design's 3200 twips,
// as they do with the faces these figures were taken with. Where the texts are wider (off
// screen on Windows there are no faces and every glyph is a wide box), the window lays the
// corner out below the band instead, and the figures do not apply.
inline bool testiNelDisegno(const vantero::Form1& form) {
    return form.PanArchivio->larghezzaImpilata() <= vb::twipsToPixelsX(3200);
}
