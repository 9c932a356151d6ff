#include "audio_settings_dialog.h"

#include "accessibility.h"
#include "settings_dialog_layout.h"
#include "pulse_capture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

const QString DefaultSource = QStringLiteral("Default input of the sound server");

int numberIn(const QLineEdit *edit)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : -1;
}

} // namespace

AudioSettingsDialog::AudioSettingsDialog(const AudioSettings &settings, QWidget *parent)
    : QDialog(parent)
    , sourceList_(new PulseSourceList(this))
{
    setObjectName(QStringLiteral("audioSettingsDialog"));
    setWindowTitle(QStringLiteral("Audio"));

    sourceBox = new QComboBox(this);
    sourceBox->setObjectName(QStringLiteral("sourceBox"));
    sourceBox->addItem(DefaultSource, QString());
    if (!settings.source.isEmpty())
        sourceBox->addItem(settings.source, settings.source);
    sourceBox->setCurrentIndex(settings.source.isEmpty() ? 0 : 1);

    serverLabel = new QLabel(QStringLiteral("Asking the sound server for its inputs..."), this);
    serverLabel->setObjectName(QStringLiteral("serverLabel"));
    serverLabel->setWordWrap(true);

    pitchEdit = new QLineEdit(QString::number(settings.pitchHz), this);
    pitchEdit->setObjectName(QStringLiteral("pitchEdit"));
    reverseCheck = new QCheckBox(QStringLiteral("CW &reverse"), this);
    reverseCheck->setObjectName(QStringLiteral("reverseCheck"));
    reverseCheck->setChecked(settings.reverse);
    passbandEdit = new QLineEdit(QString::number(settings.passbandHz), this);
    passbandEdit->setObjectName(QStringLiteral("passbandEdit"));
    passbandEdit->setToolTip(QStringLiteral("Set on the rig with CW while listening; 0 leaves the rig's own"));

    problemLabel = makeProblemLabel(this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Input:"), sourceBox);
    form->addRow(serverLabel);
    form->addRow(QStringLiteral("CW &pitch (Hz):"), pitchEdit);
    form->addRow(reverseCheck);
    form->addRow(QStringLiteral("Rig's CW pass&band (Hz):"), passbandEdit);

    layOutSettingsDialog(this, form, problemLabel);
    accessibility::exposeValue(sourceBox);
    setMinimumWidth(440);

    // The server's inputs come when it answers; the one chosen stays chosen.
    connect(sourceList_, &PulseSourceList::listed, this, [this](const QList<AudioSource> &sources) {
        const QString chosen = sourceBox->currentData().toString();
        sourceBox->clear();
        sourceBox->addItem(DefaultSource, QString());
        for (const AudioSource &source : sources)
            sourceBox->addItem(source.monitor ? QStringLiteral("%1 (what the computer plays)").arg(source.description)
                                              : source.description,
                source.name);
        int index = sourceBox->findData(chosen);
        if (index < 0) {
            // Kept though the server does not offer it now: it may come back.
            sourceBox->addItem(chosen, chosen);
            index = sourceBox->count() - 1;
        }
        sourceBox->setCurrentIndex(index);
        serverLabel->setText(QStringLiteral("%1 inputs offered by the sound server").arg(sources.size()));
    });
    connect(sourceList_, &PulseSourceList::failed, this,
        [this](const QString &why) { serverLabel->setText(QStringLiteral("Sound server: %1").arg(why)); });
    sourceList_->request();
}

AudioSettings AudioSettingsDialog::settings() const
{
    return {sourceBox->currentData().toString(), numberIn(pitchEdit), reverseCheck->isChecked(), numberIn(passbandEdit)};
}

void AudioSettingsDialog::accept()
{
    const AudioSettings chosen = settings();
    QString text;
    QWidget *field = nullptr;
    switch (checkAudioSettings(chosen)) {
    case AudioSettingsProblem::None:
        saveAudioSettings(chosen);
        QDialog::accept();
        return;
    case AudioSettingsProblem::BadPitch:
        text = QStringLiteral("Enter the CW pitch in hertz, a whole number from %1 to %2.").arg(MinPitchHz).arg(MaxPitchHz);
        field = pitchEdit;
        break;
    case AudioSettingsProblem::BadPassband:
        text = QStringLiteral("Enter the rig's CW passband in hertz, a whole number from 0 to %1 (0 leaves the "
                              "rig's own).")
                   .arg(MaxPassbandHz);
        field = passbandEdit;
        break;
    }
    accessibility::showFieldProblem(problemLabel, field, text);
}
