#pragma once
#include "os/Clock.h"
#include "os/Log.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <mutex>

namespace testsupport {

// A clock that stands still until the test moves it.
class FakeClock : public os::Clock
{
public:
    explicit FakeClock(QDateTime aNow = QDateTime(QDate(2024, 1, 31), QTime(12, 0)))
        : FNow(std::move(aNow))
    {}
    QDateTime Now() const override
    {
        std::lock_guard<std::mutex> g(FLock);
        return FNow;
    }
    void Set(const QDateTime &aNow)
    {
        std::lock_guard<std::mutex> g(FLock);
        FNow = aNow;
    }
    void AddMSecs(qint64 aMs)
    {
        std::lock_guard<std::mutex> g(FLock);
        FNow = FNow.addMSecs(aMs);
    }

private:
    mutable std::mutex FLock;
    QDateTime FNow;
};

// Collects the error lines of the stand-ins while it lives (the program's own sink comes back after).
class CapturedOsLog
{
public:
    CapturedOsLog()
    {
        os::SetLogSink([this](const QString &aLine) {
            std::lock_guard<std::mutex> g(FLock);
            FLines << aLine;
        });
    }
    ~CapturedOsLog() { os::SetLogSink(FPrevious); }
    QStringList Lines() const
    {
        std::lock_guard<std::mutex> g(FLock);
        return FLines;
    }

private:
    mutable std::mutex FLock;
    QStringList FLines;
    os::TLogSink FPrevious = os::CurrentLogSink();
};

// A temporary folder that stands in for the program folder, the registry, the user's
// configuration, runtime and data folders, the desktop and the installer root while it lives.
class TempProgramDir
{
public:
    TempProgramDir();
    ~TempProgramDir();
    QString Path() const; // with a trailing "/"
    QString File(const QString &aName) const { return Path() + aName; }
    QString ReadFile(const QString &aName) const;
    void WriteFile(const QString &aName, const QByteArray &aData) const;

private:
    QTemporaryDir FDir;
};

} // namespace testsupport
