#pragma once
#include <QString>

namespace vantora {

// The picture operations of TkvLib that draw (they need Qt Gui, which the engine does not link).
class TkvLibImage
{
public:
    TkvLibImage() = delete;

    // The picture drawn stretched into a square whose side is its smaller side, but at least
    // aMinSize, as JPEG in one line of Base64. aFileMaxSize is not used. On failure: an empty
    // text and "压缩出错，" or "编码出错，" with the cause in aErro.
    static QString GetImgBase64(const QString &aImgFile, int aMinSize, int aFileMaxSize, QString &aErro);
};

} // namespace vantora
