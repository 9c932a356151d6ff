#include "map_window.h"

#include "controls.h"

#include <QIcon>
#include <QLabel>
#include <QPalette>

MapWindow::Design texasMapDesign()
{
    return {QStringLiteral("Form4"), QStringLiteral("Texas Map"), QSize(8475, 6900), QColor(0x40, 0x40, 0x40),
        QRect(15, 15, 8445, 6870), QStringLiteral(":/auxwin/texas_map.png")};
}

MapWindow::Design usGridMapDesign()
{
    return {QStringLiteral("Form5"), QStringLiteral("US Grid Square Map"), QSize(13815, 8910),
        QColor(0x00, 0x00, 0x00), QRect(-210, -165, 14325, 9180), QStringLiteral(":/auxwin/us_grid_map.png")};
}

MapWindow::MapWindow(const Design &design)
    : FormWindow(design.formName)
{
    setWindowTitle(design.caption);
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(twips(design.clientTwips.width()), twips(design.clientTwips.height()));
    QPalette back = palette();
    back.setColor(QPalette::Window, design.backColour);
    setPalette(back);
    setAutoFillBackground(true);

    const QRect at = design.pictureTwips;
    Image1 = makePicture(
        this, "Image1", twipsRect(at.x(), at.y(), at.width(), at.height()), design.picture, false);
}

void MapWindow::Form_Load()
{
    show();
    centreOnScreen(this);
}
