#include "applicationicon.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>

QIcon applicationIcon()
{
    Q_INIT_RESOURCE(vorrisk_launcher);

    // The images are stored as plain RGBA pixels: decoding PNG would load all of the toolkit's
    // image-format plugins while the window starts up.
    QIcon icon;
    for (int size : { 16, 32, 48 }) {
        QFile pixels(QStringLiteral(":/icons/vorrisk-launcher-%1.rgba").arg(size));
        const QByteArray data = pixels.open(QIODevice::ReadOnly) ? pixels.readAll() : QByteArray();
        if (data.size() != size * size * 4)
            continue;
        const QImage image(
            reinterpret_cast<const uchar *>(data.constData()), size, size, QImage::Format_RGBA8888);
        icon.addPixmap(QPixmap::fromImage(image.copy()));
    }
    return icon;
}
