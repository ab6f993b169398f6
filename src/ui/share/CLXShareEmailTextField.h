#pragma once
// The share dialog's e-mail box: plain text that wraps, reporting every edit as
// "Share TextFiled Change" (object: the field) so the dialog can grow the box.

#include <QPlainTextEdit>

class CLXShareEmailTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CLXShareEmailTextField(QWidget* parent = nullptr);
    void setPlaceholder(const QString& text) { setPlaceholderText(text); }
    QString stringValue() const { return toPlainText(); }

    static inline const QString kChangeNotification = QStringLiteral("Share TextFiled Change");
};
