#pragma once

class QTextStream;

// `sparvane --check-data`: reads the first beacon band's schedule and opens the log book (creating
// an empty one where none is yet, as the Log Book window does), without any window, and reports
// where each was found. A refusal of the log book is printed in the words the window would show.
// Gives the exit status: 0 when the band's schedule has its 360 lines and the log book is usable.
int checkData(QTextStream &out, QTextStream &errors);
