#pragma once

class QApplication;
class QTextStream;

// `sparvane --check-data`: starts the program as usual, chooses the first beacon band and opens
// the Log Book, as an operator would, then reports where the schedule and the log book were found
// and closes every window. Anything that would have been a message box is printed instead. Gives
// the exit status: 0 when the band's schedule has its 360 lines and the log book file exists.
int checkData(QApplication &app, QTextStream &out, QTextStream &errors);
