// The Qt side of image lists, for other platform .cpp files only (never included by app/
// or the component units).
#pragma once
#include <QImage>

#include "ImgList.hpp"

namespace vclqt {
// Picture Index of the list as a 32-bit image with alpha (a null image when out of range).
QImage ImageListPicture(const TCustomImageList* List, int Index);
}  // namespace vclqt
