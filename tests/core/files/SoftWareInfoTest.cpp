#include "core/CLXSoftWareInfo.h"
#include "core/TempHelper.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <plist/plist++.h>

#include <memory>

namespace {

const char kNotFirstLaunch[] = "notfirst_launch";

void writeList(const QByteArray& body)
{
    QFile file(TempHelper::getAppSupportPath() + "/CLXSoftware-Info.plist");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n<dict>\n" +
               body + "</dict>\n</plist>\n");
}

std::unique_ptr<PList::Dictionary> readList()
{
    QFile file(CLXSoftWareInfo::plistPath());
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    std::unique_ptr<PList::Structure> root(PList::Structure::FromXml(file.readAll().toStdString()));
    if (!dynamic_cast<PList::Dictionary*>(root.get()))
        return nullptr;
    return std::unique_ptr<PList::Dictionary>(static_cast<PList::Dictionary*>(root.release()));
}

} // namespace

TEST(SoftWareInfo, FreshAccountIsAFirstRunOnlyOnce)
{
    ASSERT_FALSE(UserDefaults::standard().contains(kNotFirstLaunch));
    {
        CLXSoftWareInfo first;
        EXPECT_TRUE(first.isFirstRun());
        const QVariant stored = UserDefaults::standard().objectForKey(kNotFirstLaunch);
        EXPECT_EQ(stored.typeId(), QMetaType::Bool);
        EXPECT_FALSE(stored.toBool());
    }
    CLXSoftWareInfo next;
    EXPECT_FALSE(next.isFirstRun());
}

TEST(SoftWareInfo, StoredTrueOrNonNumberIsAFirstRunAgain)
{
    UserDefaults::standard().setObject(kNotFirstLaunch, true);
    EXPECT_TRUE(CLXSoftWareInfo().isFirstRun());
    EXPECT_FALSE(UserDefaults::standard().boolForKey(kNotFirstLaunch));
    EXPECT_FALSE(CLXSoftWareInfo().isFirstRun());

    UserDefaults::standard().setObject(kNotFirstLaunch, QStringLiteral("no"));
    EXPECT_TRUE(CLXSoftWareInfo().isFirstRun());

    // A stored number 0 counts like false.
    UserDefaults::standard().setObject(kNotFirstLaunch, 0);
    EXPECT_FALSE(CLXSoftWareInfo().isFirstRun());
}

TEST(SoftWareInfo, BuiltInValuesAndTheBundleList)
{
    CLXSoftWareInfo info;
    EXPECT_EQ(info.productName(), "Nubelink");
    EXPECT_EQ(info.version(), Bundle::bundleVersion());
    EXPECT_EQ(info.buildDate(), "20190408");
    EXPECT_FALSE(info.mustUpdate());
    EXPECT_TRUE(info.newversion().isNull());
    EXPECT_EQ(info.chooseLanguageType(), LanguageType::English);
    EXPECT_EQ(info.systemDateFormatter(), "MM/dd/yyyy");
    EXPECT_EQ(CLXSoftWareInfo::plistPath(), TempHelper::getAppSupportPath() + "/CLXSoftware-Info.plist");
    EXPECT_TRUE(QFile::exists(CLXSoftWareInfo::plistPath()));

    EXPECT_EQ(&CLXSoftWareInfo::singleton(), &CLXSoftWareInfo::singleton());
}

TEST(SoftWareInfo, ValuesFromTheList)
{
    writeList("<key>ProductName</key><string>Other Name</string>\n"
              "<key>MustUpdate</key><true/>\n<key>NewVersion</key><string>2.0.1</string>\n");
    CLXSoftWareInfo info;
    EXPECT_EQ(info.productName(), "Other Name");
    EXPECT_TRUE(info.mustUpdate());
    EXPECT_EQ(info.newversion(), "2.0.1");
}

TEST(SoftWareInfo, ListWithoutProductNameKeepsTheBuiltInName)
{
    writeList("<key>MustUpdate</key><false/>\n");
    EXPECT_EQ(CLXSoftWareInfo().productName(), "Nubelink");
    writeList("<key>ProductName</key><integer>5</integer>\n");
    EXPECT_EQ(CLXSoftWareInfo().productName(), "Nubelink");
}

