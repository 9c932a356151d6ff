#include "controls.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

QPixmap picture(const QString &resource)
{
    QImageReader reader(resource, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QIcon iconOf(const QString &large, const QString &small)
{
    QIcon icon;
    icon.addPixmap(picture(large));
    icon.addPixmap(picture(small));
    return icon;
}

QIcon programIcon()
{
    return iconOf(QStringLiteral(":/pictures/clock.png"), QStringLiteral(":/pictures/clock16.png"));
}

QRect twipsRect(int left, int top, int width, int height)
{
    return {twips(left), twips(top), twips(width), twips(height)};
}

QFont designFont(const QString &family, qreal pointSize, bool bold, bool underline)
{
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

void registerBundledFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Wine's bold Tahoma is left out on purpose: its hinting thins the stems back to regular at
    // 9 pt and up, while the emboldened regular face stays bold at every size.
    const QStringList folders {
        QStringLiteral("/usr/share/wine/fonts"), QStringLiteral("/usr/lib/wine/fonts")};
    QStringList families;
    for (const QString &folder : folders) {
        for (const char *file : {"tahoma.ttf", "ms_sans_serif.ttf"}) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(file));
            if (QFileInfo::exists(path)) {
                const int id = QFontDatabase::addApplicationFont(path);
                if (id >= 0)
                    families << QFontDatabase::applicationFontFamilies(id);
            }
        }
    }
    // Stand-ins with close widths for the families that no free font ships under their own name.
    QFont::insertSubstitutions(QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed")});
    QFont::insertSubstitutions(
        QStringLiteral("MS Sans Serif"), {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")});
    QFont::insertSubstitutions(
        QStringLiteral("Small Fonts"), {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")});
}

void setColours(QWidget *widget, const QColor &text, std::optional<QColor> background)
{
    // Timers set the same colours again and again; a change of palette costs a restyle and a
    // repaint, so only a real change is made.
    const QPalette &current = widget->palette();
    const auto shows = [&current](QPalette::ColorRole role, const QColor &colour) {
        return current.isBrushSet(QPalette::Active, role) && current.color(role) == colour;
    };
    if (shows(QPalette::WindowText, text) && shows(QPalette::Text, text) && shows(QPalette::ButtonText, text)
        && (!background
            || (widget->autoFillBackground() && shows(QPalette::Window, *background)
                && shows(QPalette::Base, *background) && shows(QPalette::Button, *background))))
        return;
    QPalette palette = current;
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    if (background) {
        palette.setColor(QPalette::Window, *background);
        palette.setColor(QPalette::Base, *background);
        palette.setColor(QPalette::Button, *background);
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QRect geometryInTwips,
    const QColor &textColour, const QFont &font, std::optional<QColor> background)
{
    auto *label = placeChild<QLabel>(parent, name, geometryInTwips);
    label->setText(text);
    label->setFont(font);
    setColours(label, textColour, background);
    if (!background)
        label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

Shape::Shape(QWidget *parent, const char *name, QRect geometryInTwips, std::optional<QColor> border,
    std::optional<QColor> fill)
    : QWidget(parent)
    , border_(border)
    , fill_(fill)
{
    setObjectName(QString::fromLatin1(name));
    setGeometry(geometryInTwips);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (fill_)
        painter.fillRect(rect(), *fill_);
    if (border_) {
        painter.setPen(*border_);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

QLabel *makePicture(
    QWidget *parent, const char *name, QRect geometryInTwips, const QString &resource, bool stretched)
{
    auto *label = placeChild<QLabel>(parent, name, geometryInTwips);
    label->setPixmap(picture(resource));
    label->setScaledContents(stretched);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}
