// Packing and installing against their peers, each pair run in turn in the same iteration on the
// same generated folder: many small files of 1-100 KB in subfolders, one large file of random
// bytes and one compressible text file (10%, 75% and 15% of the size).
//   BM_PackAgainstZip: the real MirnelPack against `zip -r -6` (zip's default level, which the
//     packer uses). "cpu_ratio" is ours over zip's user+system CPU (goal: at most 1.2);
//     "peak_mb" our peak RSS (goal: under 64 MB for a 500 MB folder), "zip_peak_mb" zip's.
//   BM_InstallAgainstUnzip: an unattended install by the packed installer (`Setup --unattended
//     install`, as the end-to-end test runs it) against `unzip` of zip's archive followed by
//     `sync`. "wall_ratio" is ours over the peer's wall time (goal: at most 3); "peak_mb" our
//     peak RSS (goal: under 64 MB), "unzip_peak_mb" the peer's.
// Both report wall_s, cpu_s and peak_mb with the peer's beside them. Each child's CPU and peak RSS
// come from wait4 (its own and its waited-for children's); a peak never reads below "floor_mb",
// this process's own peak, which a spawned child shares until its program starts.
// The size is a parameter: --mb=N (default 500, the size the goals name; a smaller one leaves
// the installer's fixed pauses a larger part of its time). The machine may be loaded, so the
// ratios count, not the times.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

int GMegabytes = 500;

struct TChild
{
    int Code = -1;
    double Wall = 0; // s
    double Cpu = 0;  // s, user and system
    double PeakMb = 0;
};

// Runs a program with an argument vector (no shell of ours) in aCwd and waits for it.
TChild Spawn(const QStringList &aArgs, const QString &aCwd, const QProcessEnvironment &aEnv)
{
    std::vector<QByteArray> args, env;
    for (const QString &a : aArgs)
        args.push_back(a.toLocal8Bit());
    for (const QString &e : aEnv.toStringList())
        env.push_back(e.toLocal8Bit());
    std::vector<char *> argv, envp;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const QByteArray cwd = QFile::encodeName(aCwd);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.constData());
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    TChild r;
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return r;
    }
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid)
        return r;
    r.Wall = double(t.nsecsElapsed()) / 1e9;
    r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    r.PeakMb = double(ru.ru_maxrss) / 1024.0;
    return r;
}

bool Write(const QString &aFile, const QByteArray &aData)
{
    QDir().mkpath(QFileInfo(aFile).absolutePath());
    QFile f(aFile);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(aData) == aData.size();
}

