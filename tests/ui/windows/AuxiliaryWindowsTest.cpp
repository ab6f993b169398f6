// The small windows of the application menu and the two screens nothing opens:
// About, the language chooser, the update dialog, the first-run guide and the
// settings window, as real widgets driven by simulated input.
#include "../UiTestSupport.h"
#include "support/TestWait.h"

#include "core/CLXSoftWareInfo.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "ui/controls/CLXBorderView.h"
#include "ui/controls/CLXCircularSeletedBtn.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXLinkButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/HoverButton.h"
#include "ui/windows/CLXAboutWindowController.h"
#include "ui/windows/CLXChooseLanguagesWindowController.h"
#include "ui/windows/CLXGuideViewController.h"
#include "ui/windows/CLXSettingWindowViewController.h"
#include "ui/windows/CLXUpgradeWindowController.h"

#include <QCheckBox>
#include <QDir>
#include <QPointer>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <cmath>

namespace {

using uitest::click;

// Sets both language sources the windows read: the stored preferred-language list and the software
// info's chosen type. Tests always pass a matching pair, such as "de" with German, so code that
// reads either source sees the same language.
void setLanguage(const QString& code, LanguageType type)
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList{code});
    CLXSoftWareInfo::singleton().setChooseLanguageType(type);
}

// Records what the desktop would open.
struct Opened {
    // The recorder lambda captures this and appends every requested target to list, whatever the
    // action. It is unhooked in the destructor so that no later call writes into a destroyed
    // object.
    Opened()
    {
        Workspace::setRecorder([this](Workspace::Action, const QString& what) { list << what; });
    }
    ~Opened() { Workspace::setRecorder({}); }
    // Targets in the order they were requested, so one comparison checks both which links opened
    // and in what sequence.
    QStringList list;
};

// The tests change process-wide singletons and stored defaults, which outlive a single test. Each
// test therefore starts in English and ends in English with the mandatory-update flag cleared, so
// that no test depends on the order they run in.
class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override { setLanguage("en", LanguageType::English); }
    void TearDown() override
    {
        setLanguage("en", LanguageType::English);
        CLXSoftWareInfo::singleton().setMustUpdate(false);
    }
};

// ---- About

TEST_F(WindowsTest, AboutCentresOnItsOpenerAndPlacesEachLinkAfterItsLine)
{
    // A 900 by 600 host moved to (100, 80) serves as the opener. Its geometry is the reference for
    // centring.
    uitest::Window main({900, 600});
    main.widget()->move(100, 80);
    ASSERT_TRUE(main.show());
    // A new About window is built after each switch, so its texts and link positions are checked
    // for that language.
    for (const auto& [code, type] : {std::pair{"en", LanguageType::English}, std::pair{"de", LanguageType::German}}) {
        setLanguage(code, type);
        auto about = std::make_unique<CLXAboutWindowController>();
        about->placeOver(main.widget());
        EXPECT_EQ(about->geometry().center(), main.widget()->geometry().center());
        const QFont font = DesignFonts::font("Helvetica Neue", 14);
        for (const auto& [line, link, key] :
             {std::tuple{about->supportStr(), about->suportUrlBtn(), "about_window_1"},
              std::tuple{about->honePageStr(), about->homePageUrlBtn(), "about_window_2"}}) {
            // Each link is expected at the x of its line plus the ceiling of the localized line's
            // width plus a 3-point gap. For example, a width of 101.2 gives an offset of
            // ceil(104.2) = 105. The y must match the line exactly.
            const qreal width = StringHelper::calcuTextBounds(LocalizedText(key), font).width();
            EXPECT_EQ(link->x(), line->x() + int(std::ceil(width + 3))) << code << " " << key;
            EXPECT_EQ(link->y(), line->y());
        }
        // The version label is the localized prefix, the version and the build date, joined by
        // single spaces.
        EXPECT_EQ(about->subTitleVersion()->text(),
                  QString("%1 %2 %3").arg(LocalizedText("Version_id"), CLXSoftWareInfo::singleton().version(),
                                          CLXSoftWareInfo::singleton().buildDate()));
        EXPECT_EQ(about->suportUrlBtn()->text(), LocalizedText("support_url"));
    }
    // The German support line is longer, so its link starts further right.
    setLanguage("en", LanguageType::English);
    // Throwaway windows built in each language compare the support link's x directly.
    const int englishX = CLXAboutWindowController().suportUrlBtn()->x();
    setLanguage("de", LanguageType::German);
    EXPECT_GT(CLXAboutWindowController().suportUrlBtn()->x(), englishX);
}

