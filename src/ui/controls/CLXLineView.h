#pragma once
// A view filled with one of four line colours; sized thin, it is a separator.

#include <QWidget>

class CLXLineView : public QWidget {
    Q_OBJECT
public:
    explicit CLXLineView(QWidget* parent = nullptr);

    // The first set flag picks the colour: text line, table line, blue; else the
    // window line colour.
    bool isTextLine() const { return m_isTextLine; }
    void setIsTextLine(bool value) { m_isTextLine = value; }
    bool isTableViewLine() const { return m_isTableViewLine; }
    void setIsTableViewLine(bool value) { m_isTableViewLine = value; }
    bool isBuleLine() const { return m_isBuleLine; }
    void setIsBuleLine(bool value) { m_isBuleLine = value; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isTextLine = false;
    bool m_isTableViewLine = false;
    bool m_isBuleLine = false;
};
