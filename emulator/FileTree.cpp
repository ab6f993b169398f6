/*
 * Keeps an in-memory file tree: the nodes sit in m_nodes keyed by id, and each folder has a Folder
 * index of its children by creation order (byOrder) and by folded name (byName, which can hold
 * equal names). insert stamps each node with a rising order and calls attach. move and remove keep
 * both indexes in step through attach and detach, so changes must go through those paths. A file's
 * bytes come from its stored content or, when there is none, from contenthost::generate with the
 * node's seed. The path helpers resolve slash paths, Cursor turns paging positions into text, and
 * memo caches computed values per revision.
 */
#include "emulator/FileTree.h"

#include "emulator/ContentHost.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>

namespace fakecloud {

namespace {

// "/A/b" -> {"A", "b"}; a leading "/" is optional. An empty component (from "//" or
// a trailing "/") comes back as an empty name, which no item has.
std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> out;
    // An empty path or "/" gives no components and so means the starting folder itself.
    if (path.empty() || path == "/")
        return out;
    size_t start = path[0] == '/' ? 1 : 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        out.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return out;
}

// Example with n = 2: a folder, or any item in AtEnd style, gets "report.pdf (2)"; otherwise a
// file gets "report (2).pdf". ".bashrc" has its dot at 0, so it gets "report"-style end numbering:
// ".bashrc (2)".
std::string numbered(const std::string& name, bool isFolder, int n, FileTree::ClashStyle style)
{
    const std::string number = " (" + std::to_string(n) + ")";
    if (isFolder || style == FileTree::ClashStyle::AtEnd)
        return name + number;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return name + number;
    return name.substr(0, dot) + number + name.substr(dot);
}

} // namespace

FileTree::FileTree() : FileTree(Options{}) {}

// The root is the only node with an empty parent. pathOf, isInside, remove and move rely on that
// to recognize it.
FileTree::FileTree(Options options) : m_options(std::move(options))
{
    Node root;
    root.id = m_options.rootId;
    root.isFolder = true;
    m_nodes.emplace(root.id, root);
    m_folders[root.id];
}

// The name index's keys and every lookup in it go through this function, so case-insensitive trees
// match "A" and "a".
std::string FileTree::fold(const std::string& name) const
{
    if (!m_options.caseInsensitive)
        return name;
    return QString::fromStdString(name).toCaseFolded().toStdString();
}

// Without a newId callback, ids are "<rootId>-<n>", for example "0-1".
FileTree::Id FileTree::makeId()
{
    if (m_options.newId)
        return m_options.newId();
    return m_options.rootId + "-" + std::to_string(m_nextId++);
}

const FileTree::Node* FileTree::node(const Id& id) const
{
    const auto it = m_nodes.find(id);
    return it == m_nodes.end() ? nullptr : &it->second;
}

FileTree::Node* FileTree::mutableNode(const Id& id)
{
    const auto it = m_nodes.find(id);
    return it == m_nodes.end() ? nullptr : &it->second;
}

const FileTree::Node* FileTree::child(const Id& folder, const std::string& name) const
{
    const auto it = m_folders.find(folder);
    if (it == m_folders.end())
        return nullptr;
    const auto found = it->second.byName.find(fold(name));
    return found == it->second.byName.end() ? nullptr : node(found->second);
}

// Fails on an empty component or on a file in the middle of the path. An empty path gives `from`
// itself.
const FileTree::Node* FileTree::resolve(const std::string& path, const Id& from) const
{
    const Node* current = node(from);
    for (const std::string& name : components(path)) {
        if (!current || !current->isFolder || name.empty())
            return nullptr;
        current = child(current->id, name);
    }
    return current;
}

// Walks up to the root and leaves the root's name out, so the root gives "" and a nested item
// gives "/A/b".
std::string FileTree::pathOf(const Id& id) const
{
    std::vector<const std::string*> names;
    for (const Node* current = node(id); current && !current->parent.empty(); current = node(current->parent))
        names.push_back(&current->name);
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path += "/" + **it;
    return path;
}

