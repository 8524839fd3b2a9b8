#pragma once

#include "core/VbError.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vb {

// Conversion to the nearest integer, halves to the even neighbour (banker's rounding), as every
// computed position and size of the programs is converted. Out of range raises overflow.
template <typename Int = std::int32_t> Int nearest(double v) {
    const double r = std::nearbyint(v); // default rounding mode: ties to even
    if (!(r >= static_cast<double>(std::numeric_limits<Int>::min()) &&
          r <= static_cast<double>(std::numeric_limits<Int>::max())))
        throw VbError(ErrOverflow);
    return static_cast<Int>(r);
}

} // namespace vb
