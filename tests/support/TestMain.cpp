#include <gtest/gtest.h>

#ifdef VANTORA_TEST_GUI
#include <QApplication>
#include <unistd.h>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

#if defined(__SANITIZE_ADDRESS__) && defined(VANTORA_LSAN_SUPP)
// Set here rather than through CTest: its ENVIRONMENT property keeps only the first variable.
extern "C" const char *__lsan_default_options()
{
    return "suppressions=" VANTORA_LSAN_SUPP ":print_suppressions=0";
}
// Undefined behaviour fails the test, with the stack that shows where.
extern "C" const char *__ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}
#endif

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork; the thread-safe style re-runs the binary instead, which Qt's threads need.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#ifdef VANTORA_TEST_GUI
    // Widget tests never need a display, also not when CTest lists them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The embedded browser refuses to start as root with its sandbox (CI runs as root). CTest's
    // ENVIRONMENT property keeps only the first of several variables set through test discovery.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    TestApp app(argc, argv);
    return RUN_ALL_TESTS();
}
