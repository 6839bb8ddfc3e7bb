/*
 * Reads a picture file, redraws it as a white-backed square in memory and returns that as Base64
 * JPEG; a step that fails returns an empty text with the cause in aErro.
 */
#include "foundation/ui/KvLibImageUtil.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace vantora {

QString TkvLibImage::GetImgBase64(const QString &aImgFile, int aMinSize, int, QString &aErro)
{
    aErro.clear();
    QImageReader reader(aImgFile);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        aErro = QStringLiteral("压缩出错，") + reader.errorString();
        return QString();
    }
    // With aMinSize 500, an 800 x 600 picture gives a side of 600 and a 300 x 200 one is enlarged
    // to 500.
    const int side = qMax(qMin(picture.width(), picture.height()), aMinSize);
    QImage square(side, side, QImage::Format_RGB32);
    if (square.isNull()) {
        aErro = QStringLiteral("压缩出错，") + QStringLiteral("图片过大");
        return QString();
    }
    square.fill(Qt::white); // what a transparent picture shows through
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&square);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, side, side), picture);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly) || !square.save(&buffer, "JPEG", 90)) {
        aErro = QStringLiteral("压缩出错，") + QStringLiteral("无法写成JPEG");
        return QString();
    }
    const QByteArray base64 = jpeg.toBase64();
    if (base64.isEmpty()) {
        aErro = QStringLiteral("编码出错，") + QStringLiteral("编码结果为空");
        return QString();
    }
    return QString::fromLatin1(base64);
}

} // namespace vantora
