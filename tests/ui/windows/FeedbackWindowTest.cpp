// The feedback window against the emulated account server: the log archive as the
// first row, the attachment limits, the layouts by row count, the form check, the
// send with its uploads, the stop, and the failures.
#include "support/TestWait.h"
#include "../UiTestSupport.h"

#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/model/CLXDriveModel.h"
#include "core/Endpoints.h"
#include "core/LocalizedText.h"
#include "emulator/AccountServer.h"
#include "emulator/FakeCloud.h"
#include "hub/CLXCloudManager.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXLoginButton.h"
#include "ui/controls/DesignGeometry.h"
#include "ui/controls/HoverButton.h"
#include "ui/windows/CLXSendLogWindowController.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTemporaryDir>

#include <memory>

namespace {


using uitest::click;

// Builds the archive location the window is expected to use under the documents folder, so tests
// can compare the first row, the send path and the reveal request against one value.
QString archivePath()
{
    return QDir(AppPaths::documentsDirectory()).filePath("OrvaneSendLogs/LogFile.zip");
}

class FeedbackTest : public ::testing::Test {
protected:
    // Order matters: the emulator must be running before the account server is built on it, and
    // the endpoint override must point at it before sign-in, or the login would go elsewhere. The
    // recorder keeps only reveal requests, so tests can check which file was shown in the file
    // manager without opening one.
    void SetUp() override
    {
        ASSERT_TRUE(cloud.start());
        server = std::make_unique<fakecloud::AccountServer>(cloud);
        Endpoints::setOverrideBase(QString::fromStdString(cloud.baseUrl()));
        server->addUser("ann@example.com", "secret-pw");
        Workspace::setRecorder([this](Workspace::Action action, const QString& path) {
            if (action == Workspace::Action::RevealFile)
                revealed << path;
        });
        session = CLXCloudManager::singleton().driveManager();
        ASSERT_TRUE(session);
        // The login is asynchronous, so the fixture waits until the session reports a signed-in
        // user before any test opens the window.
        session->userLoginWithEmail("ann@example.com", "secret-pw", false, {}, false);
        ASSERT_TRUE(waitFor([&] { return session->isUserLogin(); }));
        ASSERT_TRUE(files.isValid());
    }
    // The window goes first so nothing it started still talks to the session or the server while
    // they are being torn down. The override is cleared last so later fixtures start from the real
    // endpoints.
    void TearDown() override
    {
        window.reset();
        CLXCloudManager::singleton().logoutAccount();
        Workspace::setRecorder({});
        server.reset();
        cloud.stop();
        Endpoints::setOverrideBase({});
    }

    // Opens the window and waits for its archive step.
    CLXSendLogWindowController* open()
    {
        // A new window replaces any earlier one. EXPECT rather than ASSERT is used because the
        // function returns a value, and the wait lets every test start after the archive row has
        // been added.
        window = std::make_unique<CLXSendLogWindowController>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(waitFor([&] { return window->archiveStepDone(); }));
        return window.get();
    }
    // Removes every row through its remove button.
    void removeAll()
    {
        // The row list is read again on each pass because each click removes the front row. The
        // loop ends only if every click really removes one.
        while (!window->rowViews().empty())
            click(window->rowViews().front()->closeButton());
    }
    // Writes exactly size bytes of 'x' under the temporary folder, so size limits can be hit to
    // the byte; e.g. 1024 * 1024 + 1 is one byte over 1 MiB. Reusing a name overwrites the earlier
    // file.
    QString file(const QString& name, qint64 size)
    {
        const QString path = files.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(size, 'x'));
        return path;
    }
    // nameCounter keeps names unique across calls, so a later batch never overwrites an earlier
    // one. The first batch(2) gives f0_0.txt and f1_1.txt, and a following batch(1) gives
    // f2_0.txt.
    QStringList batch(int count, qint64 size = 10)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << file(QStringLiteral("f%1_%2.txt").arg(nameCounter++).arg(i), size);
        return paths;
    }
    void fill(const QString& title, const QString& description)
    {
        window->inputTitleStr()->setText(title);
        window->inputSubTiltleStr()->setPlainText(description);
    }
    // Reads back every request the emulator recorded on the feedback route and parses each body as
    // a JSON object. Tests take the count before and after a send to see whether exactly one went
    // out.
    std::vector<QVariantMap> feedbackBodies() const
    {
        std::vector<QVariantMap> bodies;
        for (const auto& request : cloud.requestsTo(std::string(fakecloud::AccountServer::kApiPrefix) + "/feedback"))
            bodies.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).toVariant().toMap());
        return bodies;
    }
    // Besides being visible with the localized text, the line must sit at design position (0, 4),
    // so a misplaced error line fails too.
    bool errorShows(const char* key) const
    {
        return window->errorString()->isVisible() && window->errorString()->text() == LocalizedText(key) &&
               DesignGeometry::designFrame(window->errorString()).topLeft() == QPointF(0, 4);
    }

    fakecloud::FakeCloud cloud;
    std::unique_ptr<fakecloud::AccountServer> server;
    std::shared_ptr<LoginAuthorizationDrive> session;
    std::unique_ptr<CLXSendLogWindowController> window;
    QTemporaryDir files;
    QStringList revealed;
    int nameCounter = 0;
};

} // namespace

