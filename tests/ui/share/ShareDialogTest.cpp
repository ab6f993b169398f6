// The share dialog against the emulator: a new link from a file page, failure and
// retry, copy, e-mail, the social pages, the settings with their pull-downs and Save.
#include "ShareTestSupport.h"

#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXDrawImageBtn.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/login/CLXOtherLoginbutton.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/share/CLXShareAlertViewController.h"
#include "ui/share/CLXShareDownLoadNumberTextField.h"
#include "ui/share/CLXShareEmailTextField.h"

#include <QClipboard>
#include <QLabel>
#include <QUrlQuery>

namespace {

using Content = CLXShareAlertViewController::Content;
// Path pattern for one segment after share_file. It matches the POST that creates a share and the
// PATCH that saves its settings, so both injectFault and bodies use it. The e-mail tests use their
// own pattern for the e-mail path.
const std::string kCreate = "/account/api/share_file/[^/]+";

// Each test gets a new dialog on top of the shared share fixture. Members such as host, window,
// cloud, content, email, driveID, opened, file, bodies, t and waitUntil are not declared here and
// come from ShareFixture.
class ShareDialogTest : public ShareFixture {
protected:
    void SetUp() override
    {
        ShareFixture::SetUp();
        // Built after the base SetUp, so the signed-out fixture state and the emulator already
        // exist when the dialog is created.
        dialog = std::make_unique<CLXShareAlertViewController>();
    }
    void TearDown() override
    {
        // The dialog is destroyed before the base teardown, while the host and emulator it was
        // shown against still exist.
        dialog.reset();
        ShareFixture::TearDown();
    }

    // A new link for the item, waited for.
    void openNew(const CLXDriveModelPtr& item, Content expect = Content::Link)
    {
        // False asks for a new link rather than showing an existing share; the existing-share
        // tests pass true.
        dialog->showShareAlertViewWithSuperView(host, item, false);
        // Callers that inject a failing creation pass Content::Failure, so the wait ends on the
        // failure view instead of timing out.
        ASSERT_TRUE(waitUntil([&] { return dialog->content() == expect; }));
    }

    static void click(QWidget* w, QPoint at = {})
    {
        // A null point means the widget's centre. QPoint() and an explicit (0,0) are both null, so
        // a click at the exact top-left corner also lands in the centre.
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
        // Runs the queued reactions to the click before the caller's next check.
        QCoreApplication::processEvents();
    }

    // A row of the open pull-down by its title.
    CLXSharePullDownItem* row(const QString& title)
    {
        // Scans the rows of the dialog's single choose view. Rows without a paramterItem are
        // skipped, and the first title match wins. Callers either assert on the result or
        // dereference it directly.
        for (auto* r : dialog->shareParamterchooseView()->rows()) {
            if (r->paramterItem() && r->paramterItem()->title == title)
                return r;
        }
        // Returned when no row has that title, for example when the panel is closed or holds
        // another list.
        return nullptr;
    }

