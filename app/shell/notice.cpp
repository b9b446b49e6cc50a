/*
 * Hands a message to the notice bar of the context's shell, or to the console without a shell.
 */
#include "notice.h"

#include "app_shell.h"
#include "notice_bar.h"

#include "core/console.h"

void showNotice(QWidget *context, const QString &text, NoticeKind kind)
{
    AppShell *shell = AppShell::of(context);
    if (!shell) {
        consoleLine(text);
        return;
    }
    shell->noticeBar()->showText(text, kind);
}
