/*
 * Finds the assets folder and turns its font and icon files, with the theme's colours, into
 * palettes, fonts and icons for Qt. Fonts and icons both resolve their files through assetsFolder,
 * so an override has to be set before apply, which already asks for Poppins. Font families are
 * looked up once and remembered in static state, while each materialIcon call reads its file
 * again. Absent files lead to system fonts or empty icons, not to errors.
 */
#include "theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#ifndef QUELVO_WITHOUT_SVG
#include <QSvgRenderer>
#endif

namespace {

QString &assetsOverride()
{
    static QString path;
    return path;
}

// Font files are registered per family on first use: the mono families cost nothing until a
// screen with code asks for them.
struct FontFamily
{
    const char *filePrefix;
    const char *name;
    bool loaded = false;
    QString family; // empty when its files are absent
};

// The enum value is the index into the array, so the entries must stay in the order of ThemeFont.
FontFamily &fontFamily(ThemeFont which)
{
    static FontFamily families[] = {{"Poppins_", "Poppins", false, {}},
                                    {"SourceCodePro_", "Source Code Pro", false, {}},
                                    {"RobotoMono_", "Roboto Mono", false, {}}};
    FontFamily &f = families[int(which)];
    if (!f.loaded) {
        // Set before the search, so a family whose files are absent is not searched for on every
        // call. A later change of the assets folder has no effect on a family already tried.
        f.loaded = true;
        const QDir dir(Theme::assetsFolder() + QStringLiteral("/fonts"));
        const QStringList files = dir.entryList(
            {QString::fromLatin1(f.filePrefix) + QStringLiteral("*.ttf")}, QDir::Files);
        for (const QString &file : files) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
            // A file that fails to load has no families, and one that holds another family does
            // not match; either way the name stays empty unless another file supplies it.
            if (QFontDatabase::applicationFontFamilies(id).contains(QLatin1String(f.name)))
                f.family = QString::fromLatin1(f.name);
        }
    }
    return f;
}

QPalette palette()
{
    QPalette p;
    const QColor white = Theme::text;
    p.setColor(QPalette::Window, Theme::background);
    p.setColor(QPalette::WindowText, white);
    p.setColor(QPalette::Base, Theme::field);
    p.setColor(QPalette::AlternateBase, Theme::surface);
    p.setColor(QPalette::Text, white);
    p.setColor(QPalette::PlaceholderText, Theme::secondaryText);
    p.setColor(QPalette::Button, Theme::surface);
    p.setColor(QPalette::ButtonText, white);
    p.setColor(QPalette::BrightText, white);
    p.setColor(QPalette::Highlight, Theme::accent);
    p.setColor(QPalette::HighlightedText, Theme::darkText);
    p.setColor(QPalette::ToolTipBase, Theme::surface);
    p.setColor(QPalette::ToolTipText, white);
    p.setColor(QPalette::Link, Theme::accent);
    p.setColor(QPalette::LinkVisited, Theme::accent);
    p.setColor(QPalette::Light, Theme::field);
    p.setColor(QPalette::Midlight, Theme::field);
    p.setColor(QPalette::Mid, Theme::surface);
    p.setColor(QPalette::Dark, Theme::background);
    p.setColor(QPalette::Shadow, Qt::black);
    // The calls above set a role for all colour groups at once, so the disabled colours must come
    // after them.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, Theme::disabledText);
    return p;
}

#ifndef QUELVO_WITHOUT_SVG
// Draws one SVG in one colour at whatever size is asked; no pixmaps are kept per size.
class MaterialIconEngine : public QIconEngine
{
public:
    // The bytes are kept beside the renderer because clone needs them: a QSvgRenderer cannot be
    // copied, so a clone parses them again.
    explicit MaterialIconEngine(const QByteArray &svg) : m_svg(svg), m_renderer(svg) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        // Multiplies the opacity already set instead of replacing it: a painter at 0.5 draws a
        // disabled icon at 0.19. Other modes look the same as the normal one.
        if (mode == QIcon::Disabled)
            painter->setOpacity(painter->opacity() * 0.38);
        m_renderer.render(painter, rect);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new pixmap has undefined content, so it is cleared before the icon is drawn on it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new MaterialIconEngine(m_svg); }
    QString key() const override { return QStringLiteral("quelvo-material"); }
    // Data that the renderer could not parse makes the whole icon null, as an absent file does.
    bool isNull() override { return !m_renderer.isValid(); }