    // Owned by the fixture and replaced in every SetUp, so no state carries over between tests.
    std::unique_ptr<CLXShareAlertViewController> dialog;
};

// End to end from a file page: one share record in the emulator, its URL in the dialog, and the
// same dialog reused for a second share.
TEST_F(ShareDialogTest, AFilePageOpensItsDialogAndShowsTheEmulatorsLink)
{
    signIn();
    dropbox->addFileWithContent("/report.pdf", "x", "2024-01-01T00:00:00Z");
    auto* page = new CLXLowAllCloudViewController(nullptr, driveID, &window);
    page->setGeometry(0, 0, 1000, 700);
    host->raise();
    // Reloads only when no load is running and the list is still empty. An initial load that came
    // back empty is retried without starting a second load on top of a running one.
    ASSERT_TRUE(waitUntil([&] {
        if (!page->isLoading() && page->dataSourAryM().isEmpty())
            page->reload();
        return !page->dataSourAryM().isEmpty();
    }));
    page->collectionView()->setSelectionIndexes({0});
    page->share(CLXActionSender::selection());
    CLXShareAlertViewController* shown = page->shareAlertView();
    // Right after share() the dialog is already visible in the loading state, before the emulator
    // has answered.
    EXPECT_EQ(shown->content(), Content::Loading);
    EXPECT_TRUE(shown->view()->isVisibleTo(&window));
    ASSERT_TRUE(waitUntil([&] { return shown->content() == Content::Link; }));
    // Exactly one share record was created, and its url is the one the label shows.
    const auto entries = content->entries(email, fakecloud::ContentService::kShare);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(shown->shareLinkLabel()->text(), entries.front().value("url").toString());
    EXPECT_EQ(shown->shareTitle()->text(), "report.pdf");
    // A new share shows the downloadCount_1 text. The validity test shows that 0 and 25 both map
    // to this text.
    EXPECT_EQ(shown->shareDownLoadContentLabel()->text(), t("ShareSetting_Modify_downloadCount_1"));
    EXPECT_FALSE(shown->sharePassWordLabel()->isVisible());
    // The same page reuses its one dialog.
    click(shown->shareCompleteBtn());
    // Waits for the completion button's close to finish before sharing again.
    ASSERT_TRUE(waitUntil([&] { return host->isIdle(); }));
    page->share(CLXActionSender::selection());
    EXPECT_EQ(page->shareAlertView(), shown);
    // Reopening clears the old link right away, so the first share's link never appears while the
    // second is loading.
    EXPECT_TRUE(shown->shareLinkLabel()->text().isEmpty()); // cleared until the new link arrives
    ASSERT_TRUE(waitUntil([&] { return shown->content() == Content::Link; }));
    // Called before delete.
    page->releaseData();
    delete page;
}

// Late or foreign outcomes must not change what an opening shows.
TEST_F(ShareDialogTest, ResultsForAnotherItemOrAnEarlierOpeningAreIgnored)
{
    signIn();
    const auto a = file("a.txt");
    const auto b = file("b.txt");
    // A slow creation for a: cancelled, then b opened before a's answer arrives.
    const qsizetype before = CLXCloudManager::singleton().shareAry().size();
    // count 1 delays only the first matching creation, which is a's, by 800 ms. b's creation is
    // answered at once. The test comment says a's delayed answer still reaches the hub.
    cloud.injectFault("POST", kCreate, {.status = 200, .body = {}, .contentType = "application/json", .count = 1, .delay = std::chrono::milliseconds(800), .dropMidBody = false, .closeWithoutReply = false, .passThrough = true});
    dialog->showShareAlertViewWithSuperView(host, a, false);
    dialog->cancelLoading();
    dialog->showShareAlertViewWithSuperView(host, b, false);
    ASSERT_TRUE(waitUntil([&] { return dialog->content() == Content::Link; }));
    // a's late answer reaches the hub, not this opening.
    ASSERT_TRUE(waitUntil([&] { return CLXCloudManager::singleton().shareAry().size() == before + 2; }));
    EXPECT_EQ(dialog->driveModel()->itemIDOrPath(), "/b.txt");
    for (const auto& entry : content->entries(email, fakecloud::ContentService::kShare)) {
        if (entry.value("path_id").toString() == "/b.txt") {
            // Only b's record is compared. a's record also exists and must not be what the label
            // shows.
            EXPECT_EQ(dialog->shareLinkLabel()->text(), entry.value("url").toString());
        }
    }
    // Outcomes naming another item or drive, or a failure of another item, change nothing.
    auto& nc = NotificationCenter::defaultCenter();
    // The c.txt row names the dialog's own item and is skipped in the loop. The other two rows are
    // a failure for another item and an outcome for another drive; each must leave the dialog in
    // Loading.
    const struct {
        QString drive, item;
        bool ok;
    } others[] = {{driveID, "/a.txt", false}, {"other-drive", "/b.txt", false}, {driveID, "/c.txt", true}};
    dialog->showShareAlertViewWithSuperView(host, file("c.txt"), false);
    for (const auto& o : others) {
        if (o.item == "/c.txt")
            continue;
        // The hub's add-share notification is posted by hand with the userInfo keys isComplete,
        // driveID and itemIDOrPath that the dialog matches on.
        nc.postNotification(CloudHubNotification::AddShareNotification, nullptr,
                            {{"isComplete", o.ok}, {"driveID", o.drive}, {"itemIDOrPath", o.item}});
        EXPECT_EQ(dialog->content(), Content::Loading) << o.item.toStdString();
    }
    // The real creation for c.txt then completes normally.
    ASSERT_TRUE(waitUntil([&] { return dialog->content() == Content::Link; }));
    // Change and e-mail outcomes without a request of this dialog out: ignored.
    nc.postNotification(CloudHubNotification::ModifyShareNotification, nullptr, {{"isComplete", true}});
    nc.postNotification(CloudHubNotification::ShareEmaiNotification, nullptr, {{"isComplete", false}});
    EXPECT_EQ(dialog->invitePromptView(), nullptr);
    EXPECT_EQ(dialog->saveSettingpromptView(), nullptr);
}

// A failed creation is retried with an identical request body, album id included.
TEST_F(ShareDialogTest, ARefusedCreationShowsTheFailureAndRetryResendsTheSameRecord)
{
    signIn();
    auto photo = file("p.jpg", "googlephoto");
    photo->setAlbumID("album-7");
    // count 1 makes only the first POST fail with 500; the retry goes through.
    cloud.injectFault("POST", kCreate, {.status = 500, .body = R"({"message":"Server Error"})", .contentType = "application/json", .count = 1});
    openNew(photo, Content::Failure);
    EXPECT_TRUE(dialog->noDataView()->isVisible());
    // Activates the retry text of the no-data text view and goes back to loading at once.
    dialog->textView(dialog->noDataTextView(), t("NOData_Failed_Retry"), 0);
    EXPECT_EQ(dialog->content(), Content::Loading);
    ASSERT_TRUE(waitUntil([&] { return dialog->content() == Content::Link; }));
    const auto sent = bodies("POST", kCreate);
    ASSERT_EQ(sent.size(), 2u);
    // Both bodies are equal as JSON objects, so the retry rebuilt exactly the same record.
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_EQ(sent[1].value("album_id").toString(), "album-7");
    EXPECT_EQ(sent[1].value("path_id").toString(), "/p.jpg");
}

TEST_F(ShareDialogTest, CopyPutsExactlyTheLinkOnTheClipboard)
{
    signIn();
    openNew(file("c.txt"));
    // The clipboard is seeded first, so a copy that changed nothing would fail the equality check.
    QGuiApplication::clipboard()->setText("before");
    dialog->textView(dialog->shareLinkCopyTextView(), t("ShareSettingControl_copyURL"), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dialog->driveModel()->shareLink());
    ASSERT_TRUE(dialog->copypromptView());
    // promptEnum 0 is the success look; 1, further down, is the failure look.
    EXPECT_EQ(dialog->copypromptView()->promptEnum(), 0);
    // A share without a link: the failure look, the clipboard untouched.
    auto bare = file("d.txt");
    // A history id with true shows an existing share whose link was never set.
    bare->setHistoryID("1");
    dialog->showShareAlertViewWithSuperView(host, bare, true);
    QGuiApplication::clipboard()->setText("kept");
    dialog->textView(dialog->shareLinkCopyTextView(), t("ShareSettingControl_copyURL"), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    EXPECT_EQ(dialog->copypromptView()->promptEnum(), 1);
}

// Addresses are split on ';', trimmed and emptied parts dropped. A list with no address or with
// eleven addresses sends nothing and shows the Invate_Addresses prompt.
TEST_F(ShareDialogTest, EmailAddressesAreSplitTrimmedAndBounded)
{
    signIn();
    openNew(file("e.txt"));
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven << QStringLiteral("u%1@x.test").arg(i);
    const struct {
        QString typed;
        std::vector<std::string> reached; // empty: nothing sent
    } cases[] = {
        {"a@x.test; b@y.test", {"a@x.test", "b@y.test"}},
        {" c@x.test ;; ", {"c@x.test"}},
        {" ; ", {}},
        {"", {}},
        {eleven.join(';'), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const size_t before = content->emailShares().size();
        // The reply is held long enough for the look at the button while it is out.
        if (!c.reached.empty()) {
            fakecloud::Fault held;
            held.delay = std::chrono::milliseconds(1500);
            held.passThrough = true;
            cloud.injectFault("POST", "/account/api/share_file/email/.+", held);
        }
        dialog->shareEmailInputTextField()->setPlainText(c.typed);
        click(dialog->shareInviteBtn());
        ASSERT_TRUE(dialog->invitePromptView());
        if (c.reached.empty()) {
            EXPECT_EQ(dialog->invitePromptView()->promptEnum(), 1);
            EXPECT_EQ(dialog->invitePromptView()->textString(), t("ShareSettingException_Invate_Addresses"));
            // Lets queued events run once, so a request sent by mistake would be counted before
            // the size check.
            QTest::qWait(0);
            EXPECT_EQ(content->emailShares().size(), before);
            continue;
        }
        // The button is off while the request is out.
        EXPECT_FALSE(dialog->shareInviteBtn()->isEnabled());
        // Waits for the success prompt. The button must be enabled again once the reply is in.
        ASSERT_TRUE(waitUntil([&] { return dialog->invitePromptView() && dialog->invitePromptView()->promptEnum() == 0; }));
        EXPECT_TRUE(dialog->shareInviteBtn()->isEnabled());
        ASSERT_EQ(content->emailShares().size(), before + 1);
        EXPECT_EQ(content->emailShares().back().recipients, c.reached);
    }
}

// The link holds &, =, # and +, which would break or end a query if left raw. Each page must carry
// it percent-encoded as a%26b%3Dc%23d%2Be.
TEST_F(ShareDialogTest, SocialPagesGetEveryValueEncoded)
{
    const QString link = "https://s.test/s/a&b=c#d+e";
    const struct {
        CLXShareAlertViewController::SocialPage page;
        QString host, path, key;
    } pages[] = {
        {CLXShareAlertViewController::SocialPage::Google, "plus.google.com", "/share", "url"},
        {CLXShareAlertViewController::SocialPage::Facebook, "www.facebook.com", "/sharer.php", "u"},
        {CLXShareAlertViewController::SocialPage::Twitter, "twitter.com", "/intent/tweet", "url"},
    };
    for (const auto& p : pages) {
        const QUrl url = CLXShareAlertViewController::socialShareURL(p.page, link, "Q&A #1.txt");
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), "https");
        EXPECT_EQ(url.host(), p.host);
        EXPECT_EQ(url.path(), p.path);
        // The '#' inside the link must not become the URL's fragment.
        EXPECT_FALSE(url.hasFragment());
        const QUrlQuery query(url.query(QUrl::FullyEncoded));
        EXPECT_EQ(query.queryItemValue(p.key, QUrl::FullyDecoded), link);
        EXPECT_TRUE(url.toEncoded().contains("a%26b%3Dc%23d%2Be"));
        if (p.page == CLXShareAlertViewController::SocialPage::Twitter) {
            EXPECT_EQ(query.queryItemValue("text", QUrl::FullyDecoded), "Q&A #1.txt");
        }
    }
    // Only an http(s) link, and Twitter only with a text.
    for (const QString& bad : {QString("javascript:alert(1)"), QString("file:///etc/passwd"), QString(""), QString("s.test/x")})
        EXPECT_FALSE(CLXShareAlertViewController::socialShareURL(CLXShareAlertViewController::SocialPage::Google, bad, "n").isValid())
            << bad.toStdString();
    // Twitter also needs a text; an empty file name makes its URL invalid.
    EXPECT_FALSE(CLXShareAlertViewController::socialShareURL(CLXShareAlertViewController::SocialPage::Twitter, link, "").isValid());

    // The buttons open the three pages through the workspace.
    signIn();
    openNew(file("Q&A #1.txt"));
    // Replaces the emulator's link so the buttons build URLs from the crafted one.
    dialog->driveModel()->setShareLink(link);
    click(dialog->googleBtn());
    click(dialog->twitterBtn());
    click(dialog->faceBookBtn());
    // opened holds the URLs handed to the workspace, in click order: Google, Twitter, Facebook.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_TRUE(opened[0].startsWith("https://plus.google.com/share?url=https%3A%2F%2Fs.test"));
    const QUrl tweet(opened[1]);
    EXPECT_EQ(tweet.host(), "twitter.com");
    EXPECT_EQ(QUrlQuery(tweet.query(QUrl::FullyEncoded)).queryItemValue("text", QUrl::FullyDecoded), "Q&A #1.txt");
    EXPECT_FALSE(tweet.hasFragment());
    EXPECT_TRUE(opened[2].startsWith("https://www.facebook.com/sharer.php?u="));
}

// Private with validity option 4, then Save: PATCH body, prompt, and return to the link view.
TEST_F(ShareDialogTest, PrivateSevenDaysSaveChangesTheShareAndReturnsWithItsPassword)
{
    signIn();
    openNew(file("s.txt"));
    click(dialog->shareSettingBtn());
    ASSERT_EQ(dialog->content(), Content::Settings);
    EXPECT_EQ(dialog->settingShareTypeContentLabel()->text(), t("ShareSetting_Modify_Public"));
    EXPECT_TRUE(dialog->settingDownloadContentLabel()->isReadOnly());
    // Share type: the arrow opens two options (65 high); the private row chooses.
    click(dialog->settingShareTypePullDownBtn());
    ASSERT_TRUE(dialog->isPullDownOpen());
    // Each option row is 30 high plus 5: two options give 2*30+5 = 65. Five give 155 and seven
    // give 215 in the pull-down test.
    EXPECT_EQ(dialog->shareParamterchooseView()->height(), 65);
    EXPECT_EQ(dialog->shareParamterchooseView()->width(), dialog->settingShareTypeBorderView()->width() + 10);
    click(row(t("ShareSetting_Modify_Private")));
    ASSERT_TRUE(waitUntil([&] { return !dialog->isPullDownOpen(); }));
    EXPECT_EQ(dialog->settingShareTypeDecLabel()->text(), t("ShareSetting_PrivateTips"));
    click(dialog->settingValidTimePullDownBtn());
    ASSERT_TRUE(dialog->isPullDownOpen());
    click(row(t("ShareSetting_Modify_ValidTime_4")));
    ASSERT_TRUE(waitUntil([&] { return !dialog->isPullDownOpen(); }));
    click(dialog->okBtn());
    // Checked right after the click, so a second Save cannot start while the first PATCH is out.
    EXPECT_FALSE(dialog->okBtn()->isEnabled()); // one save at a time
    ASSERT_TRUE(waitUntil([&] { return dialog->saveSettingpromptView() && dialog->saveSettingpromptView()->promptEnum() == 0; }));
    const auto patches = bodies("PATCH", kCreate);
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].value("public"), QJsonValue(false));
    EXPECT_EQ(patches[0].value("expire_at").toString(), "7 days");
    // The download limit was not touched, so it is left out of the PATCH.
    EXPECT_FALSE(patches[0].contains("max_download"));
    // Two seconds later the link view is back, with the password row.
    ASSERT_TRUE(waitUntil([&] { return dialog->content() == Content::Link; }));
    EXPECT_TRUE(dialog->sharePassWordLabel()->isVisible());
    EXPECT_FALSE(dialog->sharePassWordContentLabel()->text().isEmpty());
    // Option keys count from 1 and options from 0. ValidTime_4 is option 3, the same option as the
    // server text "7 days".
    EXPECT_EQ(dialog->shareInvalidTimeContentLabel()->text(), t("ShareSetting_Modify_ValidTime_4"));
    const auto saved = content->entries(email, fakecloud::ContentService::kShare).front();
    // The emulator turned the chosen "7 days" into an actual expiry and kept the choice in
    // expire_select.
    EXPECT_FALSE(saved.value("expire_at").isNull());
    EXPECT_EQ(saved.value("expire_select").toString(), "7 days");
}

