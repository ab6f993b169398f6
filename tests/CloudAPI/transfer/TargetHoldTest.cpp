// Local targets held by downloads: one owner per target and partial file, numbered
// names for the next ones, and names that come free when a download ends or goes.

#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/transfer/ResumeRecord.h"
#include "CloudAPI/transfer/TransferPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace TransferPaths;

namespace {

class TargetHoldTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }
    QString at(const QString& name) const { return temp.path() + u'/' + name; }

    QTemporaryDir temp;
};

} // namespace

TEST_F(TargetHoldTest, EachDownloadGetsAFreeTargetOfItsOwn)
{
    auto first = std::make_shared<DownLoadAndUploadItem>();
    auto second = std::make_shared<DownLoadAndUploadItem>();
    auto third = std::make_shared<DownLoadAndUploadItem>();
    EXPECT_EQ(holdDownloadTarget(at("report.pdf"), first.get()), at("report.pdf"));
    EXPECT_EQ(holdDownloadTarget(at("report.pdf"), second.get()), at("report(1).pdf"));
    // Holding again keeps what one holds; `taken` refuses names besides.
    EXPECT_EQ(holdDownloadTarget(at("report.pdf"), first.get()), at("report.pdf"));
    EXPECT_EQ(holdDownloadTarget(at("report.pdf"), third.get(),
                                 [&](const QString& candidate) { return candidate == at("report(2).pdf"); }),
              at("report(3).pdf"));
    EXPECT_TRUE(isHeldByOther(at("report(1).pdf"), first.get()));
    EXPECT_FALSE(isHeldByOther(at("report(1).pdf"), second.get()));
    EXPECT_EQ(heldDownloadTarget(second.get()), at("report(1).pdf"));

    // A name that is another download's partial file or resume record is no free name.
    auto odd = std::make_shared<DownLoadAndUploadItem>();
    EXPECT_EQ(holdDownloadTarget(at("report.pdf.kwp-downloading"), odd.get()), at("report.pdf(1).kwp-downloading"));
    auto record = std::make_shared<DownLoadAndUploadItem>();
    EXPECT_EQ(holdDownloadTarget(at("report.pdf.kwp-resume"), record.get()), at("report.pdf(1).kwp-resume"));
    // And the other way round: a target whose partial file would be another's target.
    auto plain = std::make_shared<DownLoadAndUploadItem>();
    auto partialFirst = std::make_shared<DownLoadAndUploadItem>();
    EXPECT_EQ(holdDownloadTarget(at("x.bin") + partialSuffix, partialFirst.get()), at("x.bin") + partialSuffix);
    EXPECT_EQ(holdDownloadTarget(at("x.bin"), plain.get()), at("x(1).bin"));
}

TEST_F(TargetHoldTest, ANameComesFreeWhenItsDownloadIsDoneCancelledOrGone)
{
    struct Case {
        const char* name;
        std::function<void(std::shared_ptr<DownLoadAndUploadItem>&)> end;
    };
    const std::vector<Case> cases = {
        {"done", [](auto& item) { item->setState(TransferState::Downloaded); }},
        {"cancelled", [](auto& item) { item->setState(TransferState::DownloadCancelled); }},
        {"gone", [](auto& item) { item.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = std::make_shared<DownLoadAndUploadItem>();
        const QString target = at(QString("%1.txt").arg(c.name));
        ASSERT_EQ(holdDownloadTarget(target, item.get()), target);
        // Paused or failed, the partial file still belongs to it.
        item->setState(TransferState::DownloadPaused);
        item->setState(TransferState::DownloadFailed);
        auto next = std::make_shared<DownLoadAndUploadItem>();
        EXPECT_NE(holdDownloadTarget(target, next.get()), target);
        c.end(item);
        EXPECT_EQ(holdDownloadTarget(target, next.get()), target);
        releaseDownloadTarget(next.get());
        EXPECT_TRUE(heldDownloadTarget(next.get()).isEmpty());
    }
}

TEST_F(TargetHoldTest, AFinishedFileSkipsNamesOnDiskAndNamesOthersHold)
{
    QFile(at("photo.jpg")).open(QIODevice::WriteOnly);
    auto running = std::make_shared<DownLoadAndUploadItem>();
    auto finished = std::make_shared<DownLoadAndUploadItem>();
    ASSERT_EQ(holdDownloadTarget(at("photo(1).jpg"), running.get()), at("photo(1).jpg"));
    EXPECT_EQ(finalPathAlias(at("photo.jpg"), finished.get()), at("photo(2).jpg"));
    EXPECT_EQ(finalPathAlias(at("photo(1).jpg"), running.get()), at("photo(1).jpg"));
    EXPECT_EQ(finalPathAlias(at("other.jpg"), finished.get()), at("other.jpg"));
}
