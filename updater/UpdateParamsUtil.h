#pragma once
// The settings of one updater run, from its command line and Relupa.ini.
#include "os/Clock.h"
#include "updater/UpdateUtil.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace relupa {

// The settings of one updater run: the command line the client writes ("-" + base address, then
// "-" + host window or mode word, "-" + message number, "-" + title, "-" + version) and the
// section "Options" of Relupa.ini, read once at start on the main thread and handed to the
// update engine as its settings.
class TKvUpdateParams
{
public:
    TKvUpdateParams();
    ~TKvUpdateParams() = default;
    TKvUpdateParams(const TKvUpdateParams &) = delete;
    TKvUpdateParams &operator=(const TKvUpdateParams &) = delete;

    // The program path first, then the positions; the process's own arguments until set.
    void SetArguments(const QStringList &aArguments) { FArguments = aArguments; }
    // Tests drive the auto-restart guard with their own clock; nullptr restores the system clock.
    void SetClock(const os::Clock *aClock) { FClock = aClock ? aClock : &os::Clock::System(); }

    // Position aIndex (from 1) trimmed and without its first character; empty when absent.
    QString GetParam(int aIndex) const;
    // False when there is no base address, or when it is not an http or https address.
    bool GetParams();
    // Switches the automatic modes off right after an automatic update.
    void CheckAutoRestart();
    // With IsDebug on: the whole command line as one log entry.
    void CheckParams() const;

    QString Host() const { return FSettings.Host; }
    void SetHost(const QString &aHost) { FSettings.Host = aHost; }
    bool OnlyCheck() const { return FSettings.OnlyCheck; }
    bool AutoUpGrade() const { return FSettings.AutoUpGrade; }
    bool AllAuto() const { return FSettings.AllAuto; }
    bool IsShowWindow() const { return FSettings.IsShowWindow; }
    int AppWinHandle() const { return FSettings.AppWinHandle; }
    int AppRecMsgId() const { return FSettings.AppRecMsgId; }
    QString AppTitle() const { return FSettings.AppTitle; }
    QString AppVer() const { return FSettings.AppVer; }
    QDateTime LastUpgrade() const { return FSettings.LastUpgrade; }
    int NetDownTimeout() const { return FSettings.NetDownTimeout; }
    void SetNetDownTimeout(int aMs) { FSettings.NetDownTimeout = aMs; }
    // What the engine runs with.
    TKvUpdateSettings Settings() const { return FSettings; }

private:
    void ClearSettings();
    QString Argument(int aIndex) const;

    TKvUpdateSettings FSettings; // the time-out is 0 until GetParams reads it
    QStringList FArguments;
    const os::Clock *FClock = &os::Clock::System();
};

} // namespace relupa
