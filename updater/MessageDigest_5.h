#pragma once
// MD5 digests of files and texts, as the update description lists them.
#include <QByteArray>
#include <QString>
#include <memory>

namespace relupa {

// MD5 of one message (RFC 1321). AsString and AsGUID finalise the digest.
class IMD5
{
public:
    virtual ~IMD5() = default;
    virtual void Init() = 0;
    virtual void Update(const char *Input, quint32 Len) = 0;
    virtual void Update(const QString &Input) = 0; // the UTF-8 bytes of the text
    virtual QByteArray Final() = 0;                // 16 bytes
    virtual QString AsString() = 0;                // 32 upper-case hexadecimal digits
    virtual QString AsGUID() = 0;                  // "{8-4-4-4-12}", upper case
};

class TMD5 : public IMD5
{
public:
    TMD5();
    ~TMD5() override;
    TMD5(const TMD5 &) = delete;
    TMD5 &operator=(const TMD5 &) = delete;

    void Init() override;
    void Update(const char *Input, quint32 Len) override;
    void Update(const QString &Input) override;
    QByteArray Final() override;
    QString AsString() override;
    QString AsGUID() override;

    static std::shared_ptr<IMD5> Create() { return std::make_shared<TMD5>(); }

private:
    struct TCtx;
    std::unique_ptr<TCtx> FCtx;
    QByteArray FDigest;
    bool FFinal = false;
};

} // namespace relupa
