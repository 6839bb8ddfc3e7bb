/*
 * Checks that named blocks can be appended to a program file and read back, and that a damaged
 * file is refused. Each test starts from a small stand-alone "program" written into a temporary
 * folder, calls os::AppendResources on it, then reads with os::ReadResourceFrom. The damage tests
 * patch bytes of a well-formed copy, so each refusal comes from one changed field.
 */
#include "os/Resources.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

class ResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        Write(FProgram);
    }
    void Write(const QByteArray &aData)
    {
        // WriteOnly truncates, so a call replaces the whole file, and the destructor closes it
        // before the next read.
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(aData);
    }
    QByteArray Bytes() const
    {
        QFile f(Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString Path() const { return FDir.filePath(QStringLiteral("prog")); }

    QTemporaryDir FDir;
    // The literal is split because \x7F followed by E would be read as one longer hex escape. The
    // length is 1 + 16 = 17, without the terminating zero.
    const QByteArray FProgram = QByteArray("\x7F"
                                           "ELF program body",
                                           17);
};

TEST_F(ResourcesTest, AppendedBlocksAreFoundByNameWithoutCase)
{
    QString erro;
    ASSERT_TRUE(os::AppendResources(
        Path(),
        {{QStringLiteral("SOFT_CONFIG"), QByteArray("[Main]\r\n")}, {QStringLiteral("soft_pack_files"), QByteArray()}},
        erro));
    EXPECT_TRUE(Bytes().startsWith(FProgram));
    QByteArray data;
    EXPECT_TRUE(os::ReadResourceFrom(Path(), QStringLiteral("soft_config"), data));
    EXPECT_EQ(data, QByteArray("[Main]\r\n"));
    EXPECT_TRUE(os::ReadResourceFrom(Path(), QStringLiteral("SOFT_PACK_FILES"), data));
    // An empty block counts as found: only the return value tells it from a missing one.
    EXPECT_TRUE(data.isEmpty());
    EXPECT_FALSE(os::ReadResourceFrom(Path(), QStringLiteral("app_lang_config"), data));

    // A second packing replaces a block of the same name and keeps the others and the program.
    ASSERT_TRUE(os::AppendResources(Path(), {{QStringLiteral("Soft_Config"), QByteArray("new")}}, erro));
    EXPECT_TRUE(Bytes().startsWith(FProgram));
    EXPECT_TRUE(os::ReadResourceFrom(Path(), QStringLiteral("soft_config"), data));
    EXPECT_EQ(data, QByteArray("new"));
    EXPECT_TRUE(os::ReadResourceFrom(Path(), QStringLiteral("soft_pack_files"), data));

    os::SetResourceFileOverride(Path());
    EXPECT_TRUE(os::ReadResource(QStringLiteral("SOFT_CONFIG"), data));
    EXPECT_EQ(data, QByteArray("new"));
    os::SetResourceFileOverride(QString());
    EXPECT_FALSE(os::ReadResource(QStringLiteral("SOFT_CONFIG"), data)); // the test program has none
}

TEST_F(ResourcesTest, DamagedAreasAreRefused)
{
    QString erro;
    QByteArray data;
    EXPECT_FALSE(os::ReadResourceFrom(Path(), QStringLiteral("x"), data)); // no trailer
    EXPECT_FALSE(os::ReadResourceFrom(FDir.filePath(QStringLiteral("none")), QStringLiteral("x"), data));
    ASSERT_TRUE(os::AppendResources(Path(), {{QStringLiteral("x"), QByteArray("payload")}}, erro));
    const QByteArray good = Bytes();

    // A block that claims to reach past the directory.
    QByteArray bad = good;
    // The last 20 bytes start with the 8-byte directory offset, followed at size - 12 by the
    // 4-byte block count.
    const qint64 dirOffset = qFromLittleEndian<qint64>(bad.constData() + bad.size() - 20);
    // The sum 2 + 1 + 8 = 11 depends on the one-letter name "x"; a longer name would move the
    // field.
    qToLittleEndian<qint64>(1 << 30, bad.data() + dirOffset + 2 + 1 + 8);
    Write(bad);
    EXPECT_FALSE(os::ReadResourceFrom(Path(), QStringLiteral("x"), data));

    // A directory offset beyond the file, and a block count no directory can hold.
    bad = good;
    qToLittleEndian<qint64>(bad.size() * 2, bad.data() + bad.size() - 20);
    Write(bad);
    EXPECT_FALSE(os::ReadResourceFrom(Path(), QStringLiteral("x"), data));
    bad = good;
    qToLittleEndian<quint32>(0xFFFFFFFF, bad.data() + bad.size() - 12);
    Write(bad);
    EXPECT_FALSE(os::ReadResourceFrom(Path(), QStringLiteral("x"), data));
    EXPECT_TRUE(data.isEmpty());

    // Writing below a file that stands where a folder should be fails with a text.
    EXPECT_FALSE(os::AppendResources(Path() + QStringLiteral("/sub"), {{QStringLiteral("x"), QByteArray()}}, erro));
    EXPECT_FALSE(erro.isEmpty());
}
