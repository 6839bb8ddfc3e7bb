#pragma once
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

    QString Host() const { return FHost; }
    void SetHost(const QString &aHost) { FHost = aHost; }
    bool OnlyCheck() const { return FOnlyCheck; }
    bool AutoUpGrade() const { return FAutoUpGrade; }
    bool AllAuto() const { return FAllAuto; }
    bool IsShowWindow() const { return FIsShowWindow; }
    int AppWinHandle() const { return FAppWinHandle; }
    int AppRecMsgId() const { return FAppRecMsgId; }
    QString AppTitle() const { return FAppTitle; }
    QString AppVer() const { return FAppVer; }
    QDateTime LastUpgrade() const { return FLastUpgrade; }
    int NetDownTimeout() const { return FNetDownTimeout; }
    void SetNetDownTimeout(int aMs) { FNetDownTimeout = aMs; }
    // What the engine runs with.
    TKvUpdateSettings Settings() const;

private:
    void ClearSettings();
    QString Argument(int aIndex) const;

    QString FHost;
    bool FOnlyCheck = false;
    bool FAutoUpGrade = false;
    bool FAllAuto = false;
    bool FIsShowWindow = false;
    int FAppWinHandle = 0;
    int FAppRecMsgId = 0;
    QString FAppTitle;
    QString FAppVer;
    QDateTime FLastUpgrade; // invalid: no date
    int FNetDownTimeout = 0;
    QStringList FArguments;
    const os::Clock *FClock = &os::Clock::System();
};

} // namespace relupa