TEST(SoftWareInfo, DateFormatOfEachLanguage)
{
    const struct {
        int type;
        const char* format;
    } cases[] = {{0, "MM/dd/yyyy"}, {1, "yyyy/MM/dd"}, {2, "dd/MM/yyyy"}, {3, "dd/MM/yyyy"}, {4, "MM/dd/yyyy"},
                 {5, "MM/dd/yyyy"}, {6, "dd/MM/yyyy"}, {7, "yyyy/MM/dd"}, {8, "dd/MM/yyyy"}, {9, "MM/dd/yyyy"},
                 {-1, "MM/dd/yyyy"}};
    CLXSoftWareInfo info;
    for (const auto& c : cases) {
        info.setChooseLanguageType(LanguageType(c.type));
        EXPECT_EQ(static_cast<int>(info.chooseLanguageType()), c.type);
        EXPECT_EQ(info.systemDateFormatter(), QLatin1String(c.format)) << c.type;
    }
}

TEST(SoftWareInfo, SaveKeepsOtherKeysAndAnUnsetNewVersion)
{
    writeList("<key>ProductName</key><string>Nubelink</string>\n<key>NewVersion</key><string>1.5</string>\n"
              "<key>Extra</key><integer>7</integer>\n");
    CLXSoftWareInfo info;
    info.setNewversion(QString()); // unset
    info.setMustUpdate(true);
    info.save();

    auto dict = readList();
    ASSERT_TRUE(dict);
    auto* newVersion = dynamic_cast<PList::String*>((*dict)["NewVersion"]);
    ASSERT_TRUE(newVersion);
    EXPECT_EQ(newVersion->GetValue(), "1.5");
    auto* must = dynamic_cast<PList::Boolean*>((*dict)["MustUpdate"]);
    ASSERT_TRUE(must);
    EXPECT_TRUE(must->GetValue());
    auto* extra = dynamic_cast<PList::Integer*>((*dict)["Extra"]);
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->GetValue(), 7u);

    info.setNewversion("3.0");
    info.setMustUpdate(false);
    info.save();
    dict = readList();
    ASSERT_TRUE(dict);
    EXPECT_EQ(dynamic_cast<PList::String*>((*dict)["NewVersion"])->GetValue(), "3.0");
    EXPECT_FALSE(dynamic_cast<PList::Boolean*>((*dict)["MustUpdate"])->GetValue());
}

TEST(SoftWareInfo, SaveRecopiesAMissingListAndSurvivesAnUnreadableOne)
{
    CLXSoftWareInfo info;
    QFile::remove(CLXSoftWareInfo::plistPath());
    info.setMustUpdate(true);
    info.save();
    auto dict = readList();
    ASSERT_TRUE(dict);
    EXPECT_TRUE(dynamic_cast<PList::Boolean*>((*dict)["MustUpdate"])->GetValue());

    // A list that is not a dictionary is left alone and the built-in values stay.
    QFile file(CLXSoftWareInfo::plistPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a list");
    file.close();
    CLXSoftWareInfo broken;
    EXPECT_EQ(broken.productName(), "Nubelink");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "not a list");
}

TEST(SoftWareInfo, SavedListReadsWithAnIndependentParser)
{
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QProcess probe;
    probe.start(python, {"-c", "import plistlib"});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        GTEST_SKIP() << "python3 cannot run here";

    // From the bundle's list, not one an earlier test left unreadable.
    QFile::remove(CLXSoftWareInfo::plistPath());
    CLXSoftWareInfo info;
    info.setNewversion(QString::fromUtf8("2.0 \u00e9<&>"));
    info.setMustUpdate(true);
    info.save();

    QProcess reader;
    reader.start(python, {"-c",
                          "import plistlib,sys\n"
                          "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                          "sys.stdout.buffer.write(('%s|%r|%s' % (d['ProductName'], d['MustUpdate'], d['NewVersion'])).encode('utf-8'))\n",
                          CLXSoftWareInfo::plistPath()});
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()), QString::fromUtf8("Nubelink|True|2.0 \u00e9<&>"));
}
