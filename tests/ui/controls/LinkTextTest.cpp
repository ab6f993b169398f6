// Clickable link text: which substrings are links, how their colour follows the
// pointer, what a click tells the delegate, when the text is rebuilt, the
// single-line form, and which addresses a click may open.
#include "../UiTestSupport.h"

#include "platform/Workspace.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/DesignFonts.h"

#include <QAbstractTextDocumentLayout>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>

using namespace uitest;

namespace {

const QColor kPlain(60, 60, 60);
const QColor kLinkNormal(0, 90, 220);
const QColor kLinkEnter(0, 160, 250);
const QColor kLinkDown(0, 40, 140);

struct Click {
    QString link;
    int index;
    QColor colourDuringCall;
};

class LinkDelegateLog : public CLXCanClickTextDelegate {
public:
    QList<Click> clicks;
    bool textView(CLXCanClickText* view, const QString& link, int charIndex) override
    {
        clicks << Click{link, charIndex, view->linkColor()};
        return true;
    }
};

// The middle of a character, in the viewport's coordinates.
QPoint pointOf(CLXCanClickText* view, int index)
{
    QTextCursor c(view->document());
    c.setPosition(index);
    const QRect before = view->cursorRect(c);
    c.setPosition(index + 1);
    const QRect after = view->cursorRect(c);
    return QPoint((before.x() + after.x()) / 2, before.center().y());
}

QTextCharFormat formatAt(CLXCanClickText* view, int index)
{
    QTextCursor c(view->document());
    c.setPosition(index + 1);
    return c.charFormat();
}

void click(CLXCanClickText* view, QPoint at)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class LinkTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = new CLXCanClickText(window.widget());
        view->setGeometry(10, 10, 380, 80);
        view->setDelegate(&delegate);
        ASSERT_TRUE(window.show());
    }
    void TearDown() override { Workspace::setRecorder({}); }
    void setText(const QString& text, const QString& l1, const QString& l2 = {}, const QString& l3 = {})
    {
        view->setNormalString(text, l1, l2, l3, kPlain, kLinkNormal, kLinkEnter, kLinkDown,
                              DesignFonts::font("Helvetica Neue", 13));
    }

    Window window{{400, 120}};
    CLXCanClickText* view = nullptr;
    LinkDelegateLog delegate;
};

TEST_F(LinkTextTest, AClickOnALinkReachesTheDelegateWithItsString)
{
    const QString text = "No account yet? Sign up or Try it";
    setText(text, "Sign up", "Try it");
    QSignalSpy clicked(view, &CLXCanClickText::linkClicked);
    const int at = text.indexOf("Sign up") + 2;

    click(view, pointOf(view, at));
    ASSERT_EQ(delegate.clicks.size(), 1);
    EXPECT_EQ(delegate.clicks[0].link, "Sign up");
    EXPECT_NEAR(delegate.clicks[0].index, at, 1);
    // The delegate heard of it while the links showed pressed; afterwards they hover.
    EXPECT_EQ(delegate.clicks[0].colourDuringCall, kLinkDown);
    EXPECT_EQ(view->linkColor(), kLinkEnter);
    EXPECT_EQ(view->mouseType(), MouseState::Up);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toString(), "Sign up");

    click(view, pointOf(view, text.indexOf("Try it") + 1));
    EXPECT_EQ(delegate.clicks.value(1).link, "Try it");

    // Plain text is not a link; a press that ends off its link is no click.
    click(view, pointOf(view, 3));
    EXPECT_EQ(delegate.clicks.size(), 2);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, pointOf(view, at));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, pointOf(view, 3));
    EXPECT_EQ(delegate.clicks.size(), 2);
}

TEST_F(LinkTextTest, OnlyTheFirstOccurrenceOfALinkIsOne)
{
    const QString text = "Help is here. Ask Help.";
    setText(text, "Help");
    const int second = text.lastIndexOf("Help");
    EXPECT_TRUE(formatAt(view, 1).isAnchor());
    EXPECT_EQ(formatAt(view, 1).foreground().color(), kLinkNormal);
    EXPECT_FALSE(formatAt(view, second + 1).isAnchor());
    EXPECT_EQ(formatAt(view, second + 1).foreground().color(), kPlain);
    EXPECT_EQ(view->linkAt(pointOf(view, 1)), "Help");
    EXPECT_TRUE(view->linkAt(pointOf(view, second + 1)).isEmpty());

    click(view, pointOf(view, second + 1));
    EXPECT_TRUE(delegate.clicks.isEmpty());
    click(view, pointOf(view, 1));
    EXPECT_EQ(delegate.clicks.size(), 1);

    // The hand shows over the link only.
    QTest::mouseMove(view->viewport(), pointOf(view, 1));
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(view->viewport(), pointOf(view, second + 1));
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::ArrowCursor);

    // The link's colour (now the hover one) shows in the picture, at the first
    // occurrence only.
    const QImage img = picture(view->viewport());
    const QRect first(QPoint(0, 0), QPoint(pointOf(view, 4).x() - 2, view->viewport()->height() - 1));
    int linkInk = 0, linkInkAfter = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (near(img.pixelColor(x, y), view->linkColor(), 40))
                (first.contains(x, y) ? linkInk : linkInkAfter)++;
    EXPECT_GT(linkInk, 10);
    EXPECT_EQ(linkInkAfter, 0);
}

