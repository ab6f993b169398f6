#pragma once
// A two-digit number field of the sync schedule: hours (up to 23), minutes or
// seconds (up to 59), or the day of a monthly run (up to 31). It takes digits only
// and rewrites what is typed into at most two digits under its maximum, padded to
// two unless a backspace was pressed in it. Taking the focus asks the editor to
// open the matching picker.

#include <QLineEdit>
#include <QPointer>

class CLXTimeTextFeild;

class CLXTimeFieldDelegate {
public:
    virtual ~CLXTimeFieldDelegate() = default;
    virtual void pickerDateClick(CLXTimeTextFeild* field) { }
    virtual void pickerTimeClick(CLXTimeTextFeild* field) { }
};

class CLXTimeTextFeild : public QLineEdit {
    Q_OBJECT
public:
    explicit CLXTimeTextFeild(QWidget* parent = nullptr);

    bool isHour() const { return m_isHour; }
    void setIsHour(bool value) { m_isHour = value; }
    bool isDatePicker() const { return m_isDatePicker; }
    void setIsDatePicker(bool value) { m_isDatePicker = value; }
    bool isDeleting() const { return m_isDeleting; }
    // A QObject answering CLXTimeFieldDelegate; held weakly.
    void setTimeDelegate(QObject* delegate) { m_timeDelegate = delegate; }
    int maximum() const { return m_isHour ? 23 : m_isDatePicker ? 31 : 59; }

    // The text a typed text becomes.
    static QString rewritten(const QString& typed, int maximum, bool deleting);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void textWasEdited(const QString& text);

    bool m_isHour = false;
    bool m_isDatePicker = false;
    bool m_isDeleting = false;
    QPointer<QObject> m_timeDelegate;
};
