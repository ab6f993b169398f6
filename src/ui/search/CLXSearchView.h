#pragma once
// The search bar of the main page: the chosen cloud's image, an arrow that unfolds
// the filter rows (cloud, file type, date range, each with an arrow that opens
// its drop-down), the text field, and the search, clear and eye buttons. While a
// search runs a light sweeps along its lower edge. The bar decides nothing: every
// button reports to its delegate, the main page, which sizes the bar and sets its
// states. Three shapes: 288 x 38 folded, 480 x 38 open, 480 x 186 with the rows.

#include "hub/CLXCloudEntity.h"
#include "platform/NotificationCenter.h"

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class CLXDrawImageBtn;
class CLXLayer;
class CLXWhiteView;
class QLabel;

// The bar's delegate; unimplemented operations are skipped.
class CLXSearchViewDelegate {
public:
    virtual ~CLXSearchViewDelegate() = default;
    virtual void pullDownSearchView() {}
    virtual void pullDownSearchParameter(CLXDrawImageBtn* button) { Q_UNUSED(button); }
    virtual void startSearch(QObject* sender) { Q_UNUSED(sender); }
    virtual void clearSearch(QObject* sender) { Q_UNUSED(sender); }
    virtual void showOrCloseSearchResult(int eyeType) { Q_UNUSED(eyeType); }
};

// The bar's text field: Return posts "Search_enter".
class CLXSearchTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit CLXSearchTextField(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class CLXSearchView : public QWidget {
    Q_OBJECT
public:
    explicit CLXSearchView(QWidget* parent = nullptr);
    ~CLXSearchView() override;

    void setDelegate(CLXSearchViewDelegate* delegate) { m_delegate = delegate; }

    // 0 folded, 1 open, 2 open with the filter rows; redraws.
    int searchType() const { return m_searchType; }
    void setSearchType(int type);
    // 0 idle, 1 searching (the field, cloud image and arrow hide), 2 ended.
    int searchSate() const { return m_searchSate; }
    void setSearchSate(int state);
    // 1: the eye offers to show the results; anything else 0.
    int eyeType() const { return m_eyeType; }
    void setEyeState(int state);

    CLXCloudEntityPtr selectedCloudEntity() const { return m_selectedCloudEntity; }
    void setSelectedCloudEntity(const CLXCloudEntityPtr& entity) { m_selectedCloudEntity = entity; }
    // The chosen cloud's image beside the field.
    void setCloudImage(const QImage& image);
    QImage cloudImage() const { return m_cloudImage; }

    CLXSearchTextField* searchTextFiled() const { return m_searchTextFiled; }
    QLabel* cloudImageLabel() const { return m_cloudImageLabel; }
    CLXDrawImageBtn* pullDownBtn() const { return m_pullDownBtn; }
    CLXDrawImageBtn* searchBtn() const { return m_searchBtn; }
    CLXDrawImageBtn* clearSearchBtn() const { return m_clearSearchBtn; }
    CLXDrawImageBtn* eyeBtn() const { return m_eyeBtn; }
    CLXDrawImageBtn* namePullDownBtn() const { return m_rowButtons[0]; }
    CLXDrawImageBtn* typePullDownBtn() const { return m_rowButtons[1]; }
    CLXDrawImageBtn* timePullDownBtn() const { return m_rowButtons[2]; }
    CLXWhiteView* secondLineView() const { return m_lines[1]; }
    CLXWhiteView* thirdLineView() const { return m_lines[2]; }
    CLXWhiteView* fourthLineView() const { return m_lines[3]; }
    QLabel* cloudImageView() const { return m_cloudImageView; }
    QLabel* selectedNameTextFiled() const { return m_selectedNameTextFiled; }
    QLabel* selectedTypeTextFiled() const { return m_selectedTypeTextFiled; }
    QLabel* selectedTimeTextFiled() const { return m_selectedTimeTextFiled; }
    // The light track; on the bar only while a search runs.
    CLXWhiteView* searchBgView() const { return m_searchBgView; }
    // The moving light's layer (its animation is under "11").
    CLXLayer* lightLayer() const;
    // Removes the track and stops the light.
    void stopLight();

    // The searching line as drawn ("<searching text> <field text>").
    QString searchingLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void pullDown();
    void chooseParameter(CLXDrawImageBtn* button);
    void search(QObject* sender);
    void clearSearchContent();
    void openOrCloseEye();
    void setEyeImages();
    void layoutParts();
    void retranslate();

    CLXSearchViewDelegate* m_delegate = nullptr;
    int m_searchType = 0;
    int m_searchSate = 0;
    int m_eyeType = 0;
    CLXCloudEntityPtr m_selectedCloudEntity;
    QImage m_cloudImage;

    CLXSearchTextField* m_searchTextFiled = nullptr;
    QLabel* m_cloudImageLabel = nullptr;
    CLXDrawImageBtn* m_pullDownBtn = nullptr;
    CLXDrawImageBtn* m_searchBtn = nullptr;
    CLXDrawImageBtn* m_clearSearchBtn = nullptr;
    CLXDrawImageBtn* m_eyeBtn = nullptr;
    CLXDrawImageBtn* m_rowButtons[3] = {};
    QLabel* m_captions[3] = {};
    CLXWhiteView* m_lines[4] = {};
    QLabel* m_cloudImageView = nullptr;
    QLabel* m_selectedNameTextFiled = nullptr;
    QLabel* m_selectedTypeTextFiled = nullptr;
    QLabel* m_selectedTimeTextFiled = nullptr;
    CLXWhiteView* m_searchBgView = nullptr;
    QWidget* m_light = nullptr;
    NotificationObservers m_observers;
};
