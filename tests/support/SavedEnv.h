#pragma once
// Keeps an environment variable as it was before a test, set or unset.
#include <QByteArray>
#include <cstdlib>
#include <optional>

namespace testsupport {

class SavedEnv
{
public:
    explicit SavedEnv(const char *aName)
        : FName(aName)
    {
        if (const char *v = ::getenv(aName))
            FValue = QByteArray(v);
    }
    ~SavedEnv()
    {
        if (FValue)
            ::setenv(FName, FValue->constData(), 1);
        else
            ::unsetenv(FName);
    }
    SavedEnv(const SavedEnv &) = delete;
    SavedEnv &operator=(const SavedEnv &) = delete;

private:
    const char *FName;
    std::optional<QByteArray> FValue;
};

} // namespace testsupport