TEST_F(WindowsTest, AboutLinksOpenTheirSecureAddressesAndTheWindowStays)
{
    Opened opened;
    CLXAboutWindowController about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    click(about.suportUrlBtn());
    click(about.homePageUrlBtn());
    // The recorder shows both clicks reached the desktop, in click order, with the localized
    // addresses. The window stays visible afterwards.
    EXPECT_EQ(opened.list, (QStringList{LocalizedText("sendLog_url"), LocalizedText("kwp_aboutorvane_home")}));
    EXPECT_TRUE(about.isVisible());
    // Plain http, a file path, a script scheme and the empty string are each refused. The size
    // check that follows shows a refusal asks the desktop to open nothing.
    for (const char* refused : {"http://www.example.com/", "file:///etc/passwd", "javascript:alert(1)", ""})
        EXPECT_FALSE(CLXAboutWindowController::openSecureAddress(refused)) << refused;
    EXPECT_EQ(opened.list.size(), 2);

    // The close button ends the window.
    click(about.closeButton());
    // The close button hides the window rather than only recording a click.
    EXPECT_FALSE(about.isVisible());
}

// ---- Language chooser

TEST_F(WindowsTest, TheChooserPreselectsTheCurrentLanguageAndEnglishForAnyOther)
{
    // Each pair gives a language type number and the tile category expected to be preselected.
    // Types 4, 5 and 7 expect English, which shows the fallback for a language that has no tile of
    // its own.
    const std::pair<int, const char*> cases[] = {{0, "English"}, {1, "Japanese"}, {3, "German"}, {2, "French"},
                                                 {6, "Spanish"}, {8, "Arabic"},   {7, "English"}, {4, "English"},
                                                 {5, "English"}};
    for (const auto& [type, category] : cases) {
        CLXSoftWareInfo::singleton().setChooseLanguageType(LanguageType(type));
        CLXChooseLanguagesWindowController chooser;
        // Every tile is checked, so exactly one is marked for each type. A freshly opened chooser
        // also has nothing pending to save.
        for (const auto& tile : CLXChooseLanguagesWindowController::tiles())
            EXPECT_EQ(chooser.tileView(tile.category)->isClicked(), QLatin1String(tile.category) == category)
                << type << " " << tile.category;
        EXPECT_FALSE(chooser.isSave());
    }
    CLXChooseLanguagesWindowController chooser;
    // No string table for Chinese: its tile is not offered.
    EXPECT_TRUE(chooser.tileView("chese")->isHidden());
    EXPECT_TRUE(chooser.tileLabel("chese")->isHidden());
}

TEST_F(WindowsTest, SavingANewLanguageSwitchesAtOnceAndTheCurrentOneSavesNothing)
{
    // Counts the change_all_language posts. Only a save with a genuinely new language may raise
    // it.
    int posted = 0;
    NotificationObservers observers;
    observers.add("change_all_language", [&](const Notification&) { ++posted; });
    // The flag is set beforehand so the test can see which save clears it; only the German save
    // below removes it.
    UserDefaults::standard().setObject("moveToApplicationsFolderAlertSuppress", true);

    {
        // The current language, and another then the current again: nothing pending.
        CLXChooseLanguagesWindowController chooser;
        chooser.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
        // Picking another language marks a save as pending. Picking the current one again clears
        // it, so Save then only closes: nothing is posted and the flag is kept.
        click(chooser.tileView("German"));
        EXPECT_TRUE(chooser.isSave());
        EXPECT_TRUE(chooser.tileView("German")->isClicked());
        EXPECT_FALSE(chooser.tileView("English")->isClicked());
        click(chooser.tileView("English"));
        EXPECT_FALSE(chooser.isSave());
        click(chooser.saveBtn());
        EXPECT_FALSE(chooser.isVisible());
        EXPECT_EQ(posted, 0);
        EXPECT_TRUE(UserDefaults::standard().contains("moveToApplicationsFolderAlertSuppress"));
    }
    {
        // A new language closed without Save writes nothing.
        CLXChooseLanguagesWindowController chooser;
        chooser.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
        click(chooser.tileView("German"));
        // Closing discards the pending German choice, leaving the stored list at "en".
        click(chooser.closeButton());
        EXPECT_EQ(posted, 0);
        EXPECT_EQ(UserDefaults::standard().objectForKey("AppleLanguages").toStringList(), QStringList{"en"});
    }
    CLXChooseLanguagesWindowController chooser;
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    click(chooser.tileView("German"));
    // Saving German writes the code and the type, removes the flag and posts the notification
    // exactly once.
    click(chooser.saveBtn());
    EXPECT_EQ(UserDefaults::standard().objectForKey("AppleLanguages").toStringList(), QStringList{"de"});
    EXPECT_EQ(CLXSoftWareInfo::singleton().chooseLanguageType(), LanguageType::German);
    EXPECT_FALSE(UserDefaults::standard().contains("moveToApplicationsFolderAlertSuppress"));
    EXPECT_EQ(posted, 1);
    // The closing window already speaks German.
    EXPECT_EQ(chooser.optTextField()->text(), LocalizedText("ChooseLanguage_Title"));
    EXPECT_EQ(chooser.optTextField()->text(), "Sprache wählen");
    EXPECT_FALSE(chooser.isVisible());
}

