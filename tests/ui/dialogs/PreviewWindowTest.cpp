// The image preview against emulated Dropbox: loading, paging, zoom, the full image,
// failures, and what it does with answers that are not its own.
#include "DialogTestSupport.h"
#include "support/TestWait.h"

#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/dialogs/CLXPreviewWindowController.h"
#include "ui/windows/CLXUpgradeWindow.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>

using namespace dialogtest;

namespace {

std::string png(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

TEST(PreviewZoom, WheelStepsFromOneGoBySquareRootsOfTwoUpToTheirBounds)
{
    struct Case {
        bool up;
        int steps;
        double expected;
    };
    const Case cases[] = {
        {true, 1, 1.414214}, {true, 2, 2.0}, {true, 7, 11.3137}, {true, 8, 16.0}, {true, 12, 16.0},
        {false, 6, 0.125}, {false, 7, 0.0884}, {false, 10, 0.0884},
    };
    for (const Case& c : cases) {
        double z = 1.0;
        for (int i = 0; i < c.steps; ++i)
            z = CLXPreviewWindowController::nextZoomFactor(z, c.up);
        EXPECT_NEAR(z, c.expected, 0.001) << (c.up ? "up " : "down ") << c.steps;
    }
}

class PreviewTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        c = &link("dropbox");
        c->service->addFileWithContent("/P/a.png", png({400, 300}, Qt::red), "2024-03-01T10:00:00Z");
        c->service->addFileWithContent("/P/b.png", png({300, 200}, Qt::green), "2024-03-01T10:00:00Z");
        c->service->addFileWithContent("/P/c.png", png({200, 100}, Qt::blue), "2024-03-01T10:00:00Z");
        c->service->addFileWithContent("/P/notes.txt", "text", "2024-03-01T10:00:00Z");
        rows = listRows("/P");
        images = CLXPreviewWindowController::imagesOf(rows);
        ASSERT_EQ(images.size(), 3);
        // Every test starts with an empty thumbnail cache (drive ids repeat between tests).
        QDir(c->manager->photoSqlitePath()).removeRecursively();
        c->manager->readSqlite();
    }
    void TearDown() override
    {
        delete preview.data();
        DialogFixture::TearDown();
    }

    QList<CLXDriveModelPtr> listRows(const QString& folder)
    {
        struct Rows : CLXDriveDelegate {
            QList<CLXDriveModelPtr> rows;
            bool done = false;
            void loadDriveComplete(const QVariantList& list, DriveEvent) override
            {
                rows = DriveResultList::rowsOf(list);
                done = true;
            }
        };
        auto receiver = std::make_shared<Rows>();
        c->manager->recursiveDirectoryContentsDicsFor(folder, false, receiver);
        EXPECT_TRUE(waitUntil([&] { return receiver->done; }));
        std::sort(receiver->rows.begin(), receiver->rows.end(),
                  [](const CLXDriveModelPtr& a, const CLXDriveModelPtr& b) { return a->fileName() < b->fileName(); });
        return receiver->rows;
    }

    CLXPreviewWindowController* open(const CLXDriveModelPtr& first)
    {
        preview = new CLXPreviewWindowController(images, c->manager, first);
        preview->showOver(window->widget());
        return preview;
    }
    bool loaded() const
    {
        return waitUntil([this] { return preview && !preview->isLoading(); });
    }
    size_t thumbnailRequests() const { return cloud.requestsTo(".*get_thumbnail.*").size(); }

    Cloud* c = nullptr;
    QList<CLXDriveModelPtr> rows;
    QList<CLXDriveModelPtr> images;
    QPointer<CLXPreviewWindowController> preview;
};