TEST_F(FeedbackTest, TheSubjectLabelKeepsAGapBelowTheDescriptionInEveryLanguage)
{
    // Ink rows of the window's picture across the description's columns.
    const auto inkRows = [](const QImage& picture, int left, int right, int top, int bottom) {
        // Each row is recorded once: the scan stops at the first pixel darker than gray 150, so
        // the list holds ascending row numbers that carry any ink.
        QList<int> rows;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (qGray(picture.pixel(x, y)) < 150) {
                    rows << y;
                    break;
                }
        return rows;
    };
    for (const char* language : {"en", "de", "fr", "es", "ja", "ar"}) {
        SCOPED_TRACE(language);
        // The language is set before the window is built, so each window lays out its labels in
        // that language.
        UserDefaults::standard().setObject("AppleLanguages", QStringList({language}));
        open();
        auto* description = window->findChild<QLabel*>("subTitleStr");
        auto* subject = window->findChild<QLabel*>("middleTitleStr");
        auto* box = window->findChild<QWidget*>("titleDottedLineView");
        ASSERT_TRUE(description && subject && box);
        const QImage picture = uitest::picture(window.get());
        const QPoint at = description->mapTo(window.get(), QPoint(0, 0));
        // The scan covers the description's columns from its top down to the bottom of the subject
        // label, so both texts fall into one list of ink rows.
        const QList<int> text = inkRows(picture, at.x(), at.x() + description->width(), at.y(), subject->mapTo(window.get(), QPoint(0, 0)).y() + subject->height());
        ASSERT_FALSE(text.isEmpty());
        // The description's last line and the subject's first ink are two lines apart.
        int gapStart = -1, gapEnd = -1;
        // Keeps the widest jump between consecutive ink rows. With rows 10, 11, 12, 30 the gap is
        // 12 to 30. Starting from -1 and -1 gives width zero, so the first real jump always
        // replaces it.
        for (int i = 1; i < text.size(); ++i)
            if (text[i] - text[i - 1] > gapEnd - gapStart) {
                gapStart = text[i - 1];
                gapEnd = text[i];
            }
        const int subjectTop = subject->mapTo(window.get(), QPoint(0, 0)).y();
        EXPECT_LT(gapStart, subjectTop) << "the description runs into the subject label";
        EXPECT_GE(gapEnd - gapStart, 6) << "description ink ends at " << gapStart << ", subject ink starts at " << gapEnd;
        EXPECT_GE(box->y(), subject->y() + subject->height());
        // Each language gets a fresh window, and English is restored afterwards so later tests see
        // the default labels.
        window.reset();
    }
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
}

