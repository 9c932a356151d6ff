#include "picture_loading.h"

#include <QImageReader>

QPixmap picture(const QString &resource)
{
    QImageReader reader(resource, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QIcon iconOf(const QString &large, const QString &small)
{
    QIcon icon;
    icon.addPixmap(picture(large));
    icon.addPixmap(picture(small));
    return icon;
}

QIcon programIcon()
{
    return iconOf(QStringLiteral(":/pictures/clock.png"), QStringLiteral(":/pictures/clock16.png"));
}
