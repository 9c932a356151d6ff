#pragma once

#include "forms.h"

#include <QRect>

class QLabel;

// A reference map in a fixed-size window: one picture at its own size, nothing to click.
class MapWindow : public FormWindow
{
    Q_OBJECT
public:
    struct Design
    {
        QString formName;
        QString caption;
        QSize clientTwips;
        QColor backColour;
        QRect pictureTwips; // where the picture's top left lies; it may start outside the window
        QString picture;
        QString pictureName; // what a screen reader calls the map, and says of it
        QString pictureDescription;
    };

    static inline const QString &TexasName = formNames::TexasMap;
    static inline const QString &UsGridName = formNames::UsGridMap;

    explicit MapWindow(const Design &design);

    void Form_Load() override;

private:
    QLabel *Image1 = nullptr;
};

// "Texas Map": the whole picture inside a one-pixel frame.
[[nodiscard]] MapWindow::Design texasMapDesign();
// "US Grid Square Map": a cut-out that leaves the picture's outer margins outside the window.
[[nodiscard]] MapWindow::Design usGridMapDesign();
