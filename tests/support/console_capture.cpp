/*
 * Captures stdout from construction until the first read or destruction; the text is then kept for
 * later reads.
 */
#include "console_capture.h"

#include "core/console.h"

#include <gtest/gtest.h>

ConsoleCapture::ConsoleCapture()
{
    setConsoleStream(ConsoleStream::StandardOutput);
    testing::internal::CaptureStdout();
}

ConsoleCapture::~ConsoleCapture()
{
    stop();
}

void ConsoleCapture::stop()
{
    // A capture can be fetched only once, so repeated calls must stop here.
    if (!m_capturing)
        return;
    m_capturing = false;
    m_text = QString::fromStdString(testing::internal::GetCapturedStdout());
}

QString ConsoleCapture::text()
{
    stop();
    return m_text;
}

QStringList ConsoleCapture::lines()
{
    stop();
    QStringList result = m_text.split(u'\n');
    // "a\nb\n" splits into "a", "b" and ""; dropping the last leaves two lines.
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}
