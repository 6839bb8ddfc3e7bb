// The updater program started with a runtime variable naming a folder others can read: the folder
// is left as it is and nothing lands in it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#ifdef RELUPA_PROGRAM
namespace {

unsigned modeOf(const QString &aPath)
{
    struct stat st;
    return ::lstat(QFile::encodeName(aPath).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class RelupaRuntimeFolder : public ::testing::TestWithParam<const char *>
{
};

} // namespace

TEST_P(RelupaRuntimeFolder, AFolderNamedByTheVariableKeepsItsMode)
{
    QTemporaryDir temp;
    const QString root = temp.path();
    for (const char *d : {"prog", "home", "tmp", "sys"})
        ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + QLatin1String(d)));
    const QString sys = root + QStringLiteral("/sys");
    ASSERT_EQ(::chmod(QFile::encodeName(sys).constData(), 0755), 0);
    ASSERT_TRUE(QFile::copy(QStringLiteral(RELUPA_PROGRAM), root + QStringLiteral("/prog/Relupa")));

    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/home/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/home/.local/share"));
    env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QLatin1String(GetParam()), sys);
    QProcess relupa;
    relupa.setProcessEnvironment(env);
    relupa.setWorkingDirectory(root + QStringLiteral("/tmp"));
    // Nothing listens on port 1: the check fails at once and the program ends.
    relupa.start(root + QStringLiteral("/prog/Relupa"),
                 {QStringLiteral("-http://127.0.0.1:1/upd/"), QStringLiteral("-auto"), QStringLiteral("-0"),
                  QStringLiteral("-Vantora"), QStringLiteral("-1.0")});
    ASSERT_TRUE(relupa.waitForFinished(120000)) << relupa.readAllStandardError().toStdString();

    EXPECT_EQ(modeOf(sys), 0755u);
    EXPECT_TRUE(QDir(sys).isEmpty());
    // Its locks went to a private folder of its own instead.
    const QStringList own = QDir(root + QStringLiteral("/tmp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(own.isEmpty());
    for (const QString &d : own)
        EXPECT_EQ(modeOf(root + QStringLiteral("/tmp/") + d), 0700u) << d.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Variables, RelupaRuntimeFolder, ::testing::Values("XDG_RUNTIME_DIR", "VANTORA_RUNTIME_DIR"),
                         [](const ::testing::TestParamInfo<const char *> &aInfo) { return std::string(aInfo.param); });
#endif
