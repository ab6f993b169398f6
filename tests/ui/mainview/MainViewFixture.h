/*
 * A gtest fixture that registers the cloud services, input broadcast and page factories once per
 * suite, and clears eight page kinds' factories afterwards. For each test it seeds and starts the
 * emulator, points the endpoints at it, and signs in. It then builds the main view controller and
 * two alert hosts in the window, and undoes this in TearDown. The helpers find a drive or its
 * sidebar button by drive type, open a cloud's folder page and wait for its listing, and run a
 * search from the search bar. Every helper goes through main, so they work only after SetUp has
 * completed.
 */
#pragma once
// The program's main view (with the pages main() registers) signed in to the
// emulator's demo account, in a window of the main view's least size with the two
// dialog hosts over it.

#include "support/TestWait.h"
#include "ui/UiTestSupport.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "core/CLXSoftWareInfo.h"
#include "core/Endpoints.h"
#include "emulator/Demo.h"
#include "emulator/Emulator.h"
#include "hub/CLXCloudEntity.h"
#include "hub/CLXCloudManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "providers/CloudServices.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXDrawImageBtn.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/home/CLXHomePageViewController.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/search/CLXContentPages.h"
#include "ui/search/CLXLowSearchCloudViewController.h"
#include "ui/search/CLXSearchView.h"
#include "ui/share/CLXShareViewController.h"
#include "ui/shell/CLXMainViewController.h"
#include "ui/sidebar/CLXDrawOneImageBtn.h"
#include "ui/sidebar/CLXMainNavigationView.h"

namespace mainviewtest {

class MainViewFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CloudServices::registerAll();
        InputBroadcast::install();
        CLXLowAllCloudViewController::registerPageFactories();
        CLXHomePageViewController::registerPageFactory();
        CLXLowSearchCloudViewController::registerPageFactories();
        CLXShareViewController::registerPageFactory();
    }
    static void TearDownTestSuite()
    {
        // Each listed kind gets an empty factory, so pages registered in SetUpTestSuite do not
        // outlive the suite.
        for (CLXPageKind kind : {CLXPageKind::Home, CLXPageKind::History, CLXPageKind::Share, CLXPageKind::Star,
                                 CLXPageKind::Trash, CLXPageKind::Search, CLXPageKind::CloudFolder,
                                 CLXPageKind::SearchedFolder})
            CLXMainPageSlots::setPageFactory(kind, {});
    }

    void SetUp() override
    {
        // The emulator is seeded and started, and made the endpoint base, before the sign-in runs
        // against it.
        user = fakecloud::seedDemo(emulator);
        ASSERT_TRUE(emulator.start());
        Endpoints::setOverrideBase(QString::fromStdString(emulator.baseUrl()));
        // The language is forced to English before sign-in; TearDown writes the same value back
        // because chooseLanguage can change both the stored code and the chosen language type.
        UserDefaults::standard().setObject("AppleLanguages", QStringList{QStringLiteral("en")});
        ASSERT_TRUE(uitest::signInThroughHub(QString::fromStdString(user.email), QString::fromStdString(user.password)));
        // The content widget is a child of the window and takes its full rectangle. The main view
        // and both hosts are children of content, and all of them cover it. The hosts are created
        // after the main view, so as later siblings they stack above it.
        auto* content = new QWidget(window.widget());
        content->setGeometry(window.widget()->rect());
        main = new CLXMainViewController(nullptr, content);
        main->setGeometry(content->rect());
        for (auto*& host : hosts) {
            host = new CLXAlertSuperView(content);
            host->setGeometry(content->rect());
        }
        ASSERT_TRUE(window.show());
    }

    void TearDown() override
    {
        // Only main is deleted explicitly; content and the hosts stay parented to the window
        // widget.
        delete main;
        CLXCloudManager::singleton().logoutAccount();
        emulator.stop();
        Endpoints::setOverrideBase({});
        UserDefaults::standard().setObject("AppleLanguages", QStringList{QStringLiteral("en")});
        CLXSoftWareInfo::singleton().setChooseLanguageType(LanguageType::English);
    }

    // What the language window does with a choice while the program runs.
    static void chooseLanguage(const QString& code, LanguageType type)
    {
        CLXSoftWareInfo::singleton().setChooseLanguageType(type);
        UserDefaults::standard().setObject("AppleLanguages", QStringList{code});
        NotificationCenter::defaultCenter().postNotification(QStringLiteral("change_all_language"));
    }

    CLXMainPageViewController* page() const { return main->mainPage(); }
    CLXMainNavigationView* sidebar() const { return main->navigationView(); }
    // Returns the first linked drive whose type matches, or nullptr if none does.
    std::shared_ptr<BaseDrive> drive(const QString& type) const
    {
        for (const auto& d : CLXCloudManager::singleton().driveManager()->driveArray()) {
            if (d->driveType() == type)
                return d;
        }
        return nullptr;
    }
    CLXDrawOneImageBtn* driveButton(const QString& type) const
    {
        for (CLXDrawOneImageBtn* button : sidebar()->allBtnArray()) {
            // Buttons without a cloud entity are skipped. drive(type) is called and dereferenced
            // for each button, so the type must name a linked drive.
            if (button->cloudEntity() && button->cloudEntity()->driveID() == drive(type)->driveID())
                return button;
        }
        return nullptr;
    }
    // The cloud's folder page, opened from its sidebar button and listed.
    CLXLowAllCloudViewController* openCloud(const QString& type)
    {
        uitest::click(driveButton(type));
        // Any detail page other than a folder page gives nullptr here without recording a failure.
        auto* folder = qobject_cast<CLXLowAllCloudViewController*>(page()->detailContent());
        if (!folder)
            return nullptr;
        // The first listing after the sign-in lists the folder, with no retry.
        if (waitUntil([&] { return !folder->isLoading(); }) && !folder->dataSourAryM().isEmpty())
            return folder;
        ADD_FAILURE() << "not listed: loading " << folder->isLoading() << ", "
                      << folder->noDataText()->shownText().toStdString();
        return nullptr;
    }
    // Starts a search for the text from the search bar and waits for its end.
    void search(const QString& text)
    {
        page()->searchView()->searchTextFiled()->setText(text);
        uitest::click(page()->searchView()->searchBtn());
        // The wait needs three things at once: the results controller exists, it is not loading,
        // and the search state equals 2. As a gtest ASSERT in a void helper, a failure returns
        // only from search, not from the calling test.
        ASSERT_TRUE(waitUntil([&] { return results() && !results()->isLoading() && page()->searchView()->searchSate() == 2; }));
    }
    CLXLowSearchCloudViewController* results() const
    {
        return qobject_cast<CLXLowSearchCloudViewController*>(page()->searchViewController());
    }

    fakecloud::Emulator emulator;
    fakecloud::DemoUser user;
    uitest::Window window{{1080, 640}};
    CLXMainViewController* main = nullptr;
    // Both host pointers start null and are filled in SetUp.
    CLXAlertSuperView* hosts[2] = {};
};

} // namespace mainviewtest