// A listed share with a fixed end time and a limit of 25, which is not one of the listed choices.
TEST_F(ShareDialogTest, AnUntouchedSaveKeepsTheExpiryAndAnOddLimit)
{
    signIn();
    QJsonObject seeded = content->makeRecord(email, driveID.toStdString(), "/odd.txt", false);
    seeded.insert("url", "https://s.test/s/odd");
    seeded.insert("public", true);
    seeded.insert("expire_at", "2031-05-01T10:00:00.000000Z");
    seeded.insert("max_download", 25);
    const std::string id = content->addEntry(email, fakecloud::ContentService::kShare, seeded);
    auto share = file("odd.txt");
    share->setHistoryID(QString::fromStdString(id));
    share->setShareLink("https://s.test/s/odd");
    // The model's expiry is in display form, and the setting label shows it unchanged.
    share->setExpireAT("2031-05-01 10:00:00");
    share->setMaxDownload(25);
    dialog->showShareAlertViewWithSuperView(host, share, true);
    click(dialog->shareSettingBtn());
    // A listed share shows when it ends and its own limit.
    EXPECT_EQ(dialog->settingValidTimeContentLabel()->text(), "2031-05-01 10:00:00");
    EXPECT_EQ(dialog->settingDownloadContentLabel()->text(), "25");
    click(dialog->okBtn());
    ASSERT_TRUE(waitUntil([&] { return dialog->saveSettingpromptView() && dialog->saveSettingpromptView()->promptEnum() == 0; }));
    const auto patches = bodies("PATCH", kCreate);
    ASSERT_EQ(patches.size(), 1u);
    // An untouched validity is left out of the PATCH, so the server keeps its exact timestamp. The
    // odd limit of 25 is still sent as is.
    EXPECT_FALSE(patches[0].contains("expire_at"));
    EXPECT_EQ(patches[0].value("max_download").toInt(), 25);
    const auto kept = content->entries(email, fakecloud::ContentService::kShare).front();
    EXPECT_EQ(kept.value("expire_at").toString(), "2031-05-01T10:00:00.000000Z");
    EXPECT_EQ(kept.value("max_download").toInt(), 25);
}

