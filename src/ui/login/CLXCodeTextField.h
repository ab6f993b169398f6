#pragma once
// The typing surface of a six-digit two-step code: one field per digit, the line
// under a digit, and the number rule that keeps letters out.
//
// A digit field reports what the user did on the default centre, with
// {"codeTag": its position 1 to 6} as the notification's object:
//   "Edit_code"      a change left exactly one character
//   "Delete_code"    a backspace that emptied it, or a backspace in an empty field
//   "Code_enterKey"  Return (no object)
// A second character typed into a full field is dropped.

#include <QLineEdit>
#include <QValidator>
#include <QWidget>

#include <cstdint>

// Lets only numbers up to max into a field. Deletions and same-length
// replacements pass unchecked; a longer text must parse as a number, not
// negative and not above max.
class CLXInputNumberFormat : public QValidator {
    Q_OBJECT
public:
    static constexpr std::uint64_t kDefaultMax = 9223372036854775807ULL;

    explicit CLXInputNumberFormat(QObject* parent = nullptr);

    std::uint64_t max() const { return m_max; }
    void setMax(std::uint64_t value) { m_max = value; }

    // The rule itself: the proposed text against the text before the edit.
    bool isPartialStringValid(const QString& proposed, const QString& original) const;

    // The text the next proposal is compared with (the field keeps it current).
    void setOriginalString(const QString& text) { m_original = text; }
    State validate(QString& input, int& pos) const override;

private:
    std::uint64_t m_max = kDefaultMax;
    QString m_original;
};

class CLXCodeTextField : public QLineEdit {
    Q_OBJECT
public:
    static const QString EditCode;     // "Edit_code"
    static const QString DeleteCode;   // "Delete_code"
    static const QString CodeEnterKey; // "Code_enterKey"

    explicit CLXCodeTextField(QWidget* parent = nullptr);

    int codeTag() const { return m_codeTag; }
    void setCodeTag(int tag) { m_codeTag = tag; }
    CLXInputNumberFormat* formatter() const { return m_format; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void textDidChange(const QString& text);
    void postCode(const QString& name);

    CLXInputNumberFormat* m_format = nullptr;
    int m_codeTag = 0;
    bool m_isDeleting = false;
};

// A 1-point line in the skin's line colour along the bottom edge.
class CLXCodeBottomLine : public QWidget {
    Q_OBJECT
public:
    explicit CLXCodeBottomLine(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};
