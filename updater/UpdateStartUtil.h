#pragma once
// The updater's start: one instance per copy, settings, the engine, what the window starts from.
#include "updater/UpdateObjUtil.h"
#include "updater/UpdateParamsUtil.h"
#include "updater/UpdateUtil.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace relupa {

// The program entry's steps before the window or the check take over: one instance per installed
// copy, the shared state and the engine, the command line and settings, the leftover new copy,
// the colour scheme. Holds the process-wide engine and shared state until it is destroyed.
class TKvStartUp
{
public:
    enum class TStartEnd {
        seRunning, // another instance of this program file runs
        seNoLock,  // the single-instance lock cannot be taken (logged): not run
        seNoHost,  // no usable base address
        seOnlyCheck,
        seShowWindow,
    };
    // True when files are to be updated; aErro says why a check failed.
    using TCheck = std::function<bool(QString &aErro)>;

    // aProgramFile is the updater's own file; aArguments begin with it.
    TKvStartUp(QString aProgramFile, QStringList aArguments);
    ~TKvStartUp();
    TKvStartUp(const TKvStartUp &) = delete;
    TKvStartUp &operator=(const TKvStartUp &) = delete;

    TStartEnd Start();
    // Only-check mode: one check (the engine's unless given), its outcome logged; nothing is
    // downloaded, closed or started.
    bool RunOnlyCheck(const TCheck &aCheck = {});

    // "智能更新(" + base address + ")": the application title and the window caption; the address
    // shows no user name or password.
    QString Caption() const;
    // The program's exit status after the window: 1 when an automatic update could not be done (the
    // check failed, or the update failed or was stopped), else 0.
    int ExitCode() const;
    TKvUpdateParams &Params() { return FParams; }
    TKvUpdate &Update() { return *FUpdate; }
    TSyncObj &State() { return *FState; }

    // The single-instance name: the program path with its separators as "&&&".
    static QString MutexKey(const QString &aProgramFile);

private:
    QString FProgramFile;
    QStringList FArguments;
    TKvUpdateParams FParams;
    std::unique_ptr<TSyncObj> FState;
    std::unique_ptr<TKvUpdate> FUpdate; // freed before the state it works on
};

} // namespace relupa
