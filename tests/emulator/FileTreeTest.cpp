// The file tree every provider adapter keeps its files in.
#include "emulator/FileTree.h"

#include <gtest/gtest.h>

using fakecloud::FileTree;

namespace {

std::vector<std::string> namesOf(const std::vector<const FileTree::Node*>& nodes)
{
    std::vector<std::string> out;
    for (const FileTree::Node* node : nodes)
        out.push_back(node->name);
    return out;
}

} // namespace

TEST(FileTree, PathsResolveCaseFoldedOrExactlyAsTheServiceCompares)
{
    FileTree folded;
    const FileTree::Node* photos = folded.ensureFolders("/Photos/Trips");
    ASSERT_NE(photos, nullptr);
    const std::string id = folded.addFile(photos->id, "Ünïcode Ä.txt", 4, nullptr, "t").id;
    EXPECT_EQ(folded.resolve("/photos/TRIPS/ünïcode ä.TXT")->id, id);
    EXPECT_EQ(folded.pathOf(id), "/Photos/Trips/Ünïcode Ä.txt");
    EXPECT_EQ(folded.resolve("Photos/Trips")->id, photos->id);  // the leading "/" is optional
    EXPECT_EQ(folded.resolve("/Trips", folded.resolve("/photos")->id)->id, photos->id);
    EXPECT_EQ(folded.resolve("")->id, folded.rootId());
    for (const std::string bad : {"/Photos//Trips", "/Photos/", "/Photos/Trips/Ünïcode Ä.txt/x", "/Nope"})
        EXPECT_EQ(folded.resolve(bad), nullptr) << bad;
    // Making folders reuses what exists whatever its case, and stops at a file.
    EXPECT_EQ(folded.ensureFolders("/PHOTOS/trips")->id, photos->id);
    EXPECT_EQ(folded.ensureFolders("/Photos/Trips/ünïcode ä.txt/deeper"), nullptr);
    EXPECT_EQ(folded.itemCount(), 3u);

    FileTree::Options options;
    options.caseInsensitive = false;
    FileTree exact(options);
    exact.addFolder(exact.rootId(), "Docs");
    exact.addFolder(exact.rootId(), "docs");
    EXPECT_EQ(exact.resolve("/docs")->name, "docs");
    EXPECT_EQ(exact.resolve("/DOCS"), nullptr);
    EXPECT_FALSE(exact.nameTaken(exact.rootId(), "DOCS"));
}

TEST(FileTree, ClashesGetTheFirstFreeNumberInTheServicesStyle)
{
    struct Case {
        FileTree::ClashStyle style;
        std::string name;
        bool isFolder;
        std::vector<std::string> expected;  // the free names after one, two, three clashes
    };
    const std::vector<Case> cases{
        {FileTree::ClashStyle::BeforeExtension, "report.txt", false, {"report (1).txt", "report (2).txt", "report (3).txt"}},
        {FileTree::ClashStyle::BeforeExtension, "archive.tar.gz", false, {"archive.tar (1).gz", "archive.tar (2).gz", "archive.tar (3).gz"}},
        {FileTree::ClashStyle::BeforeExtension, ".profile", false, {".profile (1)", ".profile (2)", ".profile (3)"}},
        {FileTree::ClashStyle::BeforeExtension, "v1.2", true, {"v1.2 (1)", "v1.2 (2)", "v1.2 (3)"}},
        {FileTree::ClashStyle::AtEnd, "report.txt", false, {"report.txt (1)", "report.txt (2)", "report.txt (3)"}},
    };
    for (const Case& c : cases) {
        FileTree::Options options;
        options.clashStyle = c.style;
        FileTree tree(options);
        EXPECT_EQ(tree.freeName(tree.rootId(), c.name, c.isFolder), c.name);
        tree.addFile(tree.rootId(), c.name, 0, nullptr, "t");
        for (const std::string& expected : c.expected) {
            const std::string free = tree.freeName(tree.rootId(), c.name, c.isFolder);
            EXPECT_EQ(free, expected) << c.name;
            // Taken case-folded: a name differing only in case still clashes.
            EXPECT_TRUE(tree.nameTaken(tree.rootId(), c.name == "report.txt" ? "REPORT.TXT" : c.name));
            tree.addFile(tree.rootId(), free, 0, nullptr, "t");
        }
    }
}

TEST(FileTree, EqualNamesStandSideBySideAndAPathNamesTheOldest)
{
    // As a service that allows duplicate names keeps them.
    FileTree::Options options;
    options.caseInsensitive = false;
    FileTree tree(options);
    const std::string inbox = tree.ensureFolders("/Inbox")->id;
    // Made first, moved in last: still the oldest of the name.
    const std::string oldest = tree.addFile(tree.rootId(), "x.txt", 3, nullptr, "t").id;
    const std::string older = tree.addFile(inbox, "a.txt", 1, nullptr, "t").id;
    const std::string newer = tree.addFile(inbox, "a.txt", 2, nullptr, "t").id;
    ASSERT_NE(older, newer);
    EXPECT_EQ(namesOf(tree.children(inbox)), (std::vector<std::string>{"a.txt", "a.txt"}));
    EXPECT_EQ(tree.resolve("/Inbox/a.txt")->id, older);
    tree.move(oldest, inbox, "a.txt");
    EXPECT_EQ(tree.resolve("/Inbox/a.txt")->id, oldest);
    EXPECT_EQ(tree.children(inbox).size(), 3u);
    // Taken while another than the excepted item holds the name.
    EXPECT_TRUE(tree.nameTaken(inbox, "a.txt", older));
    tree.remove(oldest);
    tree.remove(older);
    EXPECT_EQ(tree.resolve("/Inbox/a.txt")->id, newer);
    EXPECT_FALSE(tree.nameTaken(inbox, "a.txt", newer));
    EXPECT_TRUE(tree.nameTaken(inbox, "a.txt"));
    tree.remove(newer);
    EXPECT_EQ(tree.resolve("/Inbox/a.txt"), nullptr);
    EXPECT_FALSE(tree.nameTaken(inbox, "a.txt"));
}

