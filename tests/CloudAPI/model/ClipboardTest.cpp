#include "CloudAPI/model/CLXClipboard.h"

#include <gtest/gtest.h>

TEST(CLXClipboard, OneSharedInstanceHoldingItsContentUntilReplaced)
{
    auto& clipboard = CLXClipboard::singleton();
    EXPECT_EQ(&clipboard, &CLXClipboard::singleton());
    EXPECT_TRUE(clipboard.oriAryM().isEmpty());
    EXPECT_EQ(clipboard.oriBaseManager(), nullptr);

    // The manager is held strongly: it outlives the page that copied.
    std::weak_ptr<int> managerAlive;
    {
        auto owner = std::make_shared<int>(1);
        managerAlive = owner;
        clipboard.setOriBaseManager(std::shared_ptr<CLXBaseManager>(owner, nullptr));
    }
    EXPECT_FALSE(managerAlive.expired());

    auto row = std::make_shared<CLXDriveModel>();
    clipboard.oriAryM().clear();
    clipboard.oriAryM().append(row);
    EXPECT_EQ(CLXClipboard::singleton().oriAryM().size(), 1);
    EXPECT_EQ(CLXClipboard::singleton().oriAryM()[0], row);

    clipboard.setOriAryM({});
    clipboard.setOriBaseManager(nullptr);
    EXPECT_TRUE(managerAlive.expired());
    EXPECT_TRUE(clipboard.oriAryM().isEmpty());
}
