#pragma once

#include "platform/ImageList.h"

namespace sortlist {

// The header arrows of the result list: image 1 up (ascending), image 2 down (descending),
// 16 x 16, grey 160,160,164 on the mask colour 12632256, which is drawn transparent.
vb::ImageList CreaImageListFrecce();

} // namespace sortlist
