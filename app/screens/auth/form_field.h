#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;
class QComboBox;

// A filled, rounded input with a leading icon and a label. The label sits in the empty field and
// moves up above the input once the field has the focus or any content, as a floating label does.
// An optional fixed prefix stands in front of the input.
class FormField : public QFrame
{
    Q_OBJECT
public:
    // A one-line text input; `hidden` shows every typed character as a bullet.
    FormField(const QString &icon, const QString &label, bool hidden = false,
              QWidget *parent = nullptr);
    // A drop-down; its label always floats.
    FormField(const QString &icon, const QString &label, QComboBox *comboBox,
              QWidget *parent = nullptr);

    QString label() const;
    QLineEdit *lineEdit() const { return m_lineEdit; }
    QComboBox *comboBox() const { return m_comboBox; }
    QString text() const;

    void setPrefix(const QString &prefix);
    QString prefix() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build(const QString &icon, const QString &label, QWidget *input);
    void updateLabel();

    QLabel *m_caption = nullptr;
    QLabel *m_prefix = nullptr;
    QLineEdit *m_lineEdit = nullptr;
    QComboBox *m_comboBox = nullptr;
    QString m_label;
};
