#pragma once
// The "analyzing" emblem shown while items are prepared for upload: a ring that
// turns from the first time the view shows until it is destroyed, and an emblem
// over it.

#include <QWidget>

class CLXImageLayer;

class CLXAnalysisView : public QWidget {
    Q_OBJECT
public:
    explicit CLXAnalysisView(QWidget* parent = nullptr);
    ~CLXAnalysisView() override;

    // Null until the view first shows.
    CLXImageLayer* layer1() const { return m_layer1; }
    CLXImageLayer* layer2() const { return m_layer2; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void place();

    CLXImageLayer* m_layer1 = nullptr;
    CLXImageLayer* m_layer2 = nullptr;
};
