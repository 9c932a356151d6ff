#pragma once

class QWidget;

// Where the windows go on the screen: centred, frame included, and kept centred across a change of
// width.

// The left edge that centres a window of the given outer width on a screen, computed in single
// precision; negative when the screen is narrower than the window.
[[nodiscard]] int centredLeft(int screenWidth, int windowWidth);
// Centres a window horizontally on its screen after a width change, keeping its top edge; on a screen
// narrower than the window the left edge is negative and is applied as it is.
void recentreHorizontally(QWidget *window);
// Centres a window on its screen, frame included: a window shown before its window manager framed it
// is centred again once the frame is there.
void centreOnScreen(QWidget *window);
