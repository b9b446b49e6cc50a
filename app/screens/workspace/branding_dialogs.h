#pragma once

#include "screens/widgets/screen_dialog.h"

#include <QColor>

class WorkspaceSession;

// "Change App Icon" and "Create Splash Screen": each picks one image and runs its tool through
// the session's wrapper. A failing picker leaves a notice and the dialog open.
namespace BrandingDialogs {

ScreenDialog *showAppIconOver(QWidget *context, WorkspaceSession *session);
// Its colour picker starts at the default blue on every opening.
ScreenDialog *showSplashScreenOver(QWidget *context, WorkspaceSession *session);

// "#" and six lower-case hex digits: the colour's ARGB value without the alpha.
QString colourText(const QColor &colour);

} // namespace BrandingDialogs