private:
    QByteArray m_svg;
    QSvgRenderer m_renderer;
};
#endif

} // namespace

namespace Theme {

QString assetsFolder()
{
    if (!assetsOverride().isEmpty())
        return assetsOverride();
    const QString beside = QCoreApplication::applicationDirPath();
    for (const QString &candidate :
         {beside + QStringLiteral("/data/assets"), beside + QStringLiteral("/../data/assets")}) {
        // The path is cleaned to drop the "..": "/opt/app/bin/../data/assets" becomes
        // "/opt/app/data/assets".
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    }
    // With neither folder present the first path is returned anyway; opening files in it then
    // fails, and the callers fall back.
    return beside + QStringLiteral("/data/assets");
}

// An empty path brings back the search beside the executable. Fonts already loaded stay as they
// are.
void setAssetsFolder(const QString &path)
{
    assetsOverride() = path;
}

void apply(QApplication &app)
{
    app.setPalette(palette());
    app.setFont(themeFont(ThemeFont::Poppins, 14));
    app.setStyleSheet(styleSheet());
}

// The alpha is written as an integer from 0 to 255, not as a fraction: white with alpha 97 gives
// "rgba(255,255,255,97)".
QString css(const QColor &color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

void restyle(QWidget *widget, const char *property, const QVariant &value)
{
    widget->setProperty(property, value);
    // The style sheet reads properties when it polishes a widget, not when they change; rules
    // for the widget's children may select on it too.
    QList<QWidget *> widgets = widget->findChildren<QWidget *>();
    widgets.prepend(widget);
    for (QWidget *each : std::as_const(widgets)) {
        // Unpolishing drops what the old property value gave the widget, polishing matches the
        // rules against the new one, and update schedules the repaint. The cost grows with the
        // number of descendants.
        each->style()->unpolish(each);
        each->style()->polish(each);
        each->update();
    }
}

} // namespace Theme

QFont themeFont(ThemeFont family, int pixelSize, QFont::Weight weight)
{
    const QString name = fontFamily(family).family;
    const bool monospace = family != ThemeFont::Poppins;
    QFont font;
    if (!name.isEmpty())
        font.setFamily(name);
    else if (monospace)
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    else
        font.setStyleHint(QFont::SansSerif);
    // Qt rejects pixel sizes of zero or less, so such a value leaves the font's default size.
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QIcon materialIcon(const QString &name, const QColor &color, const QString &style)
{
    const QString path = Theme::assetsFolder() + QStringLiteral("/icons/") + style + u'/' + name;
#ifdef QUELVO_WITHOUT_SVG
    // A build without Qt SVG ships each icon as a black mask rendered from the same file.
    QImage mask(path + QStringLiteral(".png"));
    if (mask.isNull())
        return {};
    // The fill below needs an image with an alpha channel that QPainter can draw on, whatever
    // format the PNG was stored in.
    mask = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&mask);
    // SourceIn keeps the mask's alpha and takes the colour from the fill, so the shape stays and
    // its black is replaced.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(mask.rect(), color);
    painter.end();
    return QIcon(QPixmap::fromImage(mask));
#else
    QFile file(path + QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    // The files draw in the default fill (black); a group around everything recolours it (Qt's
    // renderer takes no fill from the root element).
    const qsizetype open = svg.indexOf("<svg");
    const qsizetype openEnd = open < 0 ? -1 : svg.indexOf('>', open);
    const qsizetype close = svg.lastIndexOf("</svg>");
    // Without a complete opening tag followed by a closing one there is no place for the group,
    // and the icon stays empty.
    if (openEnd < 0 || close < openEnd)
        return {};
    QByteArray group = "<g fill=\"" + color.name(QColor::HexRgb).toLatin1() + '"';
    // The hex name leaves out the alpha, so it goes into an attribute of its own: an alpha of 179
    // is written as "0.702".
    if (color.alpha() < 255)
        group += " fill-opacity=\"" + QByteArray::number(color.alphaF(), 'f', 3) + '"';
    group += '>';
    // The later position is filled first, since inserting at the front would shift it. For white,
    // <svg><path/></svg> becomes <svg><g fill="#ffffff"><path/></g></svg>. A shape with its own
    // fill keeps it.
    svg.insert(close, "</g>");
    svg.insert(openEnd + 1, group);
    // The QIcon takes ownership of the engine.
    return QIcon(new MaterialIconEngine(svg));
#endif
}
