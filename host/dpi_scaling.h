#pragma once

#include <QRect>

// Logical pixels at 96 DPI; a monitor of another DPI scales them by DPI / 96, truncated toward
// zero (12.5 becomes 12).
double dpiScale(unsigned dpi);
int scaleForDpi(int logical, unsigned dpi);
QRect scaleForDpi(const QRect &logical, unsigned dpi);