// Four images cover plain, hovered, hovered and chosen, and chosen only. Each step must change
// pixels, and chosen must differ from plain, so both overlays are drawn independently of each
// other.
TEST_F(WindowsTest, AChosenTileUnderThePointerDrawsBothOverlaysOverItsImage)
{
    CLXChooseLanguagesWindowController chooser;
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    CLXLanguageImageView* tile = chooser.tileView("French");
    const QImage plain = tile->grab().toImage();
    tile->setIsEntered(true);
    const QImage hovered = tile->grab().toImage();
    tile->setIsClicked(true);
    const QImage both = tile->grab().toImage();
    tile->setIsEntered(false);
    const QImage chosen = tile->grab().toImage();
    EXPECT_NE(plain, hovered);
    EXPECT_NE(hovered, both);
    EXPECT_NE(both, chosen);
    EXPECT_NE(plain, chosen);
}

// ---- Update dialog

std::shared_ptr<CLXUpdateInfo> update(bool mandatory, QList<CLXUpdateLogDetail> notes = {})
{
    // The fixed version and build date let later checks find "9.1" in the text and in the
    // skipped-version keys. The notes are moved in.
    auto info = std::make_shared<CLXUpdateInfo>();
    info->version = "9.1";
    info->buildDate = "20300101";
    info->isMustUpdate = mandatory;
    info->updateLogArray = std::move(notes);
    return info;
}

QString text(const CLXUpgradeWindowController& dialog)
{
    return dialog.updateTextView()->toPlainText();
}

TEST_F(WindowsTest, TheStatusDecidesTheButtonsAndTheText)
{
    // Case holds the status given to updaterStatus, whether the update is mandatory, the expected
    // visibility of the Skip, Remind and Update Now buttons, and the text key.
    struct Case {
        int status;
        bool mandatory;
        bool skip, remind, now;
        const char* key;  // null: the release notes
    };
    // Status 1 shows the notes and all three buttons, but a mandatory update keeps only Update
    // Now. Status 0 and each negative status tried show a fixed text and no buttons.
    const Case cases[] = {
        {1, false, true, true, true, nullptr},
        {1, true, false, false, true, nullptr},
        {0, false, false, false, false, "Update_Window_Text1"},
        {-1, false, false, false, false, "UpdateWindow_id_10"},
        {-2, false, false, false, false, "UpdateWindow_id_10"},
        {-9, false, false, false, false, "UpdateWindow_id_10"},
    };
    const QString product = CLXSoftWareInfo::singleton().productName();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        CLXUpgradeWindowController dialog;
        dialog.show();
        // Before any result arrives, the dialog shows the waiting text and no Update Now button.
        EXPECT_EQ(text(dialog), LocalizedText("UpdateWindow_id_9"));
        EXPECT_FALSE(dialog.btnUpdateNow()->isVisible());
        // Only status 1 carries update info; every other status is given null.
        dialog.updaterStatus(c.status, c.status == 1 ? update(c.mandatory) : nullptr);
        EXPECT_EQ(dialog.btnSkipUpdate()->isVisible(), c.skip);
        EXPECT_EQ(dialog.btnRemindLater()->isVisible(), c.remind);
        EXPECT_EQ(dialog.btnUpdateNow()->isVisible(), c.now);
        if (c.key)
            EXPECT_EQ(text(dialog), LocalizedText(c.key).replace("%@", product));
        else
            EXPECT_TRUE(text(dialog).contains("9.1")) << text(dialog).toStdString();
    }
    // A later result replaces the text; status 0 leaves the buttons of status 1.
    CLXUpgradeWindowController dialog(update(false));
    dialog.show();
    EXPECT_TRUE(dialog.btnSkipUpdate()->isVisible());
    dialog.updaterStatus(0, nullptr);
    EXPECT_TRUE(dialog.btnSkipUpdate()->isVisible());
    EXPECT_EQ(text(dialog), LocalizedText("Update_Window_Text1").replace("%@", product));
}

