/*
 * Runs GetImgBase64 on pictures painted into a temporary folder, decodes the returned text as JPEG
 * and samples pixels to see how the picture was scaled. Success leaves erro empty; failure gives
 * an empty result and puts the reason in erro.
 */
#include "foundation/ui/KvLibImageUtil.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace vantora;
using testsupport::TempProgramDir;

namespace {

// A picture whose left half is red and right half blue, so a stretch can be told from a crop.
QString TwoColourPicture(const TempProgramDir &aDir, const QString &aName, int aWidth, int aHeight)
{
    QImage img(aWidth, aHeight, QImage::Format_ARGB32);
    img.fill(Qt::red);
    // The unnamed painter ends with this statement, so the image is free to be saved. The second
    // width is a remainder, which fills odd sizes too: 5 splits into 2 and 3.
    QPainter(&img).fillRect(aWidth / 2, 0, aWidth - aWidth / 2, aHeight, Qt::blue);
    const QString file = aDir.File(aName);
    EXPECT_TRUE(img.save(file, "PNG"));
    return file;
}

QImage Decoded(const QString &aBase64)
{
    return QImage::fromData(QByteArray::fromBase64(aBase64.toLatin1()), "JPEG");
}

// JPEG shifts colours a little, so each channel may be off by up to 39; pure red and pure blue
// differ by 255 and cannot be confused.
bool Near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

} // namespace

TEST(GetImgBase64, StretchesIntoASquareOfTheSmallerSideButAtLeastTheMinimum)
{
    TempProgramDir dir;
    const struct
    {
        // Side is the larger of MinSize and the shorter side: 50x80 with 100 gives 100, 200x400
        // with 0 gives 200.
        int Width, Height, MinSize, Side;
    } cases[] = {{400, 200, 100, 200}, {200, 400, 0, 200}, {50, 80, 100, 100}, {64, 64, 64, 64}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " min " << c.MinSize);
        const QString file = TwoColourPicture(dir, QStringLiteral("p.png"), c.Width, c.Height);
        // Filled beforehand to prove that a successful call clears it.
        QString erro = QStringLiteral("left over");
        const QString b64 = TkvLibImage::GetImgBase64(file, c.MinSize, 1, erro);
        EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
        EXPECT_FALSE(b64.contains(QLatin1Char('\n')) || b64.contains(QLatin1Char('\r')));
        const QImage out = Decoded(b64);
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out.size(), QSize(c.Side, c.Side));
        // Stretched, not cut: both halves are still there, side by side.
        EXPECT_TRUE(Near(out.pixelColor(c.Side / 4, c.Side / 2), Qt::red));
        EXPECT_TRUE(Near(out.pixelColor(c.Side * 3 / 4, c.Side / 2), Qt::blue));
    }
}

TEST(GetImgBase64, TransparencyTurnsWhite)
{
    TempProgramDir dir;
    QImage clear(20, 30, QImage::Format_ARGB32);
    // Qt::transparent has black colour parts and JPEG stores no alpha, so just dropping the alpha
    // would give black.
    clear.fill(Qt::transparent);
    ASSERT_TRUE(clear.save(dir.File(QStringLiteral("c.png")), "PNG"));
    QString erro;
    const QImage out = Decoded(TkvLibImage::GetImgBase64(dir.File(QStringLiteral("c.png")), 0, 0, erro));
    ASSERT_FALSE(out.isNull());
    EXPECT_TRUE(Near(out.pixelColor(10, 10), Qt::white));
}

TEST(GetImgBase64, WhatIsNoPictureIsACompressionError)
{
    TempProgramDir dir;
    dir.WriteFile(QStringLiteral("not.jpg"), "plain text, no picture");
    for (const QString &name : {QStringLiteral("not.jpg"), QStringLiteral("missing.png")}) {
        QString erro;
        EXPECT_TRUE(TkvLibImage::GetImgBase64(dir.File(name), 100, 0, erro).isEmpty());
        // The prefix is five characters long, so a size above five means a reason follows it.
        EXPECT_TRUE(erro.startsWith(QStringLiteral("压缩出错，")) && erro.size() > 5) << erro.toStdString();
    }
}
