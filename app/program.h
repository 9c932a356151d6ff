#pragma once

class QApplication;
class MainWindow;

// Everything the program does as it starts, before its event loop runs: its name, the bundled
// fonts, every window it can open, quitting once the last window has gone, and the main window on
// screen.
MainWindow *startProgram(QApplication &app);