TEST_F(WindowsTest, TheNotesOfTheInterfaceLanguageElseTheFirstAreShown)
{
    // Two note sets, each with its own language, lines and link. Their order in the list varies
    // between cases.
    const CLXUpdateLogDetail de{"de", {"Neu: schneller"}, "https://example.com/de"};
    const CLXUpdateLogDetail en{"en", {"New: faster", "New: lighter"}, "https://example.com/en"};
    struct Case {
        QList<CLXUpdateLogDetail> notes;
        QVariant languages;  // null: no entry
        const char* expected;
    };
    // A preferred language found among the notes wins. "ja" has no notes, so the first entry,
    // "de", is used. A missing or empty list picks English when present, otherwise the first
    // entry.
    const Case cases[] = {
        {{de, en}, QStringList{"ja"}, "de"}, {{de, en}, QStringList{"en"}, "en"}, {{en, de}, QStringList{"de"}, "de"},
        // No list, or an empty one, means English, else the first.
        {{de, en}, QVariant(), "en"},        {{de, en}, QStringList{}, "en"},    {{de}, QVariant(), "de"},
    };
    for (const Case& c : cases) {
        // An invalid QVariant removes the key rather than storing an empty value.
        if (c.languages.isValid())
            UserDefaults::standard().setObject("AppleLanguages", c.languages);
        else
            UserDefaults::standard().removeObjectForKey("AppleLanguages");
        const auto chosen = CLXUpgradeWindowController::chosenLogDetail(*update(false, c.notes));
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->language, c.expected);
    }
    // An update with no notes yields nothing to choose.
    EXPECT_FALSE(CLXUpgradeWindowController::chosenLogDetail(*update(false)));

    setLanguage("en", LanguageType::English);
    CLXUpgradeWindowController dialog(update(false, {de, en}));
    // In English, the text ends with the English lines joined by newlines, and no German line
    // appears.
    EXPECT_TRUE(text(dialog).endsWith("New: faster\nNew: lighter")) << text(dialog).toStdString();
    EXPECT_FALSE(text(dialog).contains("Neu"));
}

