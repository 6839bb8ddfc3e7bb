/*
 * Paints pictures into a new pixmap of the requested size at each call and keeps nothing, so a
 * caller that changes size asks again. The banner and the two main window pictures start from a
 * diagonal gradient that covers the whole pixmap; the banner and the header then get translucent
 * circles, and the banner its two text lines on top. Only the banner takes its base colour from
 * the skin, the others use a fixed one.
 */
#include "windows/listview/KvPicturesUtil.h"

#include "foundation/ui/KvLabelUtil.h"
#include "foundation/ui/KvUiUtil.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vantora {

namespace {

// Qt's factor is a percentage: 135 divides the brightness by 1.35, and 100 would leave the colour
// as it is.
QColor Darker(TColor aColor, int aFactor)
{
    return widgets::QtColor(aColor).darker(aFactor);
}

void Gradient(QPainter &p, const QRect &r, const QColor &aFrom, const QColor &aTo)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, aFrom);
    g.setColorAt(1, aTo);
    p.fillRect(r, g);
}

// Soft circles that suggest connected shops.
void Bubbles(QPainter &p, const QSize &s, bool aKeepTopRight = false)
{
    p.setPen(Qt::NoPen);
    // Centres are fractions of the width and height, but the radius follows the height alone, so
    // the circles stay round at any proportion: 0.22 at a height of 90 gives 0.22 * 90 * 1.6,
    // about 32 pixels.
    const struct
    {
        double x, y, r;
        int alpha;
    } dots[] = {{0.85, 0.25, 0.22, 40}, {0.72, 0.8, 0.14, 30}, {0.1, 0.9, 0.18, 25}, {0.95, 0.9, 0.08, 50}};
    for (const auto &d : dots) {
        // Of the four circles only the first, at 0.85 and 0.25, meets this test; the others lie in
        // the lower half.
        if (aKeepTopRight && d.y < 0.5 && d.x > 0.5)
            continue;
        p.setBrush(QColor(255, 255, 255, d.alpha));
        const double r = d.r * s.height() * 1.6;
        p.drawEllipse(QPointF(d.x * s.width(), d.y * s.height()), r, r);
    }
}

} // namespace

QPixmap LoginBanner(const QSize &aSize)
{
    QPixmap pm(aSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const TColor base = Skin().button_defback;
    Gradient(p, pm.rect(), widgets::QtColor(base).lighter(115), Darker(base, 135));
    Bubbles(p, aSize);
    p.setPen(Qt::white);
    QFont f(HouseFontName());
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 70, aSize.width(), 50), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Kavoro网店助手"));
    f.setPixelSize(16);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 125, aSize.width(), 30), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("连通线上网店与线下收银"));
    return pm;
}

QPixmap MainHeadPicture(const QSize &aSize)
{
    QPixmap pm(aSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = widgets::QtColor(13929531);
    Gradient(p, pm.rect(), base.lighter(112), base.darker(118));
    Bubbles(p, aSize, true); // the help link and the title buttons stay on a calm ground
    return pm;
}

QPixmap MainFootPicture(const QSize &aSize)
{
    QPixmap pm(aSize);
    QPainter p(&pm);
    const QColor base = widgets::QtColor(13929531);
    Gradient(p, pm.rect(), base.darker(110), base);
    return pm;
}

QPixmap DefaultShopLogo(const QSize &aSize)
{
    QPixmap pm(aSize);
    // A new pixmap holds undefined pixels, and the rounded shape leaves the corners unpainted, so
    // they must be cleared first.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath r;
    r.addRoundedRect(QRectF(1, 1, aSize.width() - 2, aSize.height() - 2), 10, 10);
    p.fillPath(r, Qt::white);
    p.setPen(widgets::QtColor(13929531));
    QFont f(HouseFontName());
    f.setPixelSize(aSize.height() / 2);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("店"));
    return pm;
}

QPixmap TrayPicture()
{
    return DefaultShopLogo(QSize(32, 32));
}

} // namespace vantora
