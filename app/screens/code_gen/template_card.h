#pragma once

#include "backend/app_template.h"

#include <QFrame>

class NetworkImage;

// A ready-made app in the code generation screen's strip: its thumbnail and its name.
class TemplateCard : public QFrame
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 120;

    explicit TemplateCard(const AppTemplate &appTemplate, QWidget *parent = nullptr);

    const AppTemplate &appTemplate() const { return m_template; }
    // The name as shown: "Unnamed Template" when it is null.
    QString displayName() const;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    AppTemplate m_template;
};