TEST_F(WindowsTest, TheButtonRowIsLaidOutFromTheRightWithTheLanguagesPadding)
{
    // The padding per language is 38 for English and Arabic and 30 for French.
    const std::tuple<const char*, LanguageType, int> cases[] = {
        {"en", LanguageType::English, 38}, {"ar", LanguageType::Arabic, 38}, {"fr", LanguageType::French, 30}};
    const QFont font = DesignFonts::font("Helvetica Neue", 12);
    for (const auto& [code, type, padding] : cases) {
        setLanguage(code, type);
        EXPECT_EQ(CLXUpgradeWindowController::buttonPadding(), padding) << code;
        CLXUpgradeWindowController dialog(update(false));
        const QRect box = dialog.middleView()->geometry();
        auto titleWidth = [&](CLXGridientButton* b) {
            return StringHelper::calcuTextBounds(b->buttonTitle(), font).width();
        };
        const QRect now = dialog.btnUpdateNow()->geometry();
        // Update Now is its title width plus the padding, rounded up, and sits against the box's
        // right edge. For example, a title 70.4 wide with padding 38 is 109 wide. In a box at x 20
        // of width 400 it starts at ceil(311.6) = 312.
        EXPECT_EQ(now.width(), int(std::ceil(titleWidth(dialog.btnUpdateNow()) + padding)));
        EXPECT_EQ(now.x(), int(std::ceil(box.x() + box.width() - titleWidth(dialog.btnUpdateNow()) - padding)));
        // Remind sits to the left of Update Now by the padding, its own title width and 10 more.
        // Skip stays at the box's left edge.
        EXPECT_EQ(dialog.btnRemindLater()->x(),
                  int(std::ceil(now.x() - padding - titleWidth(dialog.btnRemindLater()) - 10)));
        EXPECT_EQ(dialog.btnSkipUpdate()->x(), box.x());
        // One-line results are right-aligned in Arabic only; the notes stay left-aligned.
        const Qt::Alignment notes = dialog.updateTextView()->document()->begin().blockFormat().alignment();
        // The release notes are left and absolute in every language. After status -1, the one-line
        // text is right-aligned only in Arabic.
        EXPECT_EQ(notes & Qt::AlignHorizontal_Mask, Qt::AlignLeft | Qt::AlignAbsolute);
        dialog.updaterStatus(-1, nullptr);
        const Qt::Alignment line = dialog.updateTextView()->document()->begin().blockFormat().alignment();
        EXPECT_EQ(line & Qt::AlignHorizontal_Mask,
                  Qt::AlignAbsolute | (type == LanguageType::Arabic ? Qt::AlignRight : Qt::AlignLeft));
    }
}

// Counts closeWindow calls so the close button's effect on the delegate can be checked.
struct CloseRecorder : CLXUpgradeWindowDelegate {
    int calls = 0;
    void closeWindow() override { ++calls; }
};

TEST_F(WindowsTest, SkipRemindAndUpdateNowDoWhatTheySayAndAMandatoryCloseEndsTheProgram)
{
    UserDefaults& defaults = UserDefaults::standard();
    // The skip keys are cleared first, so the checks see only what these clicks write.
    defaults.removeObjectForKey("skip_version");
    defaults.removeObjectForKey("skip_build_date");
    {
        CLXUpgradeWindowController dialog(update(false));
        dialog.show();
        // Remind only hides the dialog. Skip also stores the info's version and build date, 9.1
        // and 20300101.
        click(dialog.btnRemindLater());
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(defaults.contains("skip_version"));
        EXPECT_FALSE(defaults.contains("skip_build_date"));
    }
    {
        CLXUpgradeWindowController dialog(update(false));
        dialog.show();
        click(dialog.btnSkipUpdate());
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(defaults.stringForKey("skip_version"), "9.1");
        EXPECT_EQ(defaults.stringForKey("skip_build_date"), "20300101");
    }
    {
        // Only https (or http on loopback) is opened; else the general download page.
        Opened opened;
        const std::pair<QString, QString> cases[] = {
            {"https://example.com/get", "https://example.com/get"},
            {"http://127.0.0.1:8080/download", "http://127.0.0.1:8080/download"},
            {"http://example.com/get", LocalizedText("SP_Download_Url")},
            {"file:///tmp/x.sh", LocalizedText("SP_Download_Url")},
            {"", LocalizedText("SP_Download_Url")},
        };
        for (const auto& [url, expected] : cases) {
            CLXUpgradeWindowController dialog(update(false, {{"en", {"x"}, url}}));
            dialog.show();
            // The list is cleared per case, so each comparison sees exactly one click's target.
            // The dialog also stays open after Update Now.
            opened.list.clear();
            click(dialog.btnUpdateNow());
            EXPECT_EQ(opened.list, QStringList{expected}) << url.toStdString();
            EXPECT_TRUE(dialog.isVisible());
        }
    }
    // A dialog without info has failed its check. Closing it tells the delegate once only when the
    // software info marks the update as mandatory; otherwise the delegate is never called.
    for (const bool mandatory : {false, true}) {
        CLXSoftWareInfo::singleton().setMustUpdate(mandatory);
        CloseRecorder recorder;
        // A mandatory update whose check failed: the waiting text, no buttons.
        CLXUpgradeWindowController dialog;
        dialog.setDelegate(&recorder);
        dialog.show();
        click(dialog.closeButton());
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(recorder.calls, mandatory ? 1 : 0);
    }
}

