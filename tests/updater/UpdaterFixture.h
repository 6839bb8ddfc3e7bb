/*
 * Points the updater's log folder and CA file, which outlive a single test, at temporary ones in
 * the constructor and puts them back in the destructor. The free functions read and write whole
 * files for the tests.
 */
#pragma once
#include "os/Paths.h"
#include "tests/support/TestCA.h"
#include "tests/support/TestSupport.h"
#include "updater/AcHTTPClientUtil.h"
#include "updater/LoggerUtil.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace updatertest {

// A temporary updater folder (program folder, Relupa.ini, temp/) with the updater's day log in its
// own folder, read back by LogText(). Downloads trust the test CA.
class UpdaterFixture : public ::testing::Test
{
protected:
    UpdaterFixture()
    {
        FOldLogDir = relupa::Logger().LogFileDir();
        relupa::Logger().SetLogFileDir(FLogDir.path());
        relupa::TAcHTTPClient::SetCAFile(testsupport::TestCA::Shared().CAFile());
    }
    // The body runs before the members are destroyed, so the logger has left FLogDir by the time
    // that folder is deleted. The clock is reset in case a test has set one.
    ~UpdaterFixture() override
    {
        relupa::TAcHTTPClient::SetCAFile(QString());
        relupa::Logger().SetClock(nullptr);
        relupa::Logger().SetLogFileDir(FOldLogDir);
    }
    QString Dir() const { return FDir.Path(); }
    QString LogText() const
    {
        QString all;
        for (const QString &f : QDir(FLogDir.path()).entryList(QDir::Files, QDir::Name)) {
            QFile file(FLogDir.path() + QLatin1Char('/') + f);
            if (file.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(file.readAll());
        }
        return all;
    }
    QStringList LogFiles() const { return QDir(FLogDir.path()).entryList(QDir::Files, QDir::Name); }
    void SetDebug(bool aOn)
    {
        FDir.WriteFile(QStringLiteral("Relupa.ini"), aOn ? "[Options]\nIsDebug=1\n" : "[Options]\nIsDebug=0\n");
    }

    testsupport::TempProgramDir FDir;
    QTemporaryDir FLogDir;
    QString FOldLogDir;
};

// A missing or unreadable file gives the same empty result as an empty file.
inline QByteArray ReadAll(const QString &aFile)
{
    QFile f(aFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent folders first. A failed ASSERT ends this function only, not the calling
// test.
inline void WriteAll(const QString &aFile, const QByteArray &aData)
{
    QDir().mkpath(QFileInfo(aFile).absolutePath());
    QFile f(aFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(aData);
}

} // namespace updatertest