// byOrder is keyed by the order stamp, so children come in creation order.
std::vector<const FileTree::Node*> FileTree::children(const Id& folder) const
{
    std::vector<const Node*> out;
    const auto it = m_folders.find(folder);
    if (it == m_folders.end())
        return out;
    out.reserve(it->second.byOrder.size());
    for (const auto& [order, id] : it->second.byOrder)
        out.push_back(node(id));
    return out;
}

// A depth-first walk with an explicit stack, then sorted by order stamp. The folder itself is not
// included.
std::vector<const FileTree::Node*> FileTree::descendants(const Id& folder) const
{
    std::vector<const Node*> out;
    std::vector<Id> pending{folder};
    while (!pending.empty()) {
        const Id current = pending.back();
        pending.pop_back();
        for (const Node* item : children(current)) {
            out.push_back(item);
            if (item->isFolder)
                pending.push_back(item->id);
        }
    }
    std::sort(out.begin(), out.end(), [](const Node* a, const Node* b) { return a->order < b->order; });
    return out;
}

// True when `id` equals `ancestor` as well as when it lies anywhere below it.
bool FileTree::isInside(const Id& id, const Id& ancestor) const
{
    for (const Node* current = node(id); current; current = node(current->parent)) {
        if (current->id == ancestor)
            return true;
        if (current->parent.empty())
            break;
    }
    return false;
}

// `except` skips one id, so an item does not clash with itself on a rename or move. An unknown
// folder reports no clash.
bool FileTree::nameTaken(const Id& folder, const std::string& name, const Id& except) const
{
    const auto it = m_folders.find(folder);
    if (it == m_folders.end())
        return false;
    const auto [first, last] = it->second.byName.equal_range(fold(name));
    return std::any_of(first, last, [&](const auto& named) { return named.second != except; });
}

std::string FileTree::freeName(const Id& folder, const std::string& name, bool isFolder) const
{
    if (!nameTaken(folder, name))
        return name;
    // Tries " (1)", " (2)" and so on until a number is free.
    for (int n = 1;; ++n) {
        const std::string candidate = numbered(name, isFolder, n, m_options.clashStyle);
        if (!nameTaken(folder, candidate))
            return candidate;
    }
}

void FileTree::attach(const Node& item)
{
    Folder& folder = m_folders[item.parent];
    folder.byOrder[item.order] = item.id;
    // Equal names keep their order of arrival, so the oldest stays first.
    auto& named = folder.byName;
    const std::string key = fold(item.name);
    // Starting past the last equal key, the loop walks back over newer entries with the same key.
    // Example: with equal names of orders 5 and 9, an item of order 7 is placed between them.
    auto at = named.upper_bound(key);
    while (at != named.begin()) {
        const auto before = std::prev(at);
        const Node* other = before->first == key ? node(before->second) : nullptr;
        if (!other || other->order < item.order)
            break;
        at = before;
    }
    named.emplace_hint(at, key, item.id);
}

void FileTree::detach(const Node& item)
{
    Folder& folder = m_folders[item.parent];
    folder.byOrder.erase(item.order);
    const auto [first, last] = folder.byName.equal_range(fold(item.name));
    // Only the entry with this id is erased, so other items of the same name stay indexed.
    for (auto it = first; it != last; ++it) {
        if (it->second == item.id) {
            folder.byName.erase(it);
            break;
        }
    }
}

FileTree::Node& FileTree::insert(Node item)
{
    item.order = m_nextOrder++;
    // A folder's index is created before attach, so even an empty folder has one.
    if (item.isFolder)
        m_folders[item.id];
    Node& stored = m_nodes[item.id] = std::move(item);
    attach(stored);
    return stored;
}

const FileTree::Node& FileTree::addFolder(const Id& parent, const std::string& name)
{
    Node item;
    item.id = makeId();
    item.parent = parent;
    item.name = name;
    item.isFolder = true;
    return insert(std::move(item));
}

const FileTree::Node& FileTree::addFile(const Id& parent, const std::string& name, int64_t size,
                                        std::shared_ptr<const std::string> content, const std::string& modified)
{
    Node item;
    item.id = makeId();
    item.parent = parent;
    item.name = name;
    // Stored content decides the size; without content, a negative size becomes 0.
    item.size = content ? int64_t(content->size()) : std::max<int64_t>(0, size);
    item.content = std::move(content);
    item.clientModified = modified;
    item.serverModified = modified;
    item.revision = m_nextRevision++;
    // The seed comes from the id, so generated bytes stay stable for the node.
    item.seed = uint32_t(std::hash<std::string>{}(item.id));
    return insert(std::move(item));
}

