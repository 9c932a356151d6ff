#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

// Writes the program's own settings (userSettings()) away from the UI thread. Each write of the
// settings file costs a file sync and a rename, and an exchange with a time server used to pay
// several between the click and its success line. Changes are kept in order, applied on a thread
// of the writer's own and reach the disk together, a moment after the last of a batch; value()
// reads them back at once, written or not.
namespace settingsWriter {

// A key and its new value; an invalid value removes the key.
using Change = std::pair<QString, QVariant>;

void write(const QList<Change> &changes);
// The key's value as the last write left it, whether or not it has reached the disk.
[[nodiscard]] QVariant value(const QString &key, const QVariant &fallback = {});
// Blocks until every change so far is on disk: before the program ends, and before the settings
// move elsewhere (a test's own folder).
void flush();

} // namespace settingsWriter
