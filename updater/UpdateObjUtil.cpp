#include "updater/UpdateObjUtil.h"

namespace relupa {

TSyncObj *SyncObj = nullptr;

QString TSyncObj::NoteInfo() const
{
    return FNoteInfo.Get();
}
void TSyncObj::SetNoteInfo(const QString &aValue)
{
    FNoteInfo.Set(aValue);
}
int TSyncObj::FileIndex() const
{
    return FFileIndex.Get();
}
void TSyncObj::SetFileIndex(int aValue)
{
    FFileIndex.Set(aValue);
}
qint64 TSyncObj::BeginTime() const
{
    return FBeginTime.Get();
}
void TSyncObj::SetBeginTime(qint64 aValue)
{
    FBeginTime.Set(aValue);
}
bool TSyncObj::IsAppExit() const
{
    return FIsAppExit.Get();
}
void TSyncObj::SetIsAppExit(bool aValue)
{
    FIsAppExit.Set(aValue);
}
bool TSyncObj::DownFinished() const
{
    return FDownFinished.Get();
}
void TSyncObj::SetDownFinished(bool aValue)
{
    FDownFinished.Set(aValue);
}
bool TSyncObj::UpdateSucessed() const
{
    return FUpdateSucessed.Get();
}
void TSyncObj::SetUpdateSucessed(bool aValue)
{
    FUpdateSucessed.Set(aValue);
}

TFileList &TSyncObj::FileListLock()
{
    FFileListLock.lock();
    return FFileList;
}

void TSyncObj::FileListUnLock()
{
    FFileListLock.unlock();
}

TImgList &TSyncObj::ImgListLock()
{
    FImgListLock.lock();
    return FImgList;
}

void TSyncObj::ImgListUnLock()
{
    FImgListLock.unlock();
}

QStringList &TSyncObj::FBeforeCloseListLock()
{
    FBeforeCloseLock.lock();
    return FBeforeCloseList;
}

void TSyncObj::FBeforeCloseListUnLock()
{
    FBeforeCloseLock.unlock();
}

QStringList &TSyncObj::FAfterRunListLock()
{
    FAfterRunLock.lock();
    return FAfterRunList;
}

void TSyncObj::FAfterRunListUnLock()
{
    FAfterRunLock.unlock();
}

} // namespace relupa
