/*
 * Builds the parts the settings dialogs share: a problem label, and a vertical layout holding the
 * form, that label and OK/Cancel buttons.
 */
#include "settings_dialog_layout.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

QLabel *makeProblemLabel(QDialog *dialog)
{
    auto *label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("problemLabel"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #C00000"));
    label->hide();
    return label;
}

void layOutSettingsDialog(QDialog *dialog, QFormLayout *form, QLabel *problemLabel)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName(QStringLiteral("buttons"));
    // QDialog::accept is virtual, so a dialog that overrides it gets its own accept when OK is
    // pressed.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addWidget(problemLabel);
    layout->addWidget(buttons);
}
