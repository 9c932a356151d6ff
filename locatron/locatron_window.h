#pragma once

#include "locator.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class WorldMapView;

// Locatron's window: the operator's home and another place, typed as locators or positions, what
// each one is, the distance and bearings between them and the map. Home is remembered.
class LocatronWindow : public QWidget
{
    Q_OBJECT
public:
    explicit LocatronWindow(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;
    // Escape closes the window.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void homeChanged();
    void targetChanged();
    // Keeps home for next time, if it reads: when the operator leaves the field and when the window closes.
    void rememberHome();

    QLabel *Image2 = nullptr;
    WorldMapView *mapView = nullptr;
    QLabel *homeLabel = nullptr;
    QLineEdit *homeEdit = nullptr;
    QLabel *homeInfoLabel = nullptr;
    QLabel *targetLabel = nullptr;
    QLineEdit *targetEdit = nullptr;
    QLabel *targetInfoLabel = nullptr;
    QLabel *shortPathLabel = nullptr;
    QLabel *longPathLabel = nullptr;

    // Reads one field and describes it beside the field; the place if it reads.
    std::optional<Place> readField(QLineEdit *field, QLabel *info, const QString &prompt);
    void showPath();
    // Enter in either field: a field that does not read takes the focus and its error is told;
    // otherwise the result is told.
    void tellResult();

    std::optional<Place> home_;
    std::optional<Place> target_;
};
