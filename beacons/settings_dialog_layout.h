#pragma once

class QDialog;
class QFormLayout;
class QLabel;

// What the monitor's settings dialogs share: the line that says why a value is refused (red,
// wrapped, hidden until then) under the form, and OK and Cancel below that, which accept and reject.
[[nodiscard]] QLabel *makeProblemLabel(QDialog *dialog);
void layOutSettingsDialog(QDialog *dialog, QFormLayout *form, QLabel *problemLabel);
