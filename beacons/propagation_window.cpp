#include "propagation_window.h"

#include "accessibility.h"
#include "beacon_table.h"
#include "hearing_text.h"
#include "wall_clock.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 DayMs = 24LL * 3600 * 1000;
constexpr qint64 CycleMs = 3LL * 60 * 1000; // every beacon once on every band
constexpr int Cycles = int(DayMs / CycleMs); // 480
constexpr int RowHeight = 12;
constexpr int NameWidth = 64;
constexpr double LowDb = -20; // the colour scale's ends
constexpr double HighDb = 30;

int beaconIndexOf(const QString &call)
{
    for (int i = 0; i < BeaconCount; ++i)
        if (beacons().at(i).callSign == call)
            return i;
    return -1;
}

// Blue for a faint 100 W dash through green and yellow to red for a loud one.
QColor snrColour(double db)
{
    const double at = std::clamp((db - LowDb) / (HighDb - LowDb), 0.0, 1.0);
    return QColor::fromHsvF(float((1 - at) * 240.0 / 360.0), 1.0f, 1.0f);
}

QString utcTime(qint64 ms, const QString &format)
{
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(format);
}

} // namespace

// One band over 24 hours: a row per beacon, a column per three-minute cycle, the oldest at the left.
// A slot heard is coloured by its 100 W dash's SNR (grey when only weaker dashes were heard), with a
// white tick under it for each weaker dash heard; a slot listened to and not heard is dark.
class DayPicture : public QWidget
{
public:
    explicit DayPicture(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("dayPicture"));
        setFixedSize(NameWidth + Cycles + 2, BeaconCount * RowHeight + 18);
        setFocusPolicy(Qt::StrongFocus);
    }
    void show(const std::vector<HeardSlot> &rows, int band, qint64 nowMs)
    {
        band_ = band;
        endMs_ = nowMs;
        cells_.clear();
        int listened = 0;
        int heard = 0;
        QStringList heardCalls;
        for (const HeardSlot &slot : rows) {
            if (slot.band != band || slot.slotStartMs < nowMs - DayMs || slot.slotStartMs > nowMs)
                continue;
            const int beacon = beaconIndexOf(slot.call);
            if (beacon < 0)
                continue;
            ++listened;
            if (slot.heard) {
                ++heard;
                if (!heardCalls.contains(slot.call))
                    heardCalls << slot.call;
            }
            cells_.push_back({beacon, int((slot.slotStartMs - (nowMs - DayMs)) / CycleMs), slot});
        }
        const QString summary = heard == 0
            ? QStringLiteral("%1 MHz, last 24 hours: %2 slots listened to, none heard").arg(bands().at(band).frequency).arg(listened)
            : QStringLiteral("%1 MHz, last 24 hours: %2 of %3 slots heard, from %4")
                  .arg(bands().at(band).frequency)
                  .arg(heard)
                  .arg(listened)
                  .arg(heardCalls.join(QStringLiteral(", ")));
        setAccessibleName(QStringLiteral("24-hour picture"));
        setAccessibleDescription(summary);
        setToolTip(summary);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x20, 0x20, 0x20));
        painter.setPen(Qt::white);
        QFont small = font();
        small.setPointSizeF(7);
        painter.setFont(small);
        for (int beacon = 0; beacon < BeaconCount; ++beacon)
            painter.drawText(QRect(2, beacon * RowHeight, NameWidth - 4, RowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                beacons().at(beacon).callSign);
        for (const Cell &cell : cells_) {
            const int x = NameWidth + cell.cycle;
            const int y = cell.beacon * RowHeight;
            if (!cell.slot.heard) {
                painter.fillRect(x, y + 1, 1, 8, QColor(0x50, 0x50, 0x50));
                continue;
            }
            const std::optional<double> &strong = cell.slot.snrDb[0];
            painter.fillRect(x, y + 1, 1, 8, strong ? snrColour(*strong) : QColor(0xA0, 0xA0, 0xA0));
            for (int dash = 1; dash < 4; ++dash)
                if (cell.slot.snrDb[static_cast<std::size_t>(dash)])
                    painter.fillRect(x, y + 8 + dash, 1, 1, Qt::white);
        }
        // Hours along the bottom, UTC.
        const int axis = BeaconCount * RowHeight + 2;
        for (int hour = 0; hour <= 24; hour += 3) {
            const int x = NameWidth + hour * Cycles / 24;
            painter.drawLine(x, axis, x, axis + 3);
            const QString label = utcTime(endMs_ - DayMs + hour * 3600'000LL, QStringLiteral("HH:mm"));
            painter.drawText(QRect(x - 20, axis + 3, 40, 12), Qt::AlignCenter, label);
        }
        if (hasFocus()) {
            painter.setPen(QPen(Qt::yellow, 1, Qt::DotLine));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

private:
    struct Cell
    {
        int beacon;
        int cycle;
        HeardSlot slot;
    };
    std::vector<Cell> cells_;
    int band_ = 0;
    qint64 endMs_ = 0;
};

PropagationWindow::PropagationWindow(const QString &historyPath, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , historyPath_(historyPath)
{
    setObjectName(QStringLiteral("propagationWindow"));
    setWindowTitle(QStringLiteral("Beacon Propagation"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *tableHeading = new QLabel(QStringLiteral("&Last heard (UTC) and weakest dash heard, last 30 days:"), this);
    lastHeardTable = new QTableWidget(BeaconCount, BandCount, this);
    lastHeardTable->setObjectName(QStringLiteral("lastHeardTable"));
    lastHeardTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lastHeardTable->setTabKeyNavigation(false);
    accessibility::describe(lastHeardTable, QStringLiteral("Last heard"),
        QStringLiteral("For each beacon and band: when it was last heard, and its weakest dash heard"));
    tableHeading->setBuddy(lastHeardTable);
    QStringList callSigns;
    for (const Beacon &beacon : beacons())
        callSigns << beacon.callSign;
    lastHeardTable->setVerticalHeaderLabels(callSigns);
    QStringList frequencies;
    for (const Band &band : bands())
        frequencies << band.frequency;
    lastHeardTable->setHorizontalHeaderLabels(frequencies);
    lastHeardTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    lastHeardTable->verticalHeader()->setDefaultSectionSize(18);
    lastHeardTable->setMinimumHeight(18 * BeaconCount + 30);

    auto *bandLabel = new QLabel(QStringLiteral("24-hour picture of &band:"), this);
    pictureBandBox = new QComboBox(this);
    pictureBandBox->setObjectName(QStringLiteral("pictureBandBox"));
    for (const Band &band : bands())
        pictureBandBox->addItem(QStringLiteral("%1 MHz (%2)").arg(band.frequency, band.caption));
    bandLabel->setBuddy(pictureBandBox);
    accessibility::exposeValue(pictureBandBox);
    dayPicture = new DayPicture(this);

    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setWordWrap(true);
    exportButton = new QPushButton(QStringLiteral("&Export CSV..."), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setToolTip(QStringLiteral("Save the whole history kept as a CSV file"));
    closeButton = new QPushButton(QStringLiteral("&Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));

    auto *pictureRow = new QHBoxLayout;
    pictureRow->addWidget(bandLabel);
    pictureRow->addWidget(pictureBandBox);
    pictureRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(statusLabel, 1);
    buttons->addWidget(exportButton);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tableHeading);
    layout->addWidget(lastHeardTable);
    layout->addLayout(pictureRow);
    layout->addWidget(dayPicture);
    layout->addLayout(buttons);

    connect(pictureBandBox, &QComboBox::currentIndexChanged, this, &PropagationWindow::showPicture);
    connect(exportButton, &QPushButton::clicked, this, &PropagationWindow::chooseExport);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    setTabOrder(lastHeardTable, pictureBandBox);
    setTabOrder(pictureBandBox, dayPicture);
    setTabOrder(dayPicture, exportButton);
    setTabOrder(exportButton, closeButton);
    refresh();
}

void PropagationWindow::refresh()
{
    nowMs_ = wallClock().now().toMSecsSinceEpoch();
    QString error;
    if (!readHearingHistory(historyPath_, nowMs_ - qint64 {HistoryDays} * DayMs, slots_, &error)) {
        slots_.clear();
        statusLabel->setText(QStringLiteral("Cannot read the history in %1: %2").arg(historyPath_, error));
    } else {
        statusLabel->setText(QStringLiteral("%1 slots kept in %2").arg(slots_.size()).arg(historyPath_));
    }
    lastHeard_.fill({});
    for (const HeardSlot &slot : slots_)
        note(slot);
    showLastHeard();
    showPicture();
}

void PropagationWindow::add(const HeardSlot &slot)
{
    nowMs_ = wallClock().now().toMSecsSinceEpoch();
    const qint64 oldestMs = nowMs_ - qint64 {HistoryDays} * DayMs;
    slots_.erase(slots_.begin(), std::find_if(slots_.begin(), slots_.end(), [oldestMs](const HeardSlot &kept) {
        return kept.slotStartMs >= oldestMs;
    }));
    slots_.push_back(slot);
    statusLabel->setText(QStringLiteral("%1 slots kept in %2").arg(slots_.size()).arg(historyPath_));
    note(slot);
    showLastHeard();
    showPicture();
}

void PropagationWindow::note(const HeardSlot &slot)
{
    const int beacon = beaconIndexOf(slot.call);
    const int weakest = slot.weakestHeard();
    if (beacon >= 0 && weakest >= 0 && slot.band >= 0 && slot.band < BandCount)
        lastHeard_[static_cast<std::size_t>(beacon * BandCount + slot.band)] = {slot.slotStartMs, weakest};
}

void PropagationWindow::showLastHeard()
{
    for (int beacon = 0; beacon < BeaconCount; ++beacon) {
        for (int band = 0; band < BandCount; ++band) {
            const LastHeard &last = lastHeard_[static_cast<std::size_t>(beacon * BandCount + band)];
            QTableWidgetItem *item = lastHeardTable->item(beacon, band);
            if (!item) {
                item = new QTableWidgetItem;
                lastHeardTable->setItem(beacon, band, item);
            }
            if (last.weakest < 0) {
                item->setText(QString());
                item->setToolTip(QString());
                continue;
            }
            const QString when = utcTime(last.slotStartMs,
                nowMs_ - last.slotStartMs < DayMs ? QStringLiteral("HH:mm") : QStringLiteral("MM-dd HH:mm"));
            const QString watts = wattsText(last.weakest) + QStringLiteral(" W");
            item->setText(QStringLiteral("%1, %2").arg(when, watts));
            item->setToolTip(QStringLiteral("%1 on %2 MHz last heard %3 UTC, down to %4")
                                 .arg(beacons().at(beacon).callSign, bands().at(band).frequency,
                                     utcTime(last.slotStartMs, QStringLiteral("yyyy-MM-dd HH:mm:ss")), watts));
        }
    }
}

void PropagationWindow::showPicture()
{
    dayPicture->show(slots_, qMax(0, pictureBandBox->currentIndex()), nowMs_);
}

bool PropagationWindow::exportTo(const QString &file)
{
    std::vector<HeardSlot> all;
    QString error;
    if (!readHearingHistory(historyPath_, 0, all, &error)) {
        statusLabel->setText(QStringLiteral("Cannot read the history in %1: %2").arg(historyPath_, error));
        accessibility::announce(this, statusLabel->text());
        return false;
    }
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        writeHearingCsv(all, out);
        if (out.commit()) {
            statusLabel->setText(QStringLiteral("%1 slots exported to %2").arg(all.size()).arg(file));
            accessibility::announce(this, statusLabel->text());
            return true;
        }
    }
    statusLabel->setText(QStringLiteral("Cannot write %1: %2").arg(file, out.errorString()));
    accessibility::announce(this, statusLabel->text());
    return false;
}

void PropagationWindow::chooseExport()
{
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Export the hearing history"),
        QStringLiteral("hearing.csv"), QStringLiteral("CSV files (*.csv)"));
    if (!file.isEmpty())
        exportTo(file);
}

void PropagationWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