// ---- Guide

TEST_F(WindowsTest, TheGuideGoesForwardPageByPageAndComesBackOnItsLastPage)
{
    // owner is declared after host, so it is destroyed first. Deleting a QObject child removes it
    // from its parent, and owner also frees the guide after the last page detaches it.
    uitest::Window host({800, 500});
    ASSERT_TRUE(host.show());
    CLXGuideViewController* guide = new CLXGuideViewController;
    std::unique_ptr<CLXGuideViewController> owner(guide);
    guide->setParent(host.widget());
    guide->move(100, 100);
    guide->show();
    // Pages count from 1, and button(n) is the forward button on page n.
    EXPECT_EQ(guide->currentPage(), 1);
    click(guide->button(1));
    EXPECT_EQ(guide->currentPage(), 2);

    // A language change while page two shows refills every page and keeps page two.
    setLanguage("de", LanguageType::German);
    // The language notification makes the guide refill its pages. The wait covers a refill that is
    // not immediate.
    NotificationCenter::defaultCenter().postNotification("change_all_language");
    ASSERT_TRUE(waitUntil([&] { return guide->title(1)->text() == LocalizedText("guideView_title1"); }));
    EXPECT_EQ(guide->title(3)->text(), "Dateien zwischen Clouds verschieben");
    EXPECT_EQ(guide->currentPage(), 2);
    // Page two's bubble keeps its arrow offset of -150 through the refill.
    EXPECT_EQ(guide->bgView(2)->offSet(), -150);

    click(guide->button(2));
    EXPECT_EQ(guide->currentPage(), 3);
    click(guide->button(3));
    // The last page's button detaches the guide from its host and hides it. Shown again, it is
    // still on page 3.
    EXPECT_EQ(guide->parentWidget(), nullptr);
    EXPECT_FALSE(guide->isVisible());
    guide->setParent(host.widget());
    guide->show();
    EXPECT_EQ(guide->currentPage(), 3);
}

TEST_F(WindowsTest, TheBubblesArrowSitsWhereItsSettingsSay)
{
    // The bubble is sized 380 by 230; w and h mirror that size for the geometry checks.
    CLXGuideBgView bubble;
    bubble.resize(380, 230);
    const qreal w = 380, h = 230;
    // Top edge (y up): the tip at the centre plus the offset, whatever arrowUp holds.
    for (const bool up : {false, true}) {
        for (const float offset : {0.0f, -150.0f}) {
            bubble.setArrowLeft(false);
            bubble.setArrowUp(up);
            bubble.setOffSet(offset);
            const QPainterPath path = bubble.bubblePath();
            // The tip's x is the centre plus the offset, so an offset of -150 gives 190 - 150 =
            // 40. The tip reaches the bottom row, while 12 points to its side the path is open 5
            // points above the edge.
            const qreal c = w / 2 + offset;
            EXPECT_TRUE(path.contains(QPointF(c, h - 1)));
            EXPECT_FALSE(path.contains(QPointF(c + 12, h - 5)));
            EXPECT_EQ(path.boundingRect().top(), 0);
            EXPECT_EQ(path.boundingRect().bottom(), h);
        }
    }
    // Left edge: a 10-point strip free but for the arrow, whose tip touches x 0 at half height.
    bubble.setArrowLeft(true);
    const QPainterPath path = bubble.bubblePath();
    EXPECT_TRUE(path.contains(QPointF(1, h / 2)));
    EXPECT_FALSE(path.contains(QPointF(5, 10)));
    EXPECT_FALSE(path.contains(QPointF(5, h - 10)));
    EXPECT_TRUE(path.contains(QPointF(15, 10)));
    EXPECT_EQ(path.boundingRect().left(), 0);
}

// ---- Settings window