// Creates the missing folders along the path. A file in the way or an empty component gives null,
// and an empty path gives the root.
const FileTree::Node* FileTree::ensureFolders(const std::string& path)
{
    const Node* current = node(rootId());
    for (const std::string& name : components(path)) {
        if (name.empty())
            return nullptr;
        const Node* next = child(current->id, name);
        if (!next)
            next = &addFolder(current->id, name);
        else if (!next->isFolder)
            return nullptr;
        current = next;
    }
    return current;
}

void FileTree::replaceContent(const Id& id, std::shared_ptr<const std::string> content, const std::string& modified)
{
    Node* item = mutableNode(id);
    if (!item || item->isFolder)
        return;
    // Unlike addFile, a null content means size 0 here. The revision bump makes memo recompute.
    item->size = content ? int64_t(content->size()) : 0;
    item->content = std::move(content);
    item->clientModified = modified;
    item->serverModified = modified;
    item->revision = m_nextRevision++;
}

void FileTree::remove(const Id& id)
{
    const Node* item = node(id);
    // The root cannot be removed.
    if (!item || item->parent.empty())
        return;
    std::vector<Id> doomed{id};
    for (const Node* below : descendants(id))
        doomed.push_back(below->id);
    // Only the top item leaves its parent's index. The folders below are dropped whole, together
    // with their own indexes.
    detach(*item);
    for (const Id& gone : doomed) {
        m_folders.erase(gone);
        m_nodes.erase(gone);
    }
}

const FileTree::Node& FileTree::copy(const Id& id, const Id& parent, const std::string& name, const std::string& stamp)
{
    // `id` must name an existing node, because it is dereferenced here without a check.
    const Node source = *node(id);
    // The source's children are taken before the copy exists, so a copy into the
    // source's own folder never meets itself.
    const std::vector<const Node*> inner = source.isFolder ? children(id) : std::vector<const Node*>{};
    std::vector<Id> innerIds;
    for (const Node* item : inner)
        innerIds.push_back(item->id);

    // The copy keeps the source's content pointer and seed, so it reads the same bytes. Files get
    // a new revision and the given stamp; folders keep theirs.
    Node made = source;
    made.id = makeId();
    made.parent = parent;
    made.name = name;
    if (!made.isFolder) {
        made.revision = m_nextRevision++;
        made.serverModified = stamp;
    }
    const Id madeId = insert(std::move(made)).id;
    for (const Id& innerId : innerIds) {
        const Node* item = node(innerId);
        // Children are copied recursively under their own names into the new folder.
        copy(innerId, madeId, item->name, stamp);
    }
    return *node(madeId);
}

void FileTree::move(const Id& id, const Id& parent, const std::string& name)
{
    Node* item = mutableNode(id);
    if (!item || item->parent.empty())
        return;
    // The order stamp is kept, so the item takes its creation-time place in the new folder's
    // listing.
    detach(*item);
    item->parent = parent;
    item->name = name;
    attach(*item);
}

uint64_t FileTree::contentSize(const Node& item) const
{
    return item.content ? item.content->size() : uint64_t(std::max<int64_t>(0, item.size));
}

std::string FileTree::read(const Node& item, uint64_t offset, size_t length) const
{
    const uint64_t size = contentSize(item);
    if (offset >= size)
        return {};
    // Example: for size 10, offset 8 and length 5, the result is 2 bytes.
    length = size_t(std::min<uint64_t>(length, size - offset));
    if (item.content)
        return item.content->substr(size_t(offset), length);
    std::string bytes(length, '\0');
    contenthost::generate(item.seed, offset, bytes.data(), length);
    return bytes;
}

void FileTree::readAll(const Node& item, const std::function<void(const std::string& piece)>& sink) const
{
    // A 1 MiB piece size. An empty file never calls the sink.
    constexpr size_t kPiece = 1 << 20;
    const uint64_t size = contentSize(item);
    for (uint64_t offset = 0; offset < size; offset += kPiece)
        sink(read(item, offset, kPiece));
}

