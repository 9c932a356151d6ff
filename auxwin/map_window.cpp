#include "map_window.h"

#include "controls.h"
#include "window_style.h"

#include <QIcon>
#include <QLabel>

MapWindow::Design texasMapDesign()
{
    return {MapWindow::TexasName, QStringLiteral("Texas Map"), QSize(8475, 6900), colours::DarkGrey,
        QRect(15, 15, 8445, 6870), QStringLiteral(":/auxwin/texas_map.png")};
}

MapWindow::Design usGridMapDesign()
{
    return {MapWindow::UsGridName, QStringLiteral("US Grid Square Map"), QSize(13815, 8910), colours::Black,
        QRect(-210, -165, 14325, 9180), QStringLiteral(":/auxwin/us_grid_map.png")};
}

MapWindow::MapWindow(const Design &design)
    : FormWindow(design.formName)
{
    setWindowTitle(design.caption);
    setWindowIcon(programIcon());
    setWindowFlags(FixedWindowFlags);
    setFixedSize(twips(design.clientTwips.width()), twips(design.clientTwips.height()));
    fillBackground(this, design.backColour);

    const QRect at = design.pictureTwips;
    Image1 = makePicture(
        this, "Image1", twipsRect(at.x(), at.y(), at.width(), at.height()), design.picture, false);
}

void MapWindow::Form_Load()
{
    show();
    centreOnScreen(this);
}
