#include "toolchain/cmd_exe_escaping.h"

#include <gtest/gtest.h>

// How a batch file is started through cmd.exe; runs on every platform.
TEST(CmdExeEscaping, EveryArgumentStaysOneLiteralArgument)
{
    struct Case
    {
        QString argument;
        QString written;
    };
    const Case cases[] = {
        {u"plain"_qs, u"plain"_qs},
        {QString(), u"\"\""_qs},
        {u"two words"_qs, u"\"two words\""_qs},
        {u"a&b"_qs, u"\"a&b\""_qs},
        {u"a|b<c>d^e"_qs, u"\"a|b<c>d^e\""_qs},
        {u"%PATH%"_qs, u"\"%%cd:~,%PATH%%cd:~,%\""_qs},
        {u"dir\\"_qs, u"\"dir\\\\\""_qs},
        {u"a\\b c\\\\"_qs, u"\"a\\b c\\\\\\\\\""_qs},
        {u"C:\\x\\y"_qs, u"C:\\x\\y"_qs},
        {u"!x!"_qs, u"\"!x!\""_qs},
        {u"ünï"_qs, u"ünï"_qs},
        {u"$(x)`y`;"_qs, u"\"$(x)`y`;\""_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        const auto line = cmdExeCommandLine(u"C:\\sdk\\flutter.bat"_qs, {c.argument});
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(*line,
                  u"cmd.exe /e:ON /v:OFF /d /c \"\"C:\\sdk\\flutter.bat\" "_qs + c.written + u'"');
    }
}

// A double quote would split the argument in the SDK's dart.exe (CommandLineToArgvW ends a quoted
// argument at a doubled quote); a line break ends cmd.exe's command.
TEST(CmdExeEscaping, RefusesWhatCannotArriveIntact)
{
    EXPECT_FALSE(cmdExeCommandLine(u"x.bat"_qs, {u"all=My \"App\" & x"_qs}).has_value());
    EXPECT_FALSE(cmdExeCommandLine(u"x.bat"_qs, {u"a\\\"b"_qs}).has_value());
    EXPECT_FALSE(cmdExeCommandLine(u"x.bat"_qs, {u"ok"_qs, u"a\nb"_qs}).has_value());
    EXPECT_FALSE(cmdExeCommandLine(u"x.bat"_qs, {u"a\rb"_qs}).has_value());
}
