#pragma once
// The toast: a rounded panel with a 14-point icon and one line of text, centred
// together. Its kind (PromptType) picks the text colour; the waiting kind's owner
// gives it a spinning icon. Owners create it in code, place it and remove it.

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

class CLXImageLayer;

// The toast's kind: 0 success, 1 failure, any other value waiting.
enum class PromptType : int { Success = 0, Fail = 1, Wait = 2 };

class CLXPromptView : public QWidget {
    Q_OBJECT
public:
    explicit CLXPromptView(QWidget* parent = nullptr);

    // Both colours at once; no redraw (the text setter that follows redraws).
    void setFillColor(const QColor& fill, const QColor& border);
    // The icon; with isLoading it turns once a second without end, without it
    // any turning stops.
    void setImage(const QImage& image, bool isLoading);
    // Any number: values other than 0 and 1 are the waiting kind.
    void setTitleString(const QString& text, int promptEnum);
    void setTitleString(const QString& text, PromptType type) { setTitleString(text, static_cast<int>(type)); }

    QColor fillColor() const { return m_fillColor; }
    QColor borderColor() const { return m_borderColor; }
    QString textString() const { return m_textString; }
    int promptEnum() const { return m_promptEnum; }
    CLXImageLayer* loadImageLayer() const { return m_loadImageLayer; }

    // The skin key of the text colour of a kind.
    static QString titleColorKey(int promptEnum);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fillColor;
    QColor m_borderColor;
    QString m_textString;
    CLXImageLayer* m_loadImageLayer = nullptr;
    int m_promptEnum = 0;
};