const std::string& FileTree::memo(const Node& item, const std::string& key,
                                  const std::function<std::string()>& compute) const
{
    auto& kept = m_memos[item.id + ' ' + key];
    // A cached empty string counts as absent, so a compute that returns "" runs on every call.
    if (kept.second.empty() || kept.first != item.revision)
        kept = {item.revision, compute()};
    return kept.second;
}

// `after` is an exclusive order stamp. Example: with children of orders 3, 5 and 8, after = 3 and
// limit = 1 give [5], last = 5 and more = true.
FileTree::Page FileTree::page(const Id& folder, uint64_t after, size_t limit) const
{
    Page out;
    out.last = after;
    const auto it = m_folders.find(folder);
    if (it == m_folders.end())
        return out;
    auto entry = it->second.byOrder.upper_bound(after);
    for (; entry != it->second.byOrder.end() && out.entries.size() < limit; ++entry) {
        out.entries.push_back(node(entry->second));
        out.last = entry->first;
    }
    out.more = entry != it->second.byOrder.end();
    return out;
}

std::string FileTree::Cursor::encode() const
{
    // The keys are folder, after and limit. The JSON is base64url-encoded without padding, so it
    // can travel in a query.
    const QJsonObject object{{"f", QString::fromStdString(folder)}, {"a", qint64(after)}, {"l", limit}};
    return QJsonDocument(object)
        .toJson(QJsonDocument::Compact)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

std::optional<FileTree::Cursor> FileTree::Cursor::decode(const std::string& text)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(text), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // Bad base64 and empty text are both refused.
    if (!decoded || text.empty())
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(*decoded).object();
    if (!object.value("f").isString() || !object.value("a").isDouble() || !object.value("l").isDouble())
        return std::nullopt;
    Cursor cursor;
    cursor.folder = object.value("f").toString().toStdString();
    // A negative after becomes 0.
    cursor.after = uint64_t(std::max<qint64>(0, object.value("a").toInteger()));
    cursor.limit = object.value("l").toInt();
    return cursor;
}

// ---- Seeding and inspecting by path

std::string FileTree::addFolderAt(const std::string& path)
{
    // Answers "" when a file blocks the path or a component is empty.
    const Node* node = ensureFolders(path);
    return node && node->isFolder ? node->id : std::string();
}

std::string FileTree::addFileAt(const std::string& path, int64_t size, std::shared_ptr<const std::string> content,
                                const std::string& modified)
{
    // A path with no slash, or with its only slash at 0, puts the file in the root. The name is
    // everything after the last slash, so a trailing slash gives an empty name.
    const size_t slash = path.rfind('/');
    const Node* parent = ensureFolders(slash == std::string::npos ? std::string() : path.substr(0, slash));
    if (!parent || !parent->isFolder)
        return {};
    const int64_t length = content ? int64_t(content->size()) : size;
    return addFile(parent->id, path.substr(slash + 1), length, std::move(content), modified).id;
}

std::optional<FileTree::Entry> FileTree::entryWithId(const Id& id) const
{
    const Node* found = node(id);
    if (!found)
        return std::nullopt;
    // Folders always report size 0.
    return Entry{found->id, found->name, pathOf(found->id), found->isFolder, found->isFolder ? 0 : found->size};
}

std::optional<FileTree::Entry> FileTree::entryAt(const std::string& path) const
{
    const Node* found = resolve(path);
    return found ? entryWithId(found->id) : std::nullopt;
}

std::vector<FileTree::Entry> FileTree::entriesIn(const std::string& folderPath) const
{
    std::vector<Entry> out;
    // "/" becomes "", which resolve answers with the root itself.
    if (const Node* folder = resolve(folderPath == "/" ? std::string() : folderPath)) {
        for (const Node* child : children(folder->id))
            out.push_back(*entryWithId(child->id));
    }
    return out;
}

std::optional<std::string> FileTree::contentAt(const std::string& path) const
{
    const Node* found = resolve(path);
    if (!found || found->isFolder)
        return std::nullopt;
    // Reads the whole content in one piece.
    return read(*found, 0, size_t(contentSize(*found)));
}

} // namespace fakecloud
