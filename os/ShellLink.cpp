#include "os/ShellLink.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <atomic>

namespace os {
namespace {

std::atomic<int> gNotifies{0};

QString oneLine(QString aText)
{
    aText.replace(QLatin1Char('\r'), QLatin1Char(' '));
    aText.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return aText;
}

} // namespace

bool SaveShellLink(const QString &aFile, const ShellLink &aLink, QString &aErro)
{
    QSaveFile f(aFile);
    if (!f.open(QIODevice::WriteOnly)) {
        aErro = f.errorString();
        return false;
    }
    QString text = QStringLiteral("[ShellLink]\n");
    text += QStringLiteral("Target=") + oneLine(aLink.Target) + QLatin1Char('\n');
    text += QStringLiteral("Arguments=") + oneLine(aLink.Arguments) + QLatin1Char('\n');
    text += QStringLiteral("WorkingDir=") + oneLine(aLink.WorkingDir) + QLatin1Char('\n');
    text += QStringLiteral("Description=") + oneLine(aLink.Description) + QLatin1Char('\n');
    text += QStringLiteral("IconFile=") + oneLine(aLink.IconFile) + QLatin1Char('\n');
    text += QStringLiteral("IconIndex=") + QString::number(aLink.IconIndex) + QLatin1Char('\n');
    f.write(text.toUtf8());
    if (!f.commit()) {
        aErro = f.errorString();
        return false;
    }
    return true;
}

bool LoadShellLink(const QString &aFile, ShellLink &aLink)
{
    QFile f(aFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (lines.value(0).trimmed() != QLatin1String("[ShellLink]"))
        return false;
    aLink = ShellLink();
    for (const QString &l : lines) {
        const int eq = l.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString k = l.left(eq), v = l.mid(eq + 1);
        if (k == QLatin1String("Target"))
            aLink.Target = v;
        else if (k == QLatin1String("Arguments"))
            aLink.Arguments = v;
        else if (k == QLatin1String("WorkingDir"))
            aLink.WorkingDir = v;
        else if (k == QLatin1String("Description"))
            aLink.Description = v;
        else if (k == QLatin1String("IconFile"))
            aLink.IconFile = v;
        else if (k == QLatin1String("IconIndex"))
            aLink.IconIndex = v.toInt();
    }
    return true;
}

void ShellNotifyAssocChanged()
{
    ++gNotifies;
}

int ShellNotifyCount()
{
    return gNotifies.load();
}

} // namespace os
