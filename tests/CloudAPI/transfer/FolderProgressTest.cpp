// The one rule of a folder transfer's figures, the same for both directions.
#include "CloudAPI/model/CLXDriveModel.h"
#include "CloudAPI/transfer/TransferText.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

// One file inside a folder: its transfer state, bytes done and current speed.
struct Child {
    TransferState state;
    qint64 done;
    quint64 speed;
};

// Builds a folder model of the given size whose children are plain models, one per Child, carrying
// only state, bytes done and speed. The folder's own progress, speed and size done stay unset
// until the code under test fills them.
std::shared_ptr<CLXDriveModel> folderOf(qint64 size, const std::vector<Child>& children)
{
    auto folder = std::make_shared<CLXDriveModel>();
    folder->setIsFolder(true);
    folder->setFileSize(size);
    QList<std::shared_ptr<DownLoadAndUploadItem>> items;
    for (const Child& c : children) {
        auto item = std::make_shared<CLXDriveModel>();
        item->setState(c.state);
        item->setCurrentSize(c.done);
        item->setSpeed(c.speed);
        items << item;
    }
    folder->setChildArray(items);
    return folder;
}

} // namespace

// Worked figures: 100 + 100 bytes of 400 gives 50, and only the running file's speed of 30 counts,
// not the finished file's 99. With size 0, 1 finished file of 4 gives 25.
TEST(FolderProgress, BothDirectionsSumTheirFilesAlike)
{
    const struct {
        bool isDownload;
        qint64 size;
        std::vector<Child> children;
        double progress;
        quint64 speed;
    } cases[] = {
        // Bytes over the folder's size; only running files add speed.
        {true, 400, {{TransferState::Downloading, 100, 30}, {TransferState::Downloaded, 100, 99}}, 50, 30},
        {false, 400, {{TransferState::Uploading, 100, 30}, {TransferState::Uploaded, 100, 99}}, 50, 30},
        // Size unknown: files done over files.
        {true, 0, {{TransferState::Downloaded, 5, 0}, {TransferState::Downloading, 5, 7}, {TransferState::DownloadWaiting, 0, 0}, {TransferState::DownloadFailed, 0, 0}}, 25, 7},
        {false, 0, {{TransferState::Uploaded, 5, 0}, {TransferState::Uploading, 5, 7}, {TransferState::UploadWaiting, 0, 0}, {TransferState::UploadFailed, 0, 0}}, 25, 7},
        // Never beyond 100, whatever the files report.
        {false, 100, {{TransferState::Uploading, 150, 1}}, 100, 1},
    };
    // Each case runs on a fresh folder, so no figure carries over from the case before.
    for (const auto& c : cases) {
        auto folder = folderOf(c.size, c.children);
        TransferText::applyFolderProgress(*folder, c.isDownload);
        EXPECT_DOUBLE_EQ(folder->progress(), c.progress);
        EXPECT_EQ(folder->speed(), c.speed);
        // The folder's progress text must be progressTip of the truncated percentage, so 50.0 maps
        // to progressTip(50).
        EXPECT_EQ(folder->currentProgressStr(), TransferText::progressTip(int(c.progress)));
        // Bytes done is the plain sum over every child whatever its state. It holds even when the
        // size is 0, and when progress is capped: 150 bytes are kept against a capped 100.
        qint64 sum = 0;
        for (const Child& child : c.children)
            sum += child.done;
        EXPECT_EQ(folder->currentSize(), sum);
    }
}

// A folder ends only once every file has ended: done when all arrived, else failed with
// the missing files counted; one that has ended already is left as it is.
TEST(FolderEnd, BothDirectionsEndByOneRule)
{
    // The current language is saved here and restored at the end, so later tests see the same
    // defaults.
    const QVariant language = UserDefaults::standard().objectForKey("AppleLanguages");
    // English is forced so that the failure reasons match the literal texts in the cases.
    UserDefaults::standard().setObject("AppleLanguages", QStringList{"en"});
    using S = TransferState;
    const struct {
        bool isDownload;
        std::vector<S> files;
        bool ends;
        S state;
        const char* reason;
    } cases[] = {
        {true, {S::Downloaded, S::Downloading}, false, S::Downloading, ""},
        {true, {S::Downloaded, S::Downloaded}, true, S::Downloaded, ""},
        {true, {S::Downloaded, S::DownloadFailed, S::DownloadFailed}, true, S::DownloadFailed,
         "2 of 3 files could not be downloaded"},
        {false, {S::UploadFailed}, true, S::UploadFailed, "1 of 1 file could not be uploaded"},
        {false, {S::Uploaded, S::UploadWaiting}, false, S::Uploading, ""},
        {false, {S::Uploaded, S::UploadFailed}, true, S::UploadFailed, "1 of 2 files could not be uploaded"},
    };
    // Children carry no bytes here; only their states decide the end.
    for (const auto& c : cases) {
        std::vector<Child> children;
        for (const S file : c.files)
            children.push_back({file, 0, 0});
        auto folder = folderOf(0, children);
        // The folder starts running, as a live transfer would, so the call below has something to
        // end.
        folder->setState(c.isDownload ? S::Downloading : S::Uploading);
        // True only when this call moves the folder to an end state. While any file is still
        // running or waiting, the call returns false and the folder stays in its running state.
        EXPECT_EQ(TransferText::endFolderWhenSettled(*folder, c.isDownload), c.ends) << c.reason;
        EXPECT_EQ(folder->state(), c.state) << c.reason;
        // The reason stays empty unless some files failed.
        EXPECT_EQ(folder->failureReason(), QString::fromUtf8(c.reason));
        // Asked again, nothing changes.
        EXPECT_FALSE(TransferText::endFolderWhenSettled(*folder, c.isDownload));
        EXPECT_EQ(folder->state(), c.state);
    }
    // Every language counts the missing files with both numbers in place.
    for (const QString language : {"en", "ja", "fr", "de", "es", "ar"}) {
        // For each language the missing-files text must keep no '%' and no "Txt", and must show
        // the total.
        UserDefaults::standard().setObject("AppleLanguages", QStringList{language});
        for (const bool isDownload : {true, false}) {
            // Totals of 1 and 5 cover both the singular and the plural wording.
            for (const qsizetype total : {1, 5}) {
                const QString text = TransferText::missingFilesText(1, total, isDownload);
                EXPECT_FALSE(text.contains(u'%')) << language.toStdString() << " " << text.toStdString();
                EXPECT_FALSE(text.contains(QLatin1String("Txt"))) << language.toStdString() << " " << text.toStdString();
                EXPECT_TRUE(text.contains(QString::number(total))) << language.toStdString() << " " << text.toStdString();
            }
        }
    }
    // If the key was absent before, it is removed rather than left set to the last language tried.
    if (language.isValid())
        UserDefaults::standard().setObject("AppleLanguages", language);
    else
        UserDefaults::standard().removeObjectForKey("AppleLanguages");
}
