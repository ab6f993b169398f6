#pragma once
// A background with variants, the first that applies winning: the sync editor's
// (no fill, a 2-point rule near the top and bottom), the preview window's bottom
// bar (rounded by 3), a pill (rounded by half its size) and a plain rectangle.

#include <QWidget>

class CLXCustomView : public QWidget {
    Q_OBJECT
public:
    explicit CLXCustomView(QWidget* parent = nullptr);

    bool isSyncView() const { return m_isSyncView; }
    void setIsSyncView(bool value) { m_isSyncView = value; }
    bool isPreview() const { return m_isPreview; }
    void setIsPreview(bool value) { m_isPreview = value; }
    // Stores and redraws.
    bool isCircleView() const { return m_isCircleView; }
    void setIsCircleView(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isSyncView = false;
    bool m_isPreview = false;
    bool m_isCircleView = false;
};
