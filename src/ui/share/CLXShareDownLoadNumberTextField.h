#pragma once
// The download-limit value of the share settings: digits only (the number
// formatter of the sign-in fields). It only shows the limit chosen from the
// pull-down, so it is read-only: nothing would read a typed number back.

#include <QLineEdit>

class CLXInputNumberFormat;

class CLXShareDownLoadNumberTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit CLXShareDownLoadNumberTextField(QWidget* parent = nullptr);
    void setup();
    CLXInputNumberFormat* formatter() const { return m_format; }

private:
    CLXInputNumberFormat* m_format = nullptr;
};
