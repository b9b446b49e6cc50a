/*
 * Builds two dialogs that end the same way: pick one image, close, then call the function the
 * caller gave. The select button starts pickAndUse(), which awaits pickOneImage() through
 * awaitForScreen(), so an image that arrives after the dialog has gone is dropped. The splash
 * dialog also binds a colour into that function.
 */
#include "screens/workspace/branding_dialogs.h"

#include "core/errors.h"
#include "core/platform.h"
#include "screens/widgets/mounted.h"
#include "screens/widgets/screen_style.h"
#include "screens/workspace/colour_picker.h"
#include "shell/notice.h"
#include "tools/asset_kind.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace BrandingDialogs {

namespace {

const QColor defaultBlue{0x21, 0x96, 0xF3};

// Called with the picked image after the dialog has closed.
using ImageUse = std::function<void(const QString &imagePath)>;

// A coroutine, so that a picker failing at once fails the task and not the one who asked.
QCoro::Task<std::optional<QString>> pickOneImage()
{
    ImagePicker *picker = Platform::imagePicker();
    if (!picker)
        throw Failure(QStringLiteral("No image picker available"));
    // The single-image filter is the Images asset kind's.
    const AssetKind images = assetKinds().first();
    std::optional<QString> image =
        co_await picker->pickImage(images.filterDescription, images.extensions);
    co_return image;
}

// Both parameters are taken by value and live in the coroutine, so `use` can still be called after
// the dialog and the click handler that held it are gone.
QCoro::Task<> pickAndUse(QPointer<ScreenDialog> dialog, ImageUse use)
{
    // Two optionals are nested here: pickOneImage() returns the inner one and awaitForScreen()
    // adds the outer, hence the double test and `**picked`.
    const ForScreen<std::optional<QString>> picked = co_await awaitForScreen(
        dialog, pickOneImage(), QStringLiteral("Error selecting file: "), NoticeKind::Plain);
    // Nothing when the dialog went, the picking failed or the user picked nothing.
    if (!picked || !*picked)
        co_return;
    dialog->accept();
    use(**picked);
}

ScreenDialog *brandingDialog(const QString &title, const QString &objectName)
{
    auto *dialog = new ScreenDialog(title, ScreenDialog::Closing::ButtonsOnly);
    dialog->setObjectName(objectName);
    return dialog;
}

QPushButton *addPickButton(ScreenDialog *dialog, const QString &text)
{
    auto *button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    ScreenStyle::setRole(button, ScreenStyle::ButtonRole::Primary);
    // The alignment keeps the button at its own width; without it the column would stretch it
    // across the body.
    dialog->body()->addWidget(button, 0, Qt::AlignLeft);
    return button;
}

void addCancel(ScreenDialog *dialog)
{
    QObject::connect(dialog->addButton(QStringLiteral("Cancel"), ScreenDialog::ButtonStyle::Text),
                     &QPushButton::clicked, dialog, &QDialog::reject);
}

} // namespace

QString colourText(const QColor &colour)
{
    // rgba() is 0xAARRGGBB, so the default blue prints as "ff2196f3" and mid(2) leaves "2196f3".
    // The padding matters for a low alpha: with alpha 0 the number prints as just "2196f3", and
    // mid(2) would cut off the red without the two zeros in front.
    return u'#' + QString::number(colour.rgba(), 16).rightJustified(8, u'0').mid(2);
}

ScreenDialog *showAppIconOver(QWidget *context, std::function<void(const QString &)> use)
{
    ScreenDialog *dialog =
        brandingDialog(QStringLiteral("Change App Icon"), QStringLiteral("appIconDialog"));
    dialog->addMessage(QStringLiteral("Please select a PNG image for your app icon"));
    QPushButton *select = addPickButton(dialog, QStringLiteral("Select Image"));
    addCancel(dialog);
    // `use` is copied into each call and not moved, so the button works again after a failed or
    // cancelled pick.
    QObject::connect(select, &QPushButton::clicked, dialog,
                     [dialog, use = std::move(use)] { pickAndUse(dialog, use); });
    dialog->openOver(context);
    return dialog;
}

ScreenDialog *showSplashScreenOver(QWidget *context,
                                   std::function<void(const QString &, const QString &)> use)
{
    ScreenDialog *dialog =
        brandingDialog(QStringLiteral("Create Splash Screen"), QStringLiteral("splashDialog"));
    dialog->addMessage(QStringLiteral("Select background color"));
    auto *picker = new ColourPicker(defaultBlue);
    picker->setFixedSize(picker->sizeHint());
    dialog->body()->addWidget(picker);
    dialog->addMessage(QStringLiteral("Select splash logo"));
    QPushButton *select = addPickButton(dialog, QStringLiteral("Select Splash Logo"));
    addCancel(dialog);
    QObject::connect(select, &QPushButton::clicked, dialog, [dialog, picker, use = std::move(use)] {
        // The colour is read at the click, before the image picker opens, so the callback needs
        // nothing from the ColourPicker once the dialog has closed.
        pickAndUse(dialog, [colour = colourText(picker->colour()), use](const QString &image) {
            use(image, colour);
        });
    });
    dialog->openOver(context);
    return dialog;
}

} // namespace BrandingDialogs
