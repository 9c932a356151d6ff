#pragma once

#include <QDBusConnection>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

// One copy of the program at a time for each user: one clock, one daily sync. The first copy holds
// a lock file in the user's runtime folder and listens on the session bus and on a local socket
// beside the lock; a copy started after it asks it to show its window and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.sparvane.Sparvane")
public:
    // folder: the user's runtime folder; empty when there is none, and then every copy runs.
    SingleInstance(QString folder, QDBusConnection bus, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this copy is the first: it holds the lock and answers later copies from now on.
    [[nodiscard]] bool claim();
    // For a later copy: asks the first to show its window. `done` runs once, later, with whether
    // the first copy was told.
    void askFirstToShow(std::function<void(bool told)> done);

    // The name and path on the session bus.
    static inline const QString BusName = QStringLiteral("io.github.sparvane.Sparvane");
    static inline const QString ObjectPath = QStringLiteral("/io/github/sparvane/Sparvane");

public slots:
    // Called over the bus by a later copy.
    Q_SCRIPTABLE void Show();

signals:
    void showAsked();

private:
    void askOverSocket(std::function<void(bool)> done);

    QString folder_;
    QDBusConnection bus_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
    bool registered_ = false;
};
