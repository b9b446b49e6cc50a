#pragma once

#include "screens/widgets/screen_dialog.h"

#include <QColor>

#include <functional>

// "Change App Icon" and "Create Splash Screen": each picks one image, closes, and hands on what
// was chosen. A failing picker leaves a notice and the dialog open.
namespace BrandingDialogs {

ScreenDialog *showAppIconOver(QWidget *context, std::function<void(const QString &image)> use);
// Its colour picker starts at the default blue on every opening; `use` gets the colour as
// colourText gives it.
ScreenDialog *
showSplashScreenOver(QWidget *context,
                     std::function<void(const QString &image, const QString &colour)> use);

// "#" and six lower-case hex digits: the colour's ARGB value without the alpha.
QString colourText(const QColor &colour);

} // namespace BrandingDialogs
