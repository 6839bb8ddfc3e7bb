/*
 * Redirects the logger's folder, file name part and on-off state for the life of one object, then
 * puts the old values back. Captures that overlap must end in reverse order, because each restores
 * what it found.
 */
#pragma once
#include "foundation/LoggerUtil.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

namespace testsupport {

// Points the process's day log at a temporary folder while it lives and reads back what was written.
class LogCapture
{
public:
    LogCapture()
        : FOldDir(vantora::Logger().LogFileDir())
        , FOldPer(vantora::Logger().LogFilenamePer())
        , FOldEnabled(vantora::Logger().Enabled())
    {
        vantora::Logger().SetLogFileDir(FDir.path() + QStringLiteral("/"));
        vantora::Logger().SetLogFilenamePer(QStringLiteral("Test"));
        vantora::Logger().SetEnabled(true);
    }
    ~LogCapture()
    {
        vantora::Logger().SetEnabled(FOldEnabled);
        vantora::Logger().SetLogFilenamePer(FOldPer);
        // Members are destroyed after this body, so the temporary folder goes only once the logger
        // points elsewhere.
        vantora::Logger().SetLogFileDir(FOldDir);
    }
    QString Text() const
    {
        QString all;
        // Files are joined in name order with nothing between them; one that cannot be opened is
        // left out.
        for (const QString &f : QDir(FDir.path()).entryList(QDir::Files, QDir::Name)) {
            QFile file(FDir.path() + QLatin1Char('/') + f);
            if (file.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(file.readAll());
        }
        return all;
    }

private:
    QTemporaryDir FDir;
    QString FOldDir;
    QString FOldPer;
    bool FOldEnabled;
};

} // namespace testsupport