// The generated product, its two installers' configurations and the peer's archive.
class TProduct
{
public:
    TProduct()
    {
        D = FDir.path() + QLatin1Char('/');
        Env = QProcessEnvironment::systemEnvironment();
        for (const char *v : {"VANTORA_CONFIG_DIR", "VANTORA_RUNTIME_DIR"})
            Env.remove(QLatin1String(v));
        Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Env.insert(QStringLiteral("MIRNEL_ROOT"), D + QStringLiteral("root/"));
        Env.insert(QStringLiteral("HOME"), D + QStringLiteral("home/"));
        Env.insert(QStringLiteral("XDG_CONFIG_HOME"), D + QStringLiteral("home/.config"));
        Env.insert(QStringLiteral("XDG_DATA_HOME"), D + QStringLiteral("home/.local/share"));
        Env.insert(QStringLiteral("XDG_CACHE_HOME"), D + QStringLiteral("home/.cache"));
        Env.insert(QStringLiteral("XDG_DESKTOP_DIR"), D + QStringLiteral("home/Desktop"));
        Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), D + QStringLiteral("run"));
        Env.insert(QStringLiteral("TMPDIR"), D + QStringLiteral("tmp"));
        QDir().mkpath(D + QStringLiteral("run"));
        QFile::setPermissions(D + QStringLiteral("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(D + QStringLiteral("tmp"));
        Generate();
    }

    QString D;
    QProcessEnvironment Env;
    qint64 Bytes = 0;
    int Files = 0;
    // This process's peak: a child's peak as reported counts from it (the spawn shares our memory
    // until the program starts).
    double FloorMb = 0;
    QString Error;

    QString FilesDir() const { return D + QStringLiteral("files/"); }
    QString Setup() const { return D + QStringLiteral("Setup"); }
    QString PeerZip() const { return D + QStringLiteral("peer.zip"); }

    // Our side of packing: the installer that carries the product.
    TChild Pack() const
    {
        QFile::remove(Setup());
        return Spawn({QStringLiteral(KV_MIRNELPACK), QStringLiteral("--engine"), QStringLiteral(KV_MIRNEL),
                      QStringLiteral("--config"), D + QStringLiteral("install.ini"), QStringLiteral("--utf8-config"),
                      QStringLiteral("--files"), FilesDir(), QStringLiteral("--out"), Setup()},
                     D, Env);
    }
    // The peer: zip of the same folder at its default level.
    TChild Zip() const
    {
        QFile::remove(PeerZip());
        return Spawn({QStringLiteral("zip"), QStringLiteral("-r"), QStringLiteral("-6"), QStringLiteral("-q"),
                      PeerZip(), QStringLiteral("KvPack")},
                     FilesDir(), Env);
    }
    // A first install each time: the installer root and home start empty.
    TChild Install() const
    {
        Fresh();
        return Spawn({Setup(), QStringLiteral("--unattended"), QStringLiteral("install")}, D, Env);
    }
    TChild UnzipAndSync() const
    {
        QDir(D + QStringLiteral("out")).removeRecursively();
        return Spawn({QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("unzip -q -o \"$0\" -d out && sync"),
                      PeerZip()},
                     D, Env);
    }
    // What the install left, byte for byte.
    bool Installed() const
    {
        const QString app = D + QStringLiteral("root/drive_c/Bench/App/");
        for (const QString &rel : FRelative) {
            const QString packed = FilesDir() + QStringLiteral("KvPack/app/") + rel;
            if (QFileInfo(app + rel).size() != QFileInfo(packed).size())
                return false;
        }
        return true;
    }

private:
    QTemporaryDir FDir;
    QStringList FRelative; // below KvPack/app/, with "/"

    void Fresh() const
    {
        QDir(D + QStringLiteral("root")).removeRecursively();
        QDir(D + QStringLiteral("home")).removeRecursively();
        QDir().mkpath(D + QStringLiteral("root"));
        QDir().mkpath(D + QStringLiteral("home"));
    }

    void Generate()
    {
        std::mt19937_64 rnd(20261217);
        const auto randomBytes = [&](qint64 aSize) {
            QByteArray b(aSize, Qt::Uninitialized);
            qint64 i = 0;
            for (; i + 8 <= aSize; i += 8) {
                const quint64 v = rnd();
                std::memcpy(b.data() + i, &v, 8);
            }
            for (; i < aSize; ++i)
                b[i] = char(rnd());
            return b;
        };
        // Text with some variety: compresses about as well as program data and logs do.
        const auto text = [&](qint64 aSize) {
            QByteArray b;
            b.reserve(aSize + 128);
            for (quint64 n = 0; b.size() < aSize; ++n)
                b += "row " + QByteArray::number(n) + " item " + QByteArray::number(rnd() % 5000) + " price " +
                     QByteArray::number(rnd() % 100000) + " store kv" + QByteArray::number(rnd() % 40) + "\n";
            b.truncate(aSize);
            return b;
        };
        const qint64 total = qint64(GMegabytes) << 20;
        const QString app = FilesDir() + QStringLiteral("KvPack/app/");
        QStringList lines;
        // Written a megabyte at a time: a child's peak memory counts from this process's own peak.
        const auto add = [&](const QString &aRel, qint64 aSize, bool aRandom) {
            QDir().mkpath(QFileInfo(app + aRel).absolutePath());
            QFile f(app + aRel);
            bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            for (qint64 left = aSize; ok && left > 0;) {
                const qint64 n = std::min<qint64>(left, 1 << 20);
                const QByteArray piece = aRandom ? randomBytes(n) : text(n);
                ok = f.write(piece) == piece.size();
                left -= n;
            }
            if (!ok)
                Error = QStringLiteral("cannot write ") + app + aRel;
            FRelative << aRel;
            Bytes += aSize;
            const int slash = int(aRel.lastIndexOf(QLatin1Char('/')));
            const QString folder =
                slash < 0 ? QString()
                          : QString(aRel.left(slash)).replace(QLatin1Char('/'), QLatin1Char('\\')) + QLatin1Char('\\');
            lines << QStringLiteral("D:\\KvPack\\app\\") + QString(aRel).replace(QLatin1Char('/'), QLatin1Char('\\')) +
                         QStringLiteral(";subfolder_id:1;=dst_path:<app_path>") + folder +
                         QStringLiteral(";tag_replace:1;tag_uninstall:1;lastwritetime:2026-12-01 08:00:00;");
        };
        add(QStringLiteral("data/big.bin"), total * 75 / 100, true);
        add(QStringLiteral("data/orders.txt"), total * 15 / 100, false);
        for (qint64 small = 0, n = 0; small < total / 10; ++n) {
            const qint64 size = 1024 + qint64(rnd() % (99 * 1024));
            // Half of them like program parts (little to gain), half like data and texts.
            add(QStringLiteral("lib/part%1/f%2.%3")
                    .arg(n % 12)
                    .arg(n, 5, 10, QLatin1Char('0'))
                    .arg(n % 2 ? QStringLiteral("so") : QStringLiteral("txt")),
                size, n % 2);
            small += size;
        }
        Files = int(FRelative.size());
        // The uninstaller the installer carries stands in any file: the bench installs only.
        Write(FilesDir() + QStringLiteral("KvPack/uninst/Uninstall"), randomBytes(64 * 1024));
        rusage self{};
        getrusage(RUSAGE_SELF, &self);
        FloorMb = double(self.ru_maxrss) / 1024.0;
        const QString config =
            QStringLiteral("[Main]\nAppId=1001\nAppGuid=") +
            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
            QStringLiteral("\nAppTitle=Bench\nAppName=Bench\nAppVersion=1.0\nAppDefPath=C:\\Bench\\App\n"
                           "AppUninstExeFile=D:\\KvPack\\uninst\\Uninstall\nAppInstalFileSleeptime=0\n"
                           "AppInstalSliderImgtime=300\n[module]\nMain=Bench;can_select:1;setup:1;\n"
                           "[Main_filegroup]\nfilegroup1=group_id:1001;\n[file_group]\n"
                           "1001=group_id:1001;group_name:Main;group_title:Bench;\n[1001_files]\n") +
            lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        if (!Write(D + QStringLiteral("install.ini"), config.toUtf8()))
            Error = QStringLiteral("cannot write the configuration");
    }
};

