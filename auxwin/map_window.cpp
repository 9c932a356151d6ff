#include "map_window.h"

#include "accessibility.h"
#include "control_builders.h"
#include "picture_loading.h"
#include "screen_placement.h"
#include "twips.h"

#include <QIcon>
#include <QLabel>

MapWindow::Design texasMapDesign()
{
    return {MapWindow::TexasName, QStringLiteral("Texas Map"), QSize(8475, 6900), colours::DarkGrey,
        QRect(15, 15, 8445, 6870), QStringLiteral(":/auxwin/texas_map.png"), QStringLiteral("Map of Texas"),
        QStringLiteral("Texas with its neighbours and northern Mexico: relief, rivers, lakes, borders and "
                       "major cities")};
}

MapWindow::Design usGridMapDesign()
{
    return {MapWindow::UsGridName, QStringLiteral("US Grid Square Map"), QSize(13815, 8910), colours::Black,
        QRect(-210, -165, 14325, 9180), QStringLiteral(":/auxwin/us_grid_map.png"),
        QStringLiteral("Map of the United States"),
        QStringLiteral("The contiguous United States with the Maidenhead grid: field letters, square "
                       "numbers, lines of latitude and longitude")};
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
    accessibility::describe(Image1, design.pictureName, design.pictureDescription);
    // What the picture shows is said when the window opens, not only found by screen review.
    accessibility::describe(this, design.caption, design.pictureDescription);
    setClosesOnEscape(true);
}

void MapWindow::Form_Load()
{
    show();
    centreOnScreen(this);
}