TEST_F(LinkTextTest, LinkColourFollowsThePointerAndSettingsWaitForARebuild)
{
    setText("Read the terms of service", "terms of service");
    const int inLink = 12;
    EXPECT_EQ(view->linkColor(), kLinkNormal);
    view->setHasUnderLine(true);
    EXPECT_FALSE(formatAt(view, inLink).fontUnderline()); // not until a rebuild

    moveTo(view, {5, 5});
    EXPECT_EQ(view->mouseType(), MouseState::Entered);
    EXPECT_EQ(formatAt(view, inLink).foreground().color(), kLinkEnter);
    EXPECT_TRUE(formatAt(view, inLink).fontUnderline());
    EXPECT_EQ(formatAt(view, 2).foreground().color(), kPlain); // plain text keeps its colour
    EXPECT_FALSE(formatAt(view, 2).fontUnderline());

    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(formatAt(view, inLink).foreground().color(), kLinkDown);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(formatAt(view, inLink).foreground().color(), kLinkEnter);
    moveAway(window.widget());
    EXPECT_EQ(view->mouseType(), MouseState::Exited);
    EXPECT_EQ(formatAt(view, inLink).foreground().color(), kLinkNormal);

    // Alignment and background show at the next rebuild, for links and text alike.
    view->setAlignment(Qt::AlignRight);
    view->setBgColor(QColor(255, 255, 200));
    EXPECT_EQ(view->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    view->setTitleStyle();
    EXPECT_EQ(view->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(formatAt(view, 2).background().color(), QColor(255, 255, 200));
    EXPECT_EQ(formatAt(view, inLink).background().color(), QColor(255, 255, 200));

    // An empty text keeps the one shown.
    view->setNormalString(QString());
    view->setTitleStyle();
    EXPECT_EQ(view->shownText(), "Read the terms of service");
}

TEST_F(LinkTextTest, WrapsWithLineSpacingOrCutsToOneLine)
{
    const QString text =
        "The folder could not be opened because the connection was lost. Check your network and Try again";
    setText(text, "Try again");
    const QTextBlockFormat block = view->document()->begin().blockFormat();
    EXPECT_EQ(block.lineHeight(), 5);
    EXPECT_EQ(block.lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
    EXPECT_EQ(view->shownText(), text);
    const qreal wrapped = view->document()->documentLayout()->documentSize().height();
    const qreal line = QFontMetricsF(DesignFonts::font("Helvetica Neue", 13)).lineSpacing();
    EXPECT_GT(wrapped, 2 * line + 5);

    view->setIsSingleLine(true);
    view->setTitleStyle();
    EXPECT_TRUE(view->shownText().endsWith(QChar(0x2026)));
    EXPECT_LT(view->shownText().size(), text.size());
    EXPECT_LT(view->document()->documentLayout()->documentSize().height(), 2 * line);
    // The link past the cut is gone with it.
    EXPECT_FALSE(view->shownText().contains("Try again"));

    // Wide enough, the whole text shows on its line again.
    view->resize(2000, 80);
    EXPECT_EQ(view->shownText(), text);
    EXPECT_TRUE(formatAt(view, text.indexOf("Try again") + 1).isAnchor());
}

TEST_F(LinkTextTest, TextFromOutsideStaysPlainAndOpensNothingByItself)
{
    const QString text = "Server said: <a href=\"https://evil.example\">click</a> or visit https://evil.example";
    setText(text, "https://evil.example");
    EXPECT_EQ(view->shownText(), text);
    int anchors = 0;
    for (int i = 0; i < text.size(); ++i)
        anchors += formatAt(view, i).isAnchor() ? 1 : 0;
    EXPECT_EQ(anchors, QString("https://evil.example").size()); // only the one link, at its first place

    QList<QString> opened;
    Workspace::setRecorder([&](Workspace::Action, const QString& what) { opened << what; });
    click(view, pointOf(view, text.indexOf("https://evil.example") + 3));
    ASSERT_EQ(delegate.clicks.size(), 1);
    EXPECT_EQ(delegate.clicks[0].link, "https://evil.example");
    EXPECT_TRUE(opened.isEmpty()); // the view never follows a link's own text
}

TEST_F(LinkTextTest, OpensOnlyTheSecureAddressTheOwnerHandedIt)
{
    struct Case {
        const char* address;
        bool accepted;
    };
    const Case cases[] = {
        {"https://help.example.com/faq", true},    {"http://127.0.0.1:8080/faq", true},
        {"http://localhost/faq", true},             {"http://[::1]:9000/faq", true},
        {"http://help.example.com/faq", false},     {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},              {"https://user:secret@help.example.com/", false},
        {"https:///nohost", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLXCanClickText::isOpenableAddress(QUrl(c.address)), c.accepted) << c.address;

    const QString text = "Need help? Read the FAQ";
    setText(text, "FAQ");
    QList<QString> opened;
    Workspace::setRecorder([&](Workspace::Action action, const QString& what) {
        if (action == Workspace::Action::OpenURL)
            opened << what;
    });
    EXPECT_FALSE(view->setLinkAddress("FAQ", QUrl("http://help.example.com/faq")));
    click(view, pointOf(view, text.indexOf("FAQ") + 1));
    EXPECT_TRUE(opened.isEmpty());

    EXPECT_TRUE(view->setLinkAddress("FAQ", QUrl("https://help.example.com/faq")));
    click(view, pointOf(view, text.indexOf("FAQ") + 1));
    EXPECT_EQ(opened, QList<QString>({"https://help.example.com/faq"}));
    EXPECT_EQ(delegate.clicks.size(), 2);
}