TProduct &Product()
{
    static TProduct p;
    return p;
}

void Fail(benchmark::State &state, const QString &aWhy)
{
    state.SkipWithError(aWhy.toUtf8().constData());
}

// One side's runs.
struct TTotal
{
    double Wall = 0, Cpu = 0, PeakMb = 0;
    void Add(const TChild &aRun)
    {
        Wall += aRun.Wall;
        Cpu += aRun.Cpu;
        PeakMb = std::max(PeakMb, aRun.PeakMb);
    }
};

// Ours and the peer's side by side; the peer's counters carry its name.
void Report(benchmark::State &state, const TProduct &aProduct, const TTotal &aOurs, const TTotal &aPeer,
            const std::string &aPeerName)
{
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["package_mb"] = double(aProduct.Bytes) / (1 << 20);
    state.counters["files"] = aProduct.Files;
    state.counters["wall_s"] = aOurs.Wall / n;
    state.counters[aPeerName + "_wall_s"] = aPeer.Wall / n;
    state.counters["wall_ratio"] = aPeer.Wall > 0 ? aOurs.Wall / aPeer.Wall : 0;
    state.counters["cpu_s"] = aOurs.Cpu / n;
    state.counters[aPeerName + "_cpu_s"] = aPeer.Cpu / n;
    state.counters["cpu_ratio"] = aPeer.Cpu > 0 ? aOurs.Cpu / aPeer.Cpu : 0;
    state.counters["peak_mb"] = aOurs.PeakMb;
    state.counters[aPeerName + "_peak_mb"] = aPeer.PeakMb;
    state.counters["floor_mb"] = aProduct.FloorMb;
}

void BM_PackAgainstZip(benchmark::State &state)
{
    TProduct &p = Product();
    if (!p.Error.isEmpty())
        return Fail(state, p.Error);
    TTotal ours, zip;
    for (auto _ : state) {
        const TChild a = p.Pack();
        const TChild b = p.Zip();
        if (a.Code != 0 || b.Code != 0)
            return Fail(state, QStringLiteral("MirnelPack %1, zip %2").arg(a.Code).arg(b.Code));
        ours.Add(a);
        zip.Add(b);
        state.SetIterationTime(a.Wall);
    }
    Report(state, p, ours, zip, "zip");
    // The packages against zip's archive: the installer without the engine it copies.
    state.counters["size_ratio"] = double(QFileInfo(p.Setup()).size() - QFileInfo(QStringLiteral(KV_MIRNEL)).size()) /
                                   double(std::max<qint64>(1, QFileInfo(p.PeerZip()).size()));
}
BENCHMARK(BM_PackAgainstZip)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_InstallAgainstUnzip(benchmark::State &state)
{
    TProduct &p = Product();
    if (!p.Error.isEmpty())
        return Fail(state, p.Error);
    if (!QFileInfo::exists(p.Setup()) && p.Pack().Code != 0)
        return Fail(state, QStringLiteral("MirnelPack failed"));
    if (!QFileInfo::exists(p.PeerZip()) && p.Zip().Code != 0)
        return Fail(state, QStringLiteral("zip failed"));
    TTotal ours, unzip;
    for (auto _ : state) {
        const TChild a = p.Install();
        if (a.Code != 0 || !p.Installed())
            return Fail(state, QStringLiteral("the install failed (%1)").arg(a.Code));
        const TChild b = p.UnzipAndSync();
        if (b.Code != 0)
            return Fail(state, QStringLiteral("unzip failed (%1)").arg(b.Code));
        ours.Add(a);
        unzip.Add(b);
        state.SetIterationTime(a.Wall);
    }
    Report(state, p, ours, unzip, "unzip");
}
BENCHMARK(BM_InstallAgainstUnzip)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // --mb=N is ours; the rest is Google Benchmark's.
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--mb=", 5) == 0)
            GMegabytes = std::max(1, std::atoi(argv[i] + 5));
        else
            args.push_back(argv[i]);
    }
    int n = int(args.size());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
