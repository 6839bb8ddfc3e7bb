#pragma once
// The state the update window and its workers share: files to update, pictures, lists, flags.
#include "os/Guarded.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <vector>

namespace relupa {

// One file of the update description that needs an update.
struct TFileInfo
{
    QString FileName;
    QString SourceFile;
    QString TargetFile; // as written in the description, beginning ".\"
    QString MD5;
    qint64 FileSize = 0;
    QString CreateDateTime;
    QString Update;
};
using PFileInfo = TFileInfo *;

// One slide-show picture.
struct TImgInfo
{
    QString SourceFile;
    QString TargetFile;
    QString Md5;
};
using PImgInfo = TImgInfo *;

using TFileList = std::vector<std::unique_ptr<TFileInfo>>;
using TImgList = std::vector<std::unique_ptr<TImgInfo>>;

// The state that the main thread and the workers share. Every value has its own lock, taken for
// the access only; a list is reached only between its Lock and UnLock, and no thread holds two
// list locks at once.
class TSyncObj
{
public:
    TSyncObj() = default;
    TSyncObj(const TSyncObj &) = delete;
    TSyncObj &operator=(const TSyncObj &) = delete;

    QString NoteInfo() const;
    void SetNoteInfo(const QString &aValue);
    int FileIndex() const;
    void SetFileIndex(int aValue);
    qint64 BeginTime() const;
    void SetBeginTime(qint64 aValue);
    bool IsAppExit() const;
    void SetIsAppExit(bool aValue);
    bool DownFinished() const;
    void SetDownFinished(bool aValue);
    bool UpdateSucessed() const;
    void SetUpdateSucessed(bool aValue);

    TFileList &FileListLock();
    void FileListUnLock();
    TImgList &ImgListLock();
    void ImgListUnLock();
    QStringList &FBeforeCloseListLock();
    void FBeforeCloseListUnLock();
    QStringList &FAfterRunListLock();
    void FAfterRunListUnLock();

private:
    os::Guarded<QString> FNoteInfo;
    os::Guarded<int> FFileIndex{-1};
    os::Guarded<qint64> FBeginTime{0};
    os::Guarded<bool> FIsAppExit{false};
    os::Guarded<bool> FDownFinished{true};
    os::Guarded<bool> FUpdateSucessed{false};

    std::mutex FFileListLock;
    TFileList FFileList;
    std::mutex FImgListLock;
    TImgList FImgList;
    std::mutex FBeforeCloseLock;
    QStringList FBeforeCloseList;
    std::mutex FAfterRunLock;
    QStringList FAfterRunList;
};

// Holds one list lock for a scope: TListGuard g(state, &TSyncObj::FileListLock, &TSyncObj::FileListUnLock).
template<typename L>
class TListGuard
{
public:
    TListGuard(TSyncObj &aObj, L &(TSyncObj::*aLock)(), void (TSyncObj::*aUnLock)())
        : FObj(aObj)
        , FUnLock(aUnLock)
        , FList((aObj.*aLock)())
    {}
    ~TListGuard() { (FObj.*FUnLock)(); }
    TListGuard(const TListGuard &) = delete;
    TListGuard &operator=(const TListGuard &) = delete;
    L &List() { return FList; }

private:
    TSyncObj &FObj;
    void (TSyncObj::*FUnLock)();
    L &FList;
};

// The one shared state of the process; the program entry creates it and sets this.
extern TSyncObj *SyncObj;

} // namespace relupa