TEST(FileTree, CopiesKeepContentsWithNewIdsAndMovesCarryTheSubtree)
{
    FileTree tree;
    const FileTree::Node* album = tree.ensureFolders("/Album");
    const std::string albumId = album->id;
    const FileTree::Node& generated = tree.addFile(albumId, "big.bin", 100000, nullptr, "2020-01-01T00:00:00Z");
    const std::string generatedId = generated.id;
    const std::string stored = tree.addFile(albumId, "note.txt", 0, std::make_shared<std::string>("hello"), "t").id;
    const std::string inner = tree.ensureFolders("/Album/Inner")->id;
    const std::string before = tree.read(*tree.node(generatedId), 0, 100000);
    ASSERT_EQ(before.size(), 100000u);
    EXPECT_EQ(tree.read(*tree.node(generatedId), 99990, 50), before.substr(99990));  // reads stop at the end

    // A copy into the folder's own parent under a new name: same bytes, new ids and revisions.
    const FileTree::Node& copy = tree.copy(albumId, tree.rootId(), "Album (1)", "2024-05-05T00:00:00Z");
    const std::string copyId = copy.id;
    const FileTree::Node* copiedBig = tree.resolve("/Album (1)/big.bin");
    ASSERT_NE(copiedBig, nullptr);
    EXPECT_NE(copiedBig->id, generatedId);
    EXPECT_NE(copiedBig->revision, tree.node(generatedId)->revision);
    EXPECT_EQ(copiedBig->serverModified, "2024-05-05T00:00:00Z");
    EXPECT_EQ(copiedBig->clientModified, "2020-01-01T00:00:00Z");
    EXPECT_EQ(tree.read(*copiedBig, 0, 100000), before);
    EXPECT_EQ(tree.read(*tree.resolve("/Album (1)/note.txt"), 0, 10), "hello");
    EXPECT_NE(tree.resolve("/Album (1)/Inner"), nullptr);
    EXPECT_EQ(namesOf(tree.children(copyId)), (std::vector<std::string>{"big.bin", "note.txt", "Inner"}));

    // A move renames and re-parents; everything below follows, ids stay.
    tree.move(albumId, copyId, "Moved");
    EXPECT_EQ(tree.pathOf(stored), "/Album (1)/Moved/note.txt");
    EXPECT_EQ(tree.pathOf(inner), "/Album (1)/Moved/Inner");
    EXPECT_TRUE(tree.isInside(inner, copyId));
    EXPECT_FALSE(tree.isInside(copyId, inner));
    EXPECT_EQ(tree.resolve("/Album"), nullptr);

    // New content is a new revision; removal takes the subtree.
    const uint64_t revision = tree.node(stored)->revision;
    tree.replaceContent(stored, std::make_shared<std::string>("changed!"), "t2");
    EXPECT_GT(tree.node(stored)->revision, revision);
    EXPECT_EQ(tree.node(stored)->size, 8);
    const size_t count = tree.itemCount();
    tree.remove(albumId);
    EXPECT_EQ(tree.itemCount(), count - 4);
    EXPECT_EQ(tree.node(stored), nullptr);
    EXPECT_EQ(tree.node(inner), nullptr);
    EXPECT_EQ(namesOf(tree.children(copyId)), (std::vector<std::string>{"big.bin", "note.txt", "Inner"}));
    EXPECT_EQ(namesOf(tree.descendants(tree.rootId())),
              (std::vector<std::string>{"Album (1)", "big.bin", "note.txt", "Inner"}));
}

TEST(FileTree, CursorsPageInCreationOrderThroughRemovalsAndAdditions)
{
    FileTree tree;
    const std::string folder = tree.ensureFolders("/Big")->id;
    std::vector<std::string> ids;
    for (int i = 0; i < 1200; ++i)
        ids.push_back(tree.addFile(folder, "f" + std::to_string(i), i, nullptr, "t").id);

    FileTree::Page first = tree.page(folder, 0, 500);
    ASSERT_EQ(first.entries.size(), 500u);
    EXPECT_TRUE(first.more);
    const std::string text = FileTree::Cursor{folder, first.last, 500}.encode();
    const auto cursor = FileTree::Cursor::decode(text);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->folder, folder);
    EXPECT_EQ(cursor->limit, 500);

    // Between pages an entry already listed and one not yet listed go, and one is added.
    std::vector<std::string> seen = namesOf(first.entries);
    tree.remove(ids[10]);
    tree.remove(ids[600]);
    tree.addFile(folder, "late", 1, nullptr, "t");
    for (uint64_t after = cursor->after;;) {
        const FileTree::Page next = tree.page(folder, after, 500);
        for (const auto& name : namesOf(next.entries))
            seen.push_back(name);
        after = next.last;
        if (!next.more)
            break;
    }
    ASSERT_EQ(seen.size(), 1200u);  // 1200 - f600 + late: nothing twice, nothing skipped
    EXPECT_EQ(seen[499], "f499");
    EXPECT_EQ(seen[500], "f500");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "f600"), 0);
    EXPECT_EQ(seen.back(), "late");

    for (const std::string bad : {"", "not base64!", "e30", "eyJmIjoxfQ"})
        EXPECT_FALSE(FileTree::Cursor::decode(bad)) << bad;
}
