#pragma once
// The update description (Updata.xml) read into the shared state, every path kept inside the folder.
#include "updater/UpdateHTTPUtil.h"
#include "updater/UpdateObjUtil.h"

#include <QString>
#include <memory>

namespace pugi {
class xml_node;
}

namespace relupa {

// Reads the update description "Updata.xml" of the base address into the shared state: the
// files whose local copy is missing or older than the release copy, the slide-show pictures, the
// programs to close before and to start after the update, and the release note. Every path of
// the description must stay inside the updater's folder; an entry that leaves it is skipped.
class TKvUpdateXML
{
public:
    explicit TKvUpdateXML(TSyncObj &aState);
    ~TKvUpdateXML();
    TKvUpdateXML(const TKvUpdateXML &) = delete;
    TKvUpdateXML &operator=(const TKvUpdateXML &) = delete;

    // True when the description was downloaded and its file list read; else aErro says why.
    bool GetXML(const QString &aHost, QString &aErro);

    int ReadTimeout() const { return FReadTimeout; }
    void SetReadTimeout(int aMs) { FReadTimeout = aMs; }
    QString TargetDir() const { return FTargetDir; }
    void SetTargetDir(const QString &aDir);
    const TOnFileDownload &OnChecking() const { return FOnChecking; }
    void SetOnChecking(TOnFileDownload aHandler) { FOnChecking = std::move(aHandler); }
    QString XMLFile() const { return FXMLFile; }
    QString XMLUrl() const { return FXMLUrl; }
    // Tests drive the pause between download attempts.
    void SetRetryPause(std::function<void(int)> aPause) { FPause = std::move(aPause); }

private:
    bool DownXML(QString &aErro);
    bool LoadXML(QString &aErro);
    static pugi::xml_node FindNode(const pugi::xml_node &aParent, const char *aName);
    static void GetNodeAttr(const pugi::xml_node &aNode, const char *aName, QString &aValue, QString &aErro);
    void AddFileInfo(const pugi::xml_node &aNode, QString &aErro);
    void AddSliderImg(TImgList &aList, const pugi::xml_node &aNode, QString &aErro);
    void AddImgInfo(TImgList &aList, const QString &aSource, const QString &aTarget, const QString &aMd5);
    // A program of the close or run list that stays inside the folder; aTag begins the log line.
    void AddProgram(QStringList &aList, const pugi::xml_node &aNode, const QString &aTag, QString &aErro);
    void AddBeforeClose(QStringList &aList, const pugi::xml_node &aNode, QString &aErro);
    void AddAfterRun(QStringList &aList, const pugi::xml_node &aNode, QString &aErro);
    // An optional list of the description into its locked list of the shared state; a missing
    // list is logged as aMissing, a failure as aFailed, and neither stops the update.
    template<typename L>
    void LoadList(const pugi::xml_node &aRoot, const char *aName, L &(TSyncObj::*aLock)(), void (TSyncObj::*aUnLock)(),
                  void (TKvUpdateXML::*aAdd)(L &, const pugi::xml_node &, QString &), const QString &aMissing,
                  const QString &aFailed, QString &aErro);
    // A program name of the close or run list: a bare name, or a path inside the folder.
    bool ProgramInside(const QString &aName) const;

    TSyncObj &FState;
    QString FXMLUrl;
    QString FXMLFile;
    QString FTargetDir;
    int FReadTimeout = 10000;
    std::unique_ptr<TNetHTTP> FNetHTTP;
    bool FIsExistsVaveVezuvEzuvuz = false;
    TOnFileDownload FOnChecking;
    TFileList *FFileList = nullptr; // the locked file list while GetXML runs
    std::function<void(int)> FPause;
};

} // namespace relupa
