#pragma once

class QApplication;
class MainWindow;

// How the program talks to the display, set before the QApplication connects to it: first thing
// in main(), before the QApplication is made.
void prepareDisplayConnection();
// Once the QApplication is made: takes back what prepareDisplayConnection() set, so that the
// programs this one starts choose for themselves. startProgram() calls it.
void displayConnectionMade();

// Everything the program does as it starts, before its event loop runs: its name, the bundled
// fonts, every window it can open, quitting once the last window has gone, and the main window on
// screen.
MainWindow *startProgram(QApplication &app);
