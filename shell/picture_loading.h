#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// A picture from the program's resources. They are all PNG, read as such: guessing the format
// would load every image plugin first.
[[nodiscard]] QPixmap picture(const QString &resource);

// A window icon from two resource pictures, 32x32 and 16x16.
[[nodiscard]] QIcon iconOf(const QString &large, const QString &small);

// The program's clock icon, at 32x32 and 16x16.
[[nodiscard]] QIcon programIcon();
