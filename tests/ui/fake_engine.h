#pragma once

// An engine for the app library's code without the host: it records the app's plugin calls and
// answers them from a table, later (as a dialog would) or at once, and shows what the app runs
// in a view of its own.

#include "engine_context.h"

#include "shell/theme.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <vector>

class FakeEngine : public EngineContext
{
public:
    struct Call
    {
        QString channel, method;
        QVariant arguments;
    };

    QWidget *view() const override
    {
        if (!m_view) {
            m_view = std::make_unique<QWidget>();
            auto *layout = new QVBoxLayout(m_view.get());
            layout->setContentsMargins(0, 0, 0, 0);
            m_view->resize(1280, 720);
        }
        return m_view.get();
    }
    void runApp(QWidget *root) override
    {
        QWidget *frame = view();
        // As the engine does: a later root (the reason the program cannot start, shown after
        // the first screen) takes the place of the earlier one.
        if (this->root && this->root != root) {
            frame->layout()->removeWidget(this->root);
            this->root->deleteLater();
        }
        frame->layout()->addWidget(root);
        this->root = root;
        root->show();
        frame->show();
    }
    // The theme stays where the tests found it.
    QString assetsPath() const override { return Theme::assetsFolder(); }
    void invokeMethod(const QString &channel, const QString &method, const QVariant &arguments,
                      PluginReplyHandler reply) override
    {
        calls.push_back({channel, method, arguments});
        if (answerAtOnce)
            reply(answer);
        else
            QTimer::singleShot(10, [reply, answer = answer] { reply(answer); });
    }
    void setMessageHandler(const QString &channel, AppMessageHandler handler) override
    {
        handlers.insert(channel, std::move(handler));
    }

    std::vector<Call> calls;
    PluginReply answer;
    bool answerAtOnce = false;
    QHash<QString, AppMessageHandler> handlers;
    // What the app put into the view last.
    QPointer<QWidget> root;

private:
    mutable std::unique_ptr<QWidget> m_view;
};
