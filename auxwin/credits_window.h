#pragma once

#include "forms.h"

class QLabel;
class QPushButton;

// The small borderless credits box the main window's "?" opens; "Return to program" closes it.
class CreditsWindow : public FormWindow
{
    Q_OBJECT
public:
    static inline const QString &Name = formNames::Credits;

    CreditsWindow();

    void Form_Load() override;

private:
    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;

    void Command1_Click();
};

// The credits text, three lines naming who wrote the program.
[[nodiscard]] QString creditsText();
