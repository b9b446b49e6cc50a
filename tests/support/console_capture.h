#pragma once

#include <QString>
#include <QStringList>

// Collects the debug console's lines (consoleLine) written while the object is capturing.
class ConsoleCapture
{
public:
    ConsoleCapture(); // starts capturing at once
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    // Stops capturing (once) and returns everything captured, split into lines.
    QStringList lines();
    // The same, as one text.
    QString text();

private:
    void stop();
    bool m_capturing = true;
    QString m_text;
};
