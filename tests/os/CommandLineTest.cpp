#include "os/Process.h"

#include <gtest/gtest.h>

TEST(SplitCommandLine, WindowsRules)
{
    struct Case
    {
        const char *Line;
        QStringList Args;
    } cases[] = {
        {R"(prog a b)", {"prog", "a", "b"}},
        {R"("C:\Program Files\x.exe" -s  "two words")", {R"(C:\Program Files\x.exe)", "-s", "two words"}},
        {R"(a\\b c\"d)", {R"(a\\b)", R"(c"d)"}},
        {R"("a\\" b)", {R"(a\)", "b"}},
        {R"("\\"")", {R"(\")"}}, // an even run before "" inside quotes: the pair is a quote
        {R"("a\\"" b" c)", {R"(a\" b)", "c"}},
        {R"(x "" y)", {"x", "", "y"}},
        {R"(x "a ""q"" b")", {"x", R"(a "q" b)"}},
        {R"(  )", {}},
        {R"(a;rm -rf /)", {"a;rm", "-rf", "/"}}, // no shell: separators are plain characters
    };
    for (const Case &c : cases)
        EXPECT_EQ(os::SplitCommandLine(QString::fromUtf8(c.Line)), c.Args) << c.Line;
}
