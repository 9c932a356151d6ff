// The Log Book's questions before the operator's edits would be lost.
#include "log_book.h"

#include "host_services.h"

#include <QComboBox>
#include <QStringListModel>

bool LogBookWindow::holdsUnsavedEdits() const
{
    return shown_ && rows_.contains(shown_->row) && typedDetails() != shown_->details;
}

void LogBookWindow::askToSaveThen(std::function<void()> proceed)
{
    if (asking_ || !shown_)
        return;
    asking_ = true;
    // The question and a Save act on the station whose edits the boxes hold.
    const qint64 row = shown_->row;
    cboName->setCurrentIndex(int(rows_.indexOf(row)));
    host().askToSave(QStringLiteral("Save the changes to %1?").arg(labelOf(row)), this,
        [this, row, proceed = std::move(proceed)](HostServices::SaveAnswer answer) {
            asking_ = false;
            if (answer == HostServices::SaveAnswer::Cancel || !rows_.contains(row))
                return;
            if (answer == HostServices::SaveAnswer::Save) {
                cboName->setCurrentIndex(int(rows_.indexOf(row)));
                if (!saveChosen())
                    return;
            }
            proceed();
        });
}

void LogBookWindow::stationChosen(int index)
{
    if (!holdsUnsavedEdits()) {
        cboName_Click();
        return;
    }
    // The list shows the edited station until the operator has decided.
    const qint64 chosen = rows_.value(index, -1);
    askToSaveThen([this, chosen] {
        const qsizetype position = rows_.indexOf(chosen);
        if (position < 0)
            return;
        cboName->setCurrentIndex(int(position));
        cboName_Click();
    });
}

bool LogBookWindow::readyToClose()
{
    if (!holdsUnsavedEdits())
        return true;
    askToSaveThen([this] { Unload(); });
    return false;
}

QString LogBookWindow::labelOf(qint64 row) const
{
    const qsizetype index = rows_.indexOf(row);
    return index < 0 ? QString() : callSigns_->index(int(index)).data().toString();
}