TEST_F(PreviewTest, PagesWithoutWrappingNeverWhileLoadingAndServesASeenImageFromTheCache)
{
    open(images[0]);
    EXPECT_TRUE(preview->isLoading());
    // Paging while the spinner turns does nothing.
    preview->doRightButton();
    EXPECT_EQ(preview->currentIndex(), 0);
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(preview->isFailed());
    EXPECT_FALSE(preview->imageView()->image().isNull());
    EXPECT_EQ(preview->imageTitle()->text(), "a.png");
    EXPECT_EQ(preview->leftRightLabel()->text(), "1 / 3");
    preview->doLeftButton();
    EXPECT_EQ(preview->currentIndex(), 0);
    for (int i = 1; i < 3; ++i) {
        QTest::mouseClick(preview->rightButton(), Qt::LeftButton);
        EXPECT_EQ(preview->currentIndex(), i);
        ASSERT_TRUE(loaded());
    }
    preview->doRightButton();
    EXPECT_EQ(preview->currentIndex(), 2);
    EXPECT_EQ(preview->leftRightLabel()->text(), "3 / 3");
    EXPECT_EQ(thumbnailRequests(), 3u);
    preview->closeWindow();
    ASSERT_TRUE(waitUntil([&] { return !preview; }));

    // A later preview of the same rows asks for nothing.
    open(images[1]);
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(preview->imageView()->image().isNull());
    EXPECT_EQ(thumbnailRequests(), 3u);
}

TEST_F(PreviewTest, TheFullImageComesOnceAndDisablesItsButton)
{
    open(images[0]);
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(preview->hdButton()->isEnabled());
    QTest::mouseClick(preview->hdButton(), Qt::LeftButton);
    EXPECT_TRUE(preview->isLoading());
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(preview->isFailed());
    EXPECT_FALSE(preview->hdButton()->isEnabled());
    EXPECT_EQ(preview->imageView()->image().size(), QSize(400, 300));
    EXPECT_TRUE(images[0]->isHaveOriginalImage());
}

TEST_F(PreviewTest, AFailureOffersARetryAndAnswersAboutOtherRowsAreIgnored)
{
    // A refusal the drive does not retry.
    fakecloud::Fault fault;
    fault.status = 409;
    fault.body = R"({"error_summary": "path/not_found/..", "error": {".tag": "path", "path": {".tag": "not_found"}}})";
    fault.count = 1;
    cloud.injectFault("POST", ".*get_thumbnail.*", fault);
    open(images[0]);
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(preview->isFailed());
    EXPECT_TRUE(preview->loadAgainText()->isVisibleTo(preview->window()));
    EXPECT_TRUE(preview->textView(preview->loadAgainText(), LocalizedText("NOData_ShareCreate_Retry"), 0));
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(preview->isFailed());
    EXPECT_FALSE(preview->loadAgainText()->isVisibleTo(preview->window()));

    // The page behind fails a thumbnail of another row while the preview loads.
    fakecloud::Fault slow;
    slow.delay = std::chrono::milliseconds(800);
    slow.passThrough = true;
    slow.count = 1;
    cloud.injectFault("POST", ".*get_thumbnail.*", slow);
    preview->doRightButton();
    ASSERT_TRUE(preview->isLoading());
    c->manager->thumDelegate()->loadThumImageFailWithModel(rows.last());
    EXPECT_TRUE(preview->isLoading());
    EXPECT_FALSE(preview->isFailed());
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(preview->isFailed());
}

TEST_F(PreviewTest, ClosingWhileLoadingIsSilent)
{
    fakecloud::Fault slow;
    slow.delay = std::chrono::milliseconds(800);
    slow.passThrough = true;
    slow.count = 1;
    cloud.injectFault("POST", ".*get_thumbnail.*", slow);
    open(images[0]);
    ASSERT_TRUE(preview->isLoading());
    preview->window()->close();
    ASSERT_TRUE(waitUntil([&] { return !preview; }));
    EXPECT_EQ(c->manager->thumDelegate(), nullptr);
    // The late answer lands on the row and nowhere else.
    ASSERT_TRUE(waitUntil([&] { return !images[0]->firstImageData().isEmpty(); }));
}