TEST_F(FeedbackTest, TheLogArchiveIsTheFirstRowAndReplacesAnEarlierOne)
{
    // An older archive with plain text is put in place first, so the checks below can tell whether
    // the window replaced it.
    QDir().mkpath(QFileInfo(archivePath()).path());
    QFile old(archivePath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier report");
    old.close();

    open();
    ASSERT_EQ(window->dataSource().size(), 1u);
    EXPECT_EQ(window->dataSource()[0]->localPath(), archivePath());
    EXPECT_EQ(window->sendLogPath(), archivePath());
    QFile placed(archivePath());
    ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
    // A zip archive begins with the bytes "PK", so the text file written above has been replaced
    // by a real archive.
    EXPECT_TRUE(placed.read(2) == "PK");
    EXPECT_EQ(QFile::permissions(archivePath()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_EQ(revealed, QStringList{archivePath()});
    // 358 by 484 is the one-row size, the same size the layout checks below expect for a single
    // row.
    EXPECT_EQ(window->size(), QSize(358, 484));
    EXPECT_EQ(window->rowViews()[0]->titleField()->text(), "LogFile.zip");

    // A chosen file follows the archive.
    window->addItemsDelay({file("notes.txt", 100)});
    ASSERT_EQ(window->dataSource().size(), 2u);
    EXPECT_EQ(window->dataSource()[1]->localPath(), files.filePath("notes.txt"));
}

TEST_F(FeedbackTest, AnArchiveIsPlacedOnlyInAPlainFolderAndNeverThroughALink)
{
    QTemporaryDir documents;
    const QString elsewhere = files.filePath("elsewhere");
    QDir().mkpath(elsewhere);
    auto zip = [&] { return file("LogFile.zip", 64); };

    // A missing source and an empty documents path both give an empty result rather than a placed
    // archive.
    EXPECT_TRUE(CLXSendLogWindowController::placeArchive(files.filePath("missing.zip"), documents.path()).isEmpty());
    EXPECT_TRUE(CLXSendLogWindowController::placeArchive(zip(), QString()).isEmpty());

    // A link in place of the folder is removed, and the link's target stays empty.
    ASSERT_TRUE(QFile::link(elsewhere, documents.filePath("OrvaneSendLogs")));
    const QString placed = CLXSendLogWindowController::placeArchive(zip(), documents.path());
    EXPECT_EQ(placed, documents.filePath("OrvaneSendLogs/LogFile.zip"));
    EXPECT_FALSE(QFileInfo(documents.filePath("OrvaneSendLogs")).isSymLink());
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    // Neither read nor search rights are left for others on the recreated folder.
    EXPECT_EQ(QFile::permissions(documents.filePath("OrvaneSendLogs")) & (QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions());

    // A link in place of the archive is removed, not written through.
    const QString target = files.filePath("target.txt");
    file("target.txt", 5);
    QFile::remove(placed);
    // The archive name now points at a 5-byte file. Writing through the link would change that
    // file's size, which the last check rules out.
    ASSERT_TRUE(QFile::link(target, placed));
    EXPECT_EQ(CLXSendLogWindowController::placeArchive(zip(), documents.path()), placed);
    EXPECT_FALSE(QFileInfo(placed).isSymLink());
    EXPECT_EQ(QFileInfo(target).size(), 5);
}

TEST_F(FeedbackTest, BatchesAreRefusedBeyondTheLimitsAndTheWindowFollowsTheRowCount)
{
    open();
    removeAll();
    // 444 is the height with no rows, after the archive row is removed too.
    EXPECT_EQ(window->size(), QSize(358, 444));

    struct Step {
        int files;
        qint64 bytesEach;
        bool accepted;
        int rowsAfter;
    };
    // The steps depend on each other: each one starts from the rows the step before left behind,
    // and a refused batch adds no rows at all.
    const Step steps[] = {
        {5, 10, false, 0},          // more than 4 at once
        {4, 10, true, 4},           // a list of at most 4 takes 4 more
        {4, 10, true, 8},           // so 4 grows to 8
        {1, 10, false, 8},          // once it holds 5 or more, nothing more
    };
    for (const Step& step : steps) {
        window->addItemsDelay(batch(step.files, step.bytesEach));
        EXPECT_EQ(int(window->dataSource().size()), step.rowsAfter);
        EXPECT_EQ(window->allFileCount(), step.rowsAfter);
        if (step.accepted)
            EXPECT_FALSE(window->errorString()->isVisible());
        else
            EXPECT_TRUE(errorShows("FeedBackControl_UploadWarnTips"));
    }
    removeAll();

    // 2 MiB in a batch is the most, whatever the list already holds.
    window->addItemsDelay({file("a.bin", 1024 * 1024), file("b.bin", 1024 * 1024)});
    EXPECT_EQ(window->dataSource().size(), 2u);
    window->addItemsDelay({file("c.bin", 1024 * 1024), file("d.bin", 1024 * 1024 + 1)});
    EXPECT_TRUE(errorShows("FeedBackControl_UploadWarnTips"));
    EXPECT_EQ(window->dataSource().size(), 2u);
    // The next attempt hides the line first.
    window->addItemsDelay({file("e.txt", 1)});
    EXPECT_FALSE(window->errorString()->isVisible());
    removeAll();

    // Sizes and positions by rows, as rows come and go.
    struct Layout {
        int rows;
        QSize size;
        QRectF list;  // empty: unchanged
    };
    // Frames are compared in design coordinates, the same measure errorShows uses.
    auto listFrame = [&] { return DesignGeometry::designFrame(window->tableViewScrollView()); };
    window->addItemsDelay(batch(1));
    EXPECT_EQ(window->size(), QSize(358, 484));
    window->addItemsDelay(batch(2));
    // Three rows make the window 544 high, and the list grows to 120.
    EXPECT_EQ(window->size(), QSize(358, 544));
    EXPECT_EQ(listFrame(), QRectF(14, 43, 320, 120));
    click(window->rowViews().back()->closeButton());
    // Going from three rows to two keeps the three-row height; only the bottom buttons move, to y
    // 30 in design units.
    EXPECT_EQ(window->size(), QSize(358, 544));
    EXPECT_EQ(DesignGeometry::designFrame(window->bottomButtonView()).topLeft(), QPointF(0, 30));
    click(window->rowViews().back()->closeButton());
    // One row brings back 484 and a list 70 high, and no rows brings back 444. The minimum and
    // maximum sizes stay equal, so the user cannot resize the window.
    EXPECT_EQ(window->size(), QSize(358, 484));
    EXPECT_EQ(listFrame(), QRectF(14, 30, 320, 70));
    click(window->rowViews().back()->closeButton());
    EXPECT_EQ(window->size(), QSize(358, 444));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
}

TEST_F(FeedbackTest, TheFormIsCheckedBeforeAnythingIsSent)
{
    open();
    removeAll();
    // s254 is unused below; the cases build their strings from the lengths in the table.
    const QString s254(254, 'T');
    struct Case {
        int title;
        int description;
        const char* error;  // null: sent
    };
    // Each case gives a title and a description length. An empty title reports the null tip
    // whatever the description, and a title with an empty description reports the description tip.
    // The limits are title 254 but not 255, and description 11 to 40000 inclusive.
    const Case cases[] = {
        {0, 50, "FeedBackControl_SubmitNullErrorTip"},
        {0, 0, "FeedBackControl_SubmitNullErrorTip"},
        {300, 0, "FeedBackControl_DescriptionNullErrorTip"},
        {255, 11, "FeedBackControl_SubmitTitleErrorTip"},
        {20, 10, "FeedBackControl_SubmitDescriptErrorTip"},
        {20, 40001, "FeedBackControl_SubmitDescriptErrorTip"},
        {254, 11, nullptr},
        {1, 40000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.title << " / " << c.description);
        fill(QString(c.title, 'T'), QString(c.description, 'd'));
        // The count is taken before each press, so only a request caused by this case is counted.
        const size_t before = feedbackBodies().size();
        click(window->sendLogBtn());
        if (c.error) {
            EXPECT_TRUE(errorShows(c.error));
            // A refused form has not started a send, so the window is not in its sending state.
            EXPECT_FALSE(window->isCloseWindow());
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return window->successView()->isVisible(); }));
        EXPECT_EQ(feedbackBodies().size(), before + 1);
        EXPECT_EQ(feedbackBodies().back().value("title").toString().size(), c.title);
        // A fresh window for the next case.
        window.reset();
        open();
        removeAll();
    }
}

TEST_F(FeedbackTest, EveryUploadReportsBeforeOneFeedbackGoesOutWithTheAddressesThatArrived)
{
    open();
    removeAll();
    window->addItemsDelay(batch(3, 2048));
    // The injected 422 makes one of the three uploads fail, as the counts below expect. The
    // feedback is still sent, but it carries only the two addresses that arrived.
    cloud.injectFault("POST", std::string(fakecloud::AccountServer::kApiPrefix) + "/common/file",
                      fakecloud::Fault{.status = 422, .body = R"({"message":"The given data was invalid."})"});
    fill("It stopped", "The list did not refresh after a rename.");
    click(window->sendLogBtn());
    // The sending state is already set right after the press, before any reply has come back.
    EXPECT_TRUE(window->isSending());
    // A second press during the send changes nothing.
    click(window->sendLogBtn());
    ASSERT_TRUE(waitFor([&] { return window->successView()->isVisible(); }));
    const auto bodies = feedbackBodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].value("file").toStringList().size(), 2);
    EXPECT_EQ(window->urlAry().size(), 2);
    int done = 0, failed = 0;
    for (const auto& row : window->dataSource()) {
        done += row->state() == TransferState::Uploaded;
        failed += row->state() == TransferState::UploadFailed;
    }
    EXPECT_EQ(done, 2);
    EXPECT_EQ(failed, 1);
    // The success panel fills the whole background view, so no part of the form shows around it.
    EXPECT_EQ(window->successView()->geometry(), window->bgView()->rect());

    // The success panel's Close closes the window.
    click(window->closeBtn());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(FeedbackTest, CancelStopsASendWhoseLateRepliesAreIgnored)
{
    open();
    removeAll();
    window->addItemsDelay(batch(2, 1024));
    const std::string upload = std::string(fakecloud::AccountServer::kApiPrefix) + "/common/file";
    // Both uploads are held for 800 ms but still reach the server (passThrough), so their replies
    // come back after the Cancel below.
    cloud.injectFault("POST", upload,
                      fakecloud::Fault{.count = 2, .delay = std::chrono::milliseconds(800), .passThrough = true});
    const auto hubDelegate = session->delegate();
    fill("Slow", "Uploads take their time here.");
    click(window->sendLogBtn());
    // While a send runs, Cancel stops it rather than closing the window, as the states here and
    // below show.
    ASSERT_TRUE(window->isCloseWindow());
    for (const auto& row : window->dataSource())
        EXPECT_EQ(row->state(), TransferState::UploadWaiting);

    click(window->canCelBtn());
    EXPECT_FALSE(window->isCloseWindow());
    EXPECT_TRUE(window->isStopSend());
    for (CLXSendLogTableCellView* row : window->rowViews())
        EXPECT_TRUE(row->closeButton()->isVisible());
    // Waiting until the server has both files, plus 300 ms more, gives the late replies time to
    // arrive. None of them may bring up the success panel, an error or a feedback request, and
    // every row must be back to Idle.
    ASSERT_TRUE(waitFor([&] { return server->uploadedFileNames().size() == 2; }));
    QTest::qWait(300);
    EXPECT_FALSE(window->successView()->isVisible());
    EXPECT_FALSE(window->errorString()->isVisible());
    EXPECT_TRUE(feedbackBodies().empty());
    for (const auto& row : window->dataSource())
        EXPECT_EQ(row->state(), TransferState::Idle);
    // The hub kept the session's replies all along.
    EXPECT_EQ(session->delegate(), hubDelegate);

    // A second Cancel closes.
    click(window->canCelBtn());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(FeedbackTest, WithoutASignInTheErrorLineShowsAndSubmitIsFreeAgain)
{
    open();
    removeAll();
    // The sign-out happens after the window is open, so the failure comes from the send itself and
    // not from opening the window.
    CLXCloudManager::singleton().logoutAccount();
    fill("Signed out", "Nothing can be sent now.");
    click(window->sendLogBtn());
    ASSERT_TRUE(waitFor([&] { return errorShows("FeedBackControl_ErrorTip"); }));
    EXPECT_FALSE(window->isSending());
    // After the failure the button reads Submit again and is not sending, so the user can try
    // again.
    EXPECT_EQ(window->sendLogBtn()->buttonTitle(), LocalizedText("Button_Submit"));
    // Still a send that failed: Cancel first returns to editing.
    EXPECT_TRUE(window->isCloseWindow());
    click(window->canCelBtn());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(FeedbackTest, ASendOutlivesItsClosedWindow)
{
    open();
    removeAll();
    window->addItemsDelay(batch(1, 512));
    // The upload is held for 500 ms, long enough for the window to be closed and destroyed while
    // it is still on its way.
    cloud.injectFault("POST", std::string(fakecloud::AccountServer::kApiPrefix) + "/common/file",
                      fakecloud::Fault{.delay = std::chrono::milliseconds(500), .passThrough = true});
    fill("Closed early", "The window closes during the send.");
    click(window->sendLogBtn());
    window->close();
    window.reset();
    // The feedback request still arrives with the one upload's address, so the send finishes
    // without its window.
    ASSERT_TRUE(waitFor([&] { return feedbackBodies().size() == 1; }));
    EXPECT_EQ(feedbackBodies()[0].value("file").toStringList().size(), 1);
}