// Server texts and translated labels both resolve to a 0-based option. An unknown text such as "5
// weeks" gives no option.
TEST_F(ShareDialogTest, ServerValidityTextsResolveToTheirOption)
{
    const struct {
        QString text;
        std::optional<qint32> option;
    } cases[] = {{"max", 0}, {"24 hours", 1}, {"7 days", 3}, {"1 month", 4}, {t("ShareSetting_Modify_ValidTime_3"), 2},
                 {"5 weeks", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(CLXShareAlertViewController::validityOption(c.text), c.option) << c.text.toStdString();
    const struct {
        qint32 max;
        const char* key;
    } limits[] = {{0, "ShareSetting_Modify_downloadCount_1"}, {25, "ShareSetting_Modify_downloadCount_1"},
                  {10, "ShareSetting_Modify_downloadCount_2"}, {100, "ShareSetting_Modify_downloadCount_7"}};
    // 0 and 25 both fall back to the downloadCount_1 text. 10 and 100 map to their own keys.
    for (const auto& l : limits)
        EXPECT_EQ(CLXShareAlertViewController::downloadLimitText(l.max), t(l.key)) << l.max;
}

// One choose view serves all three pull-downs and is reused for each.
TEST_F(ShareDialogTest, PullDownsCloseByArrowAndByPressesInsideTheDialogOnly)
{
    signIn();
    openNew(file("p.txt"));
    click(dialog->shareSettingBtn());
    auto* panel = dialog->shareParamterchooseView();
    // Another control's arrow only closes the open panel.
    click(dialog->settingValidTimePullDownBtn());
    ASSERT_TRUE(dialog->isPullDownOpen());
    // Five validity options give 5*30+5 = 155. pullDownIndex 2 marks the validity control as the
    // panel's owner.
    EXPECT_EQ(panel->height(), 5 * 30 + 5);
    EXPECT_EQ(dialog->pullDownIndex(), 2);
    // While a panel is open, another control's arrow only closes it. A second click is needed to
    // open that control's list.
    click(dialog->settingDownLoadTimesPullDownBtn());
    ASSERT_TRUE(waitUntil([&] { return !dialog->isPullDownOpen(); }));
    click(dialog->settingDownLoadTimesPullDownBtn());
    ASSERT_TRUE(dialog->isPullDownOpen());
    EXPECT_EQ(panel->height(), 7 * 30 + 5);
    // The list's first option is the lowest row.
    const auto rows = panel->rows();
    ASSERT_EQ(rows.size(), 7);
    // Rows are laid out bottom-up, so the first option has the largest y.
    EXPECT_GT(rows.first()->y(), rows.last()->y());
    // A press outside the dialog box leaves it open; on the panel's margin too.
    QWidget* root = dialog->view();
    const QRect box = dialog->shareAlertView()->geometry();
    // 20 points past the box's bottom-right corner is outside the dialog box; the panel stays
    // open.
    click(root, QPoint(box.right() + 20, box.bottom() + 20));
    EXPECT_TRUE(dialog->isPullDownOpen());
    // x = 2 is on the panel's margin, not on a row, and does not close it.
    click(panel, QPoint(2, panel->height() / 2));
    EXPECT_TRUE(dialog->isPullDownOpen());
    // Inside the box, off the panel: it closes, the anchor's outline back to normal.
    click(dialog->settingView(), QPoint(10, dialog->settingView()->height() - 10));
    ASSERT_TRUE(waitUntil([&] { return !dialog->isPullDownOpen(); }));
    // Pressing a row and releasing elsewhere still chooses it.
    click(dialog->settingShareTypePullDownBtn());
    QWidget* priv = row(t("ShareSetting_Modify_Private"));
    ASSERT_TRUE(priv);
    // Release happens 200 below the press, outside the row. Choosing is decided by the press
    // alone.
    QTest::mousePress(priv, Qt::LeftButton, {}, priv->rect().center());
    QTest::mouseRelease(priv, Qt::LeftButton, {}, priv->rect().center() + QPoint(0, 200));
    ASSERT_TRUE(waitUntil([&] { return !dialog->isPullDownOpen(); }));
    // shareType 0 is the private choice made above.
    EXPECT_EQ(dialog->shareType(), 0);
    // Reopened, the list marks the last choice.
    click(dialog->settingShareTypePullDownBtn());
    EXPECT_TRUE(row(t("ShareSetting_Modify_Private"))->paramterItem()->isSelected);
    EXPECT_FALSE(row(t("ShareSetting_Modify_Public"))->paramterItem()->isSelected);
}

// Boundary cases for the e-mail box's row count, then the frame sizes for three rows.
TEST_F(ShareDialogTest, TheEmailBoxGrowsByRowsOfEighteen)
{
    const struct {
        int w, h, current, rows;
    } cases[] = {{369, 14, 0, 0}, {370, 14, 0, 1}, {100, 27, 2, 0}, {10, 28, 0, 2}, {10, 41, 0, 2},
                 {10, 42, 0, 3}, {10, 55, 1, 3}, {10, 56, 2, 2}, {10, 13, 1, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CLXShareAlertViewController::emailRowsFor(c.w, c.h, c.current), c.rows) << c.w << "x" << c.h;
    // A dialog that is never shown. Its sizes come straight from reSetShareViewFrameWithRow.
    CLXShareAlertViewController d;
    d.reSetShareViewFrameWithRow(3);
    EXPECT_EQ(d.shareAlertView()->height(), 414);
    EXPECT_EQ(d.shareView()->height(), 404);
    // With three rows the border view is 14 taller than the text field inside it: 88 against 74.
    EXPECT_EQ(d.shareEmailBorderView()->height(), 88);
    EXPECT_EQ(d.shareEmailInputTextField()->height(), 74);
    EXPECT_EQ(d.shareEmailRow(), 3);
    // The box keeps 56 points below it.
    EXPECT_EQ(d.shareView()->height() - d.shareEmailBorderView()->geometry().bottom() - 1, 56);
}

} // namespace
