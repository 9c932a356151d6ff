#include "grid_map_projection.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The Texas map: its stars, the Gulf and the land lie where the projection it was drawn in puts them.
class TexasMapTest : public QObject
{
    Q_OBJECT

private:
    QJsonObject json_;
    ConicEqualArea projection_;
    QImage picture_;

    [[nodiscard]] QColor colourAt(double lon, double lat) const
    {
        const QPointF p = projection_.project(lon, lat);
        return picture_.pixelColor(static_cast<int>(p.x()), static_cast<int>(p.y()));
    }

private slots:
    void initTestCase()
    {
        QFile file(QStringLiteral(SPARVANE_RESOURCES "/auxwin/texas_map.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        json_ = QJsonDocument::fromJson(bytes).object();
        const auto projection = ConicEqualArea::fromJson(bytes);
        QVERIFY(projection);
        projection_ = *projection;
        QVERIFY(picture_.load(QStringLiteral(SPARVANE_RESOURCES "/auxwin/texas_map.png")));
        QCOMPARE(picture_.size(), QSize(563, 458));
    }

    void majorCitiesCarryAStar_data()
    {
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("lat");
        QTest::newRow("Houston") << -95.37 << 29.76;
        QTest::newRow("Dallas") << -96.80 << 32.78;
        QTest::newRow("San Antonio") << -98.49 << 29.42;
        QTest::newRow("Austin") << -97.74 << 30.27;
        QTest::newRow("El Paso") << -106.44 << 31.76;
    }
    void majorCitiesCarryAStar()
    {
        QFETCH(double, lon);
        QFETCH(double, lat);
        const QColor star(json_.value(QStringLiteral("starColour")).toString());
        const QColor at = colourAt(lon, lat);
        QVERIFY2(std::abs(at.red() - star.red()) < 40 && std::abs(at.green() - star.green()) < 40
                && std::abs(at.blue() - star.blue()) < 40,
            qPrintable(at.name()));
        QVERIFY(json_.value(QStringLiteral("stars")).toArray().size() >= 4);
    }

    void gulfIsWaterAndTheStateIsLand_data()
    {
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("lat");
        QTest::addColumn<bool>("water");
        QTest::newRow("Gulf off Corpus Christi") << -96.3 << 27.3 << true;
        QTest::newRow("Gulf off Galveston") << -94.2 << 28.6 << true;
        QTest::newRow("Edwards Plateau") << -100.6 << 31.0 << false;
        QTest::newRow("Panhandle") << -101.2 << 35.6 << false;
        QTest::newRow("Piney Woods") << -94.6 << 31.8 << false;
        QTest::newRow("Chihuahua desert") << -105.0 << 29.3 << false;
    }
    void gulfIsWaterAndTheStateIsLand()
    {
        QFETCH(double, lon);
        QFETCH(double, lat);
        QFETCH(bool, water);
        const QColor at = colourAt(lon, lat);
        const bool blue = at.blue() > at.red() + 40 && at.blue() > at.green();
        QVERIFY2(blue == water, qPrintable(at.name()));
    }
};

QTEST_GUILESS_MAIN(TexasMapTest)
#include "texasmaptest.moc"
