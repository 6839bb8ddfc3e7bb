#pragma once
#include <QString>
#include <functional>

namespace vantora {

// The part of TkvLib that holds the message and query box entry points; use it through TkvLib.
// The boxes themselves live in the UI kit, which installs them at start; lower code and tests
// reach them through these handlers only.
class TkvLibBox
{
public:
    TkvLibBox() = delete;

    using TMsgBoxHandler = std::function<void(const QString &aMsg, const QString &aTitle)>;
    using TMsgQueryHandler = std::function<bool(const QString &aMsg, const QString &aTitle, const QString &aRemark)>;

    // A message with one OK button. Called from another thread, the box is shown on the UI thread
    // and the call waits until it is closed.
    static void MsgBox(const QString &aMsg, const QString &aTitle);
    // A question with OK and Cancel: true when OK was chosen. Marshalled like MsgBox.
    static bool MsgQuery(const QString &aMsg, const QString &aTitle, const QString &aRemark = QString());

    // Empty handlers remove the boxes: messages then only reach the log and questions answer false.
    static void SetMsgBoxHandlers(TMsgBoxHandler aMsgBox, TMsgQueryHandler aMsgQuery);
};

} // namespace vantora