TEST_F(WindowsTest, TheSettingsWindowStylesItsControlsAndKeepsNothing)
{
    // Short titles get the minimum width of 80. A longer title needs the ceiling of its text width
    // plus 40.
    EXPECT_EQ(CLXSettingWindowViewController::buttonWidth("OK", "No"), 80);
    const QFont font = DesignFonts::font("Helvetica Neue", 14);
    const QString longTitle = "Abbrechen und verwerfen";
    const int wide = CLXSettingWindowViewController::buttonWidth("Save", longTitle);
    EXPECT_EQ(wide, int(std::ceil(StringHelper::calcuTextBounds(longTitle, font).width() + 40)));
    EXPECT_GT(wide, 80);

    // Synchronizing first puts pending writes on disk, so the snapshot matches the stored state.
    // The final comparison shows that toggling and saving leave the file byte for byte unchanged.
    const QString settingsFile = UserDefaults::standard().fileName();
    UserDefaults::standard().synchronize();
    QFile before(settingsFile);
    const QByteArray stored = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();

    CLXSettingWindowViewController settings;
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    const QRect cancel = settings.cancelButton()->geometry();
    const QRect save = settings.saveButton()->geometry();
    EXPECT_EQ(cancel.width(), save.width());
    EXPECT_EQ(save.x(), cancel.x() + cancel.width() + 15);
    // The two equal buttons and their 15-point gap are centred. For example, a 400-wide background
    // with 100-wide buttons puts Cancel at ceil(92.5) = 93.
    EXPECT_EQ(cancel.x(), int(std::ceil((settings.bgView()->width() - 2.0 * cancel.width() - 15) / 2)));
    EXPECT_EQ(settings.clearCacheLabel()->text(), LocalizedText("SettingControl_Cache1").replace("%@", "136KB"));

    // The radio pair always holds exactly one choice.
    EXPECT_TRUE(settings.alwaysAskBtn()->isSelected());
    EXPECT_FALSE(settings.selectSaveFileBtn()->isSelected());
    // Pressing the same button twice keeps it selected. After every press exactly one button of
    // the pair is selected.
    for (CLXCircularSeletedBtn* pressed :
         {settings.selectSaveFileBtn(), settings.selectSaveFileBtn(), settings.alwaysAskBtn()}) {
        click(pressed);
        EXPECT_TRUE(pressed->isSelected());
        EXPECT_NE(settings.selectSaveFileBtn()->isSelected(), settings.alwaysAskBtn()->isSelected());
    }
    // The chooser picks files and folders: two folders confirmed show the first; a
    // cancel keeps the text.
    QTemporaryDir picked;
    ASSERT_TRUE(picked.isValid());
    QDir(picked.path()).mkpath("One");
    QDir(picked.path()).mkpath("Two");
    // Two folders confirmed show the first one's path. A cancelled pick of "Two" then keeps that
    // same text.
    const struct {
        QStringList names;
        bool confirm;
        QString shown;
    } choices[] = {
        {{"One", "Two"}, true, picked.filePath("One")},
        {{"Two"}, false, picked.filePath("One")},
    };
    for (const auto& choice : choices) {
        click(settings.selectPathButton());
        QFileDialog* panel = settings.openPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        // The QPointer becomes null when the panel is deleted, which is how its closing is
        // detected.
        QPointer<QFileDialog> open(panel);
        panel->setDirectory(picked.path());
        QStringList quoted;
        for (const QString& name : choice.names)
            quoted << '"' + name + '"';
        // Typed into the panel's name field, as a user would.
        auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->clear();
        QTest::keyClicks(name, quoted.join(' '));
        // The panel's own buttons.
        QMetaObject::invokeMethod(panel, choice.confirm ? "accept" : "reject");
        // Confirmed, the panel closes at once instead of opening the folder.
        ASSERT_TRUE(waitUntil([&] { return open.isNull(); }));
        EXPECT_EQ(settings.selectedPathText()->text(), choice.shown);
    }
    // The chooser's answer: the first path shows; nothing chosen keeps the text.
    settings.pathsChosen({"/data/first", "/data/second"});
    EXPECT_EQ(settings.selectedPathText()->text(), "/data/first");
    settings.pathsChosen({});
    EXPECT_EQ(settings.selectedPathText()->text(), "/data/first");

    // All three toggles are flipped before saving, so the snapshot comparison covers changed
    // values too.
    for (QCheckBox* toggle : {settings.autoLoginButton(), settings.lockLoginButton(), settings.otherSwitchButton()})
        click(toggle);
    click(settings.saveButton());
    EXPECT_FALSE(settings.isVisible());
    UserDefaults::standard().synchronize();
    QFile after(settingsFile);
    EXPECT_EQ(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), stored);
}

} // namespace
