/*
 * Scales lengths and rectangles from 96 DPI units, each number on its own: 101 at 120 DPI gives
 * 126.
 */
#include "dpi_scaling.h"

double dpiScale(unsigned dpi)
{
    return dpi / 96.0;
}

int scaleForDpi(int logical, unsigned dpi)
{
    return static_cast<int>(logical * dpiScale(dpi));
}

QRect scaleForDpi(const QRect &logical, unsigned dpi)
{
    return QRect(scaleForDpi(logical.x(), dpi), scaleForDpi(logical.y(), dpi),
                 scaleForDpi(logical.width(), dpi), scaleForDpi(logical.height(), dpi));
}