TEST_F(PreviewTest, ADriveWithoutThumbnailsFailsAtOnceAndAnOversizedImageIsRefused)
{
    c->drive->setDriveType("iclouddrive");
    open(images[0]);
    EXPECT_FALSE(preview->isLoading());
    EXPECT_TRUE(preview->isFailed());
    // The retry stays live and fails the same way.
    preview->textView(preview->loadAgainText(), LocalizedText("NOData_ShareCreate_Retry"), 0);
    EXPECT_TRUE(preview->isFailed());
    preview->closeWindow();
    ASSERT_TRUE(waitUntil([&] { return !preview; }));
    c->drive->setDriveType("dropbox");

    // 2000 x 2000 pixels take more than a one-megabyte limit once decoded.
    const QByteArray huge = QByteArray::fromStdString(png({2000, 2000}, Qt::gray));
    QTemporaryDir folder;
    const QString rest = folder.filePath("huge.rest");
    QFile file(rest);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(huge.mid(32));
    file.close();
    images[1]->setFirstImageData(huge.left(32));
    images[1]->setOtherImageDataPath(rest);
    const int limit = CLXIKimageView::decodingLimitMegabytes();
    CLXIKimageView::setDecodingLimitMegabytes(1);
    open(images[1]);
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(preview->isFailed());
    CLXIKimageView::setDecodingLimitMegabytes(limit);
}

TEST_F(PreviewTest, TheFullScreenButtonTogglesItsLookAndTheRotateButtonTurnsClockwise)
{
    open(images[0]);
    ASSERT_TRUE(loaded());
    const QString normal = preview->fullScreenLabel()->text();
    QTest::mouseClick(preview->fullScreenBtn(), Qt::LeftButton);
    EXPECT_TRUE(preview->isFullScreen());
    EXPECT_EQ(preview->fullScreenLabel()->text(), LocalizedText("Preview_Bottom_Defaultscreent"));
    QTest::mouseClick(preview->fullScreenBtn(), Qt::LeftButton);
    EXPECT_FALSE(preview->isFullScreen());
    EXPECT_EQ(preview->fullScreenLabel()->text(), normal);
    QTest::mouseClick(preview->roteButton(), Qt::LeftButton);
    EXPECT_NEAR(preview->imageView()->rotationAngle(), -M_PI / 2, 1e-9);
    // The slider sets the zoom.
    preview->doScaleSliderClick(2000);
    EXPECT_NEAR(preview->imageView()->zoomFactor(), 2.0, 1e-9);
}

TEST_F(PreviewTest, TheWordsBesideTheButtonsAnswerAsTheirButtonsAndTheCloseButtonLooksLive)
{
    open(images[0]);
    ASSERT_TRUE(loaded());
    // "Rotate": a quarter turn clockwise, as its icon gives.
    QLabel* rotate = preview->roteLabel();
    ASSERT_TRUE(rotate->isVisible());
    QTest::mouseClick(rotate, Qt::LeftButton, {}, rotate->rect().center());
    EXPECT_NEAR(preview->imageView()->rotationAngle(), -M_PI / 2, 1e-9);
    // "Original": the full image, once; then the word is refused like its button.
    QLabel* original = preview->hdLabel();
    QTest::mouseClick(original, Qt::LeftButton, {}, original->rect().center());
    EXPECT_TRUE(preview->isLoading());
    ASSERT_TRUE(loaded());
    EXPECT_EQ(preview->imageView()->image().size(), QSize(400, 300));
    EXPECT_FALSE(preview->hdButton()->isEnabled());
    QTest::mouseClick(original, Qt::LeftButton, {}, original->rect().center());
    EXPECT_FALSE(preview->isLoading());

    // The close button is drawn in colour, like the minimise and zoom buttons beside
    // it, not in the grey of a disabled control.
    CLXUpgradeWindow* frame = preview->window();
    ASSERT_NE(frame, nullptr);
    QWidget* close = frame->closeButton();
    ASSERT_NE(close, nullptr);
    const QColor middle = close->grab().toImage().pixelColor(close->width() / 2, close->height() / 2);
    EXPECT_GT(middle.red() - middle.green(), 80) << middle.name().toStdString();
}

} // namespace
