#pragma once
// The image preview: a window over the main window that shows the images of a list
// one at a time, first the cloud's large thumbnail, then on request the whole file.
// It pages without wrapping, zooms with the wheel (steps of the square root of two
// between about 0.09 and 16) or a slider, turns the image by quarter turns, toggles
// between its normal and its zoomed size, and offers a retry after a failed load.
//
// Two forms: one cloud (the page's manager) or items of several clouds (each
// image's manager looked up by its drive). The preview listens only to answers
// about the image it shows, and once closed it hears nothing at all. Pictures are
// decoded away from the main thread under the image view's memory limit.

#include "hub/CLXBaseManager.h"
#include "platform/NotificationCenter.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXIKimageView.h"
#include "ui/windows/CLXUpgradeWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class CLXBorderRectAndColorView;
class CLXCirclLoadingView;
class CLXCustomView;
class CLXToolBarButton;
class QLabel;
class QScrollArea;
class QSlider;

class CLXPreviewWindowController : public QObject, public CLXPreviewDelegate, public CLXCanClickTextDelegate {
    Q_OBJECT
public:
    // One cloud: the images of a folder and its manager.
    CLXPreviewWindowController(const QList<CLXDriveModelPtr>& photos, const std::shared_ptr<CLXBaseManager>& manager,
                               const CLXDriveModelPtr& curEntity, QObject* parent = nullptr);
    // Several clouds: each image's manager is found by its drive.
    CLXPreviewWindowController(const QList<CLXDriveModelPtr>& photos, const CLXDriveModelPtr& curEntity,
                               QObject* parent = nullptr);
    ~CLXPreviewWindowController() override;

    // The image rows of a list, in its order.
    static QList<CLXDriveModelPtr> imagesOf(const QList<CLXDriveModelPtr>& rows);
    // Shows the window centred on `over` (the screen without it), modal for the
    // application; the controller deletes itself when the window closes.
    void showOver(QWidget* over);

    CLXUpgradeWindow* window() const { return m_window; }

    // ---- Loading
    void loadThumPicture();
    void loadThumImageComplete();
    void loadThumImageFail();
    void showPhotosWithisFailed(bool isFailed);

    // ---- Controls
    void scaleImageViewWithZoomFactor(double zoomFactor, bool isMax) override;
    bool textView(CLXCanClickText* textView, const QString& link, int charIndex) override;
    // The wheel's next zoom factor from z (up: towards larger).
    static double nextZoomFactor(double z, bool up);

    // ---- State (tests and screens look at them)
    CLXDriveModelPtr curEntity() const { return m_curEntity; }
    int currentIndex() const;
    bool isLoading() const { return m_isLoading; }
    bool isFailed() const;
    bool isFullScreen() const { return m_isZoomed; }
    CLXIKimageView* imageView() const { return m_imageView; }
    QLabel* imageTitle() const { return m_imageTitle; }
    QLabel* leftRightLabel() const { return m_leftRightLabel; }
    QLabel* fullScreenLabel() const { return m_fullScreenLabel; }
    QLabel* roteLabel() const { return m_roteLabel; }
    QLabel* hdLabel() const { return m_hdLabel; }
    CLXToolBarButton* hdButton() const { return m_hdButton; }
    CLXToolBarButton* leftButton() const { return m_leftButton; }
    CLXToolBarButton* rightButton() const { return m_rightButton; }
    CLXToolBarButton* roteButton() const { return m_roteButton; }
    CLXToolBarButton* fullScreenBtn() const { return m_fullScreenBtn; }
    CLXToolBarButton* zoomMaxButton() const { return m_zoomMaxButton; }
    CLXCanClickText* loadAgainText() const { return m_loadAgainText; }
    QSlider* scaleSlider() const { return m_scaleSlider; }
    CLXCustomView* sliderBgView() const { return m_sliderBgView; }
    CLXCustomView* bottomView() const { return m_bottomView; }
    CLXCirclLoadingView* loadingIndicator() const { return m_loadingIndicator; }

    static constexpr double kMinZoom = 0.125;
    static constexpr double kMaxZoom = 11.313794;

public slots:
    // The tool bar buttons call these by name.
    void loadOriginalImage(QObject* sender = nullptr);
    void doLeftButton(QObject* sender = nullptr);
    void doRightButton(QObject* sender = nullptr);
    void doZoom(QObject* sender = nullptr);
    void doScaleSliderClick(int value);
    void rotateLeft(QObject* sender = nullptr);
    void rotateRight(QObject* sender = nullptr);
    void doZoomWindow(QObject* sender = nullptr);
    void doZoomDefaultWindow(QObject* sender = nullptr);
    void closeWindow(QObject* sender = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ThumbBridge;
    class Content;
    void awakeFromNib();
    void setBottomViewContentFrame();
    void layoutContent();
    void showTitle();
    void showPosition();
    void startSpinner(bool centredInArea);
    std::shared_ptr<CLXBaseManager> managerForCurrent();
    void decodeAndShow(const QByteArray& head, const QString& restPath);
    void openImage(const QImage& image);
    void showFailure();
    void page(int step);
    void toggleWindowZoom(bool zoomed);
    void windowClosing();
    void leaveManagers();

    QList<CLXDriveModelPtr> m_photoArray;
    CLXDriveModelPtr m_curEntity;
    // The item whose picture the view shows (a turn given to it stays with it).
    CLXDriveModelPtr m_shownEntity;
    std::shared_ptr<CLXBaseManager> m_baseManager;
    bool m_isOtherPreview = false;
    bool m_isLoading = false;
    bool m_failed = false;
    bool m_isZoomed = false;
    bool m_closed = false;
    quint64 m_loadNumber = 0;
    std::shared_ptr<ThumbBridge> m_thumb;
    // Every manager the preview became the thumbnail delegate of.
    QList<std::weak_ptr<CLXBaseManager>> m_managers;
    NotificationObservers m_observers;

    QPointer<CLXUpgradeWindow> m_window;
    // The window as the event filter sees it (also while it is being destroyed).
    QObject* m_windowObject = nullptr;
    QWidget* m_bgWhiteView = nullptr;
    CLXBorderRectAndColorView* m_topView = nullptr;
    QLabel* m_titleImageView = nullptr;
    QLabel* m_imageTitle = nullptr;
    QScrollArea* m_imageScrollView = nullptr;
    CLXIKimageView* m_imageView = nullptr;
    CLXCirclLoadingView* m_loadingIndicator = nullptr;
    CLXCanClickText* m_loadAgainText = nullptr;
    CLXCustomView* m_bottomView = nullptr;
    CLXToolBarButton *m_fullScreenBtn = nullptr, *m_zoomMaxButton = nullptr, *m_leftButton = nullptr,
                     *m_rightButton = nullptr, *m_roteButton = nullptr, *m_hdButton = nullptr;
    QLabel *m_fullScreenLabel = nullptr, *m_zoomLabel = nullptr, *m_leftRightLabel = nullptr, *m_roteLabel = nullptr,
           *m_hdLabel = nullptr;
    // The words beside the bar's buttons answer a click as their buttons do.
    QList<std::pair<QLabel*, CLXToolBarButton*>> m_labelButtons;
    CLXCustomView* m_sliderBgView = nullptr;
    QSlider* m_scaleSlider = nullptr;
};
